#include "categories/f_hinsyu.h"

namespace {

category_editor_config hinsyu_config()
{
    return {2,
            "F_hinsyu",
            QStringLiteral("分類２の編集"),
            QColor(0xC0, 0xFF, 0xFF),
            QStringLiteral("分類『"),
            QStringLiteral("分類２『"),
            QStringLiteral("これ以上分類２を登録できません。"),
            QStringLiteral("分類２の数が限界(1000)を越えます"),
            QStringLiteral("選択した分類２の全部のメモを本当に削除して良いですか?")};
}

} // namespace

F_hinsyu::F_hinsyu(Main_form* owner) : category_editor(owner, hinsyu_config()) {}
