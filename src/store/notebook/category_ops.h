#pragma once
#include "store/files/data_files.h"
#include "store/table/state.h"

#include <QString>
#include <QStringList>
#include <vector>

// The two category lists as one editor sees them: level 1 is bunrui1_list
// with "bunrui1.dat" and the memos' bunrui1, level 2 is bunrui2_list with
// "bunrui2.dat" and bunrui2.
namespace store {

std::vector<QString>& category_list(shared_state& s, int level);
int& category_count(shared_state& s, int level);
int category_count(const shared_state& s, int level);
QStringList category_names(const shared_state& s, int level);
// Rewrites the level's category file from names 1 ... count.
result save_category(const shared_state& s, int level);

enum class add_refusal {
    none,
    empty,          // nothing typed
    duplicate,      // the very same name is in the list
    limit,          // the list already holds category_add_limit names
    line_break,     // TAB, CR or LF: would break the file or the grid's columns
    unmappable,     // code page 932 cannot hold some character
};
struct add_check {
    add_refusal refusal = add_refusal::none;
    QString unmappable;   // the characters, when refused for them
};
// The refusals in the order the editor tests them.
add_check check_new_category(const shared_state& s, int level, const QString& name);

// Appends the name and rewrites the category file at once. When the file
// cannot be written the name is taken back, so the list never holds a name
// the user was told could not be stored.
result add_category(shared_state& s, int level, const QString& name);

// Swaps names pos and pos + 1 (1-based); false when either is outside the list.
bool swap_categories(shared_state& s, int level, int pos);
// Removes name pos; the names after it move one place up.
bool remove_category(shared_state& s, int level, int pos);

struct category_memo_deletion {
    result index;             // the index file; when it failed, nothing changed
    int deleted = 0;          // memos taken out of memo_table
    QStringList file_errors;  // memo files that stayed on disk
};
// Moves every memo whose category field equals name (exactly) into the trash
// (trash.h), out of memo_table, keeping the order of the rest, and rewrites
// the index file, as one step: a failed write leaves the table, the index and
// the memo files as they were.
category_memo_deletion delete_memos_of_category(shared_state& s, int level, const QString& name);

} // namespace store
