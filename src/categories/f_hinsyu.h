#pragma once
#include "categories/category_editor.h"

// The editor of the category-2 list (分類２).
class F_hinsyu : public category_editor {
    Q_OBJECT
public:
    F_hinsyu(QWidget* owner, category_list_access list, const help_line& help);
};
