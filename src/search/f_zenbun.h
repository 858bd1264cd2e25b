#pragma once
#include <QDialog>

class Main_form;

class F_zenbun : public QDialog {
    Q_OBJECT
public:
    explicit F_zenbun(Main_form* owner);
};
