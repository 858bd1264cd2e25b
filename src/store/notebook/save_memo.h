#pragma once
#include "store/files/data_files.h"
#include "store/pictures/image_list.h"
#include "store/table/state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {

// The editor's fields as they stand when 登録 is pressed.
struct memo_fields {
    QString date;                  // Text1, stored as typed
    QString bunrui1;               // Combo1's text
    QString bunrui2;               // Combo2's text
    QString title;                 // Text2
    QString text;                  // Text3, line breaks "\n"
    image_list pictures;           // the editor's pictures, titled as its List1 shows them
    // Paths among pictures added while editing: copied into the notebook
    // folder first when the notebook's copy setting is on.
    QStringList added_pictures{};
};

struct save_result {
    bool ok = false;
    QString message;               // when refused or failed
    QString title;                 // the message's title; empty for none of its own
    bool bunrui1_added = false;    // the name went to the end of bunrui1_list
    bool bunrui2_added = false;
};

inline const QString too_many_memos = QStringLiteral("これ以上メモを登録できません。");
inline const QString too_many_memos_title = QStringLiteral("メモの数が限界(30000)を越えます");
inline const QString need_bunrui1 = QStringLiteral("分類１を入力して下さい。");
inline const QString need_bunrui2 = QStringLiteral("分類２を入力して下さい。");
inline const QString need_title = QStringLiteral("タイトルを入力して下さい。");
inline const QString too_many_bunrui1 = QStringLiteral("これ以上分類１を登録できません。");
inline const QString too_many_bunrui1_title = QStringLiteral("分類１の数が限界(1000)を越えます");
inline const QString too_many_bunrui2 = QStringLiteral("これ以上分類２を登録できません。");
inline const QString too_many_bunrui2_title = QStringLiteral("分類２の数が限界(1000)を越えます");
inline const QString memo_not_found = QStringLiteral("訂正するメモが見つかりません。");

// A TAB would shift the grid's hidden memo-number column and a line break
// would split an index record, so both become spaces in one-line fields.
QString one_line(const QString& text);

// Saves the memo of the editor: a new one when s.edit_mode is sinki, else a
// correction of memo_table(edit_row). Every check and limit is tested before
// anything changes; the memo files, new category names and the sorted index are
// then written, and the shared tables change only when every write succeeded.
// A failed write restores the files it had touched. On success edit_mode is
// sinki again.
save_result save_memo(shared_state& s, const memo_fields& fields, int edit_row,
                      const std::function<QDateTime()>& clock = now);

} // namespace store
