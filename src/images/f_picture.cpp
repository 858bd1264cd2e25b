#include "images/f_picture.h"

#include "editor/f_kinyu.h"

F_picture::F_picture(F_kinyu* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_picture"));
}
