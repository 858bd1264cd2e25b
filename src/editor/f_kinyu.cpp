#include "editor/f_kinyu.h"

#include "main_window/main_form.h"

#include <QListWidget>

F_kinyu::F_kinyu(Main_form* main) : QDialog(main), main_(main)
{
    setObjectName(QStringLiteral("F_kinyu"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
}
