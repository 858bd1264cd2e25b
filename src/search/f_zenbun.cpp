#include "search/f_zenbun.h"

#include "main_window/main_form.h"

F_zenbun::F_zenbun(Main_form* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_zenbun"));
}
