#include "images/f_gensun.h"

#include "main_window/main_form.h"

F_gensun::F_gensun(Main_form* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_gensun"));
}
