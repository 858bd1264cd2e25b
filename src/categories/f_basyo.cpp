#include "categories/f_basyo.h"

namespace {

category_editor_config basyo_config()
{
    return {1,
            "F_basyo",
            QStringLiteral("分類１の編集"),
            QColor(0xC0, 0xFF, 0xC0),
            QStringLiteral("分類１『"),
            QStringLiteral("分類１『"),
            QStringLiteral("これ以上分類１を登録できません。"),
            QStringLiteral("分類１の数が限界(1000)を越えます"),
            QStringLiteral("選択した分類１の全部のメモを本当に削除して良いですか?")};
}

} // namespace

F_basyo::F_basyo(Main_form* owner) : category_editor(owner, basyo_config()) {}
