#pragma once
#include <QDialog>

class F_kinyu;

class F_picture : public QDialog {
    Q_OBJECT
public:
    explicit F_picture(F_kinyu* owner);
};
