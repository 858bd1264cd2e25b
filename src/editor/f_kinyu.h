#pragma once
#include <QDialog>

class Main_form;
class QListWidget;

// The memo editor: registers a new memo or corrects the memo of the main grid's current row.
class F_kinyu : public QDialog {
    Q_OBJECT
public:
    explicit F_kinyu(Main_form* main);
    QListWidget* List1 = nullptr;   // titles of the memo's pictures

private:
    Main_form* main_ = nullptr;
};
