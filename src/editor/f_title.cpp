#include "editor/f_title.h"

#include "editor/f_kinyu.h"

F_title::F_title(F_kinyu* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_title"));
}
