#include "categories/f_basyo.h"

#include "store/notebook/save_memo.h"

namespace {

category_editor_config basyo_config()
{
    return {1,
            "F_basyo",
            QStringLiteral("分類１の編集"),
            QColor(0xC0, 0xFF, 0xC0),
            QStringLiteral("分類１『"),
            QStringLiteral("分類１『"),
            store::too_many_bunrui1,
            store::too_many_bunrui1_title,
            QStringLiteral("選択した分類１の全部のメモを本当に削除して良いですか?")};
}

} // namespace

F_basyo::F_basyo(QWidget* owner, category_list_access list, const help_line& help)
    : category_editor(owner, std::move(list), basyo_config(), help)
{
}
