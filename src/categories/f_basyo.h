#pragma once
#include "categories/category_editor.h"

class Main_form;

// The editor of the category-1 list (分類１).
class F_basyo : public category_editor {
    Q_OBJECT
public:
    explicit F_basyo(Main_form* owner);
};
