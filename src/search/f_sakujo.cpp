#include "search/f_sakujo.h"

#include "main_window/main_form.h"

F_sakujo::F_sakujo(Main_form* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_sakujo"));
}
