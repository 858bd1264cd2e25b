#pragma once
#include <QDialog>

class Main_form;
class QLabel;
class QPushButton;

// Confirms and deletes the memo of the main grid's current row.
class F_sakujo : public QDialog {
    Q_OBJECT
public:
    explicit F_sakujo(Main_form* owner);

    void Form_Load();
    void Command1_Click();   // いいよ
    void Command2_Click();   // やっぱりダメ, also Esc

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    Main_form* main_ = nullptr;
    int deleting_ = 0;   // position in memo_table of the memo being deleted
};
