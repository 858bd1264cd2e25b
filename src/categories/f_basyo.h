#pragma once
#include "categories/category_editor.h"

// The editor of the category-1 list (分類１).
class F_basyo : public category_editor {
    Q_OBJECT
public:
    F_basyo(QWidget* owner, category_list_access list, const help_line& help);
};
