#pragma once
#include "app/window_kit.h"

#include <QDialog>
#include <QString>

struct shared_state;
class QLabel;
class QPushButton;

// Confirms and deletes one memo: the one whose number the main grid's
// current row holds. Emits memo_deleted once it is gone.
class F_sakujo : public QDialog {
    Q_OBJECT
public:
    // memo_no_cell: the hidden memo-number cell of the memo's grid row.
    F_sakujo(QWidget* owner, shared_state& s, const QString& memo_no_cell, const help_line& help);

    void Command1_Click();   // いいよ
    void Command2_Click();   // やっぱりダメ, also Esc

signals:
    // The memo is gone from memo_table, the index file and the memo folder.
    void memo_deleted();

private:
    void Form_Load();

    shared_state& s_;
    QString memo_no_cell_;
    help_line help_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
};
