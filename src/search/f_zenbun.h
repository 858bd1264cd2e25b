#pragma once
#include <QDialog>

class Main_form;
class QLabel;
class QLineEdit;
class QPushButton;

// Lists in the main grid every memo whose title, picture titles or text hold a keyword.
class F_zenbun : public QDialog {
    Q_OBJECT
public:
    explicit F_zenbun(Main_form* owner);

    void Form_Load();
    void Command1_Click();   // 全文検索開始
    void Command2_Click();   // 終了, also Esc
    bool searching() const { return searching_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;

public slots:
    void reject() override;

private:
    void hand_control(int memo_total, int i);

    Main_form* main_ = nullptr;
    bool searching_ = false;
    bool close_requested_ = false;   // 終了 during a search: stop, then close
};
