#pragma once
#include "app/window_kit.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Confirms the deletion of one memo, the one in the main grid's current row;
// its owner deletes it when told so.
class F_sakujo : public QDialog {
    Q_OBJECT
public:
    F_sakujo(QWidget* owner, const help_line& help);

    void Command1_Click();   // いいよ
    void Command2_Click();   // やっぱりダメ, also Esc

signals:
    // いいよ: the owner deletes the memo now, before the window closes.
    void deletion_confirmed();

private:
    void Form_Load();

    help_line help_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;   // a deleted memo waits in the trash
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
};
