#include "categories/f_hinsyu.h"

#include "store/notebook/save_memo.h"

namespace {

category_editor_config hinsyu_config()
{
    return {2,
            "F_hinsyu",
            QStringLiteral("分類２の編集"),
            QColor(0xC0, 0xFF, 0xFF),
            QStringLiteral("分類『"),
            QStringLiteral("分類２『"),
            store::too_many_bunrui2,
            store::too_many_bunrui2_title,
            QStringLiteral("選択した分類２の全部のメモを本当に削除して良いですか?")};
}

} // namespace

F_hinsyu::F_hinsyu(QWidget* owner, category_list_access list, const help_line& help)
    : category_editor(owner, std::move(list), hinsyu_config(), help)
{
}
