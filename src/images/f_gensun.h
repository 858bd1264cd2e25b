#pragma once
#include <QDialog>

class Main_form;

class F_gensun : public QDialog {
    Q_OBJECT
public:
    explicit F_gensun(Main_form* owner);
};
