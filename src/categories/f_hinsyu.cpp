#include "categories/f_hinsyu.h"

#include "main_window/main_form.h"

F_hinsyu::F_hinsyu(Main_form* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_hinsyu"));
}
