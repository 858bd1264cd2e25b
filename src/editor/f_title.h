#pragma once
#include <QDialog>

class F_kinyu;

class F_title : public QDialog {
    Q_OBJECT
public:
    explicit F_title(F_kinyu* owner);
};
