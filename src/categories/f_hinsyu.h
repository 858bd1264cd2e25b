#pragma once
#include <QDialog>

class Main_form;

class F_hinsyu : public QDialog {
    Q_OBJECT
public:
    explicit F_hinsyu(Main_form* owner);
};
