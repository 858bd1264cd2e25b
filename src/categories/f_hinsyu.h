#pragma once
#include "categories/category_editor.h"

class Main_form;

// The editor of the category-2 list (分類２).
class F_hinsyu : public category_editor {
    Q_OBJECT
public:
    explicit F_hinsyu(Main_form* owner);
};
