#include "categories/f_basyo.h"

#include "main_window/main_form.h"

F_basyo::F_basyo(Main_form* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_basyo"));
}
