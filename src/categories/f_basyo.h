#pragma once
#include <QDialog>

class Main_form;

class F_basyo : public QDialog {
    Q_OBJECT
public:
    explicit F_basyo(Main_form* owner);
};
