#pragma once
#include <QDialog>

class F_kinyu;
class QLineEdit;
class QPushButton;

// Changes the title of one picture of the editor's image list.
class F_title : public QDialog {
    Q_OBJECT
public:
    // entry: List1's entry (0-based); -1 takes the editor's selected entry.
    explicit F_title(F_kinyu* owner, int entry = -1);

    void Command1_Click();   // 変更
    void Command2_Click();   // 中止, also Esc

    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

public slots:
    void reject() override;

private:
    void Form_Load();

    F_kinyu* owner_ = nullptr;
    int entry_ = -1;
};
