#pragma once
#include <QDialog>

class Main_form;

class F_sakujo : public QDialog {
    Q_OBJECT
public:
    explicit F_sakujo(Main_form* owner);
};
