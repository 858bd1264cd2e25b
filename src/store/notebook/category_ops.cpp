/*
 * Edits the two category lists kept in shared_state, where level 2 selects bunrui2 and any other
 * level selects bunrui1. Names sit at 1-based positions 1 through count, so slot 0 is never read
 * or written here. check_new_category tests a name before add_category appends it and writes the
 * file at once. swap_categories and remove_category change only memory and leave the write to the
 * caller through save_category. delete_memos_of_category hands the matching memos to
 * move_to_trash.
 */
#include "store/notebook/category_ops.h"
#include "store/table/table_files.h"

#include "store/files/cp932.h"
#include "store/files/memo_files.h"
#include "store/table/memo_ops.h"
#include "store/trash/trash.h"

namespace store {

std::vector<QString>& category_list(shared_state& s, int level)
{
    // Any level other than 2, including 0 or 3, falls back to level 1.
    return level == 2 ? s.bunrui2_list : s.bunrui1_list;
}

// Returns a reference so that add_category and remove_category can change the count in place.
int& category_count(shared_state& s, int level) { return level == 2 ? s.bunrui2_count : s.bunrui1_count; }

int category_count(const shared_state& s, int level) { return level == 2 ? s.bunrui2_count : s.bunrui1_count; }

QStringList category_names(const shared_state& s, int level)
{
    const std::vector<QString>& list = level == 2 ? s.bunrui2_list : s.bunrui1_list;
    QStringList names;
    const int count = category_count(s, level);
    names.reserve(count);
    for (int i = 1; i <= count; ++i)
        names.append(list[size_t(i)]);
    return names;
}

result save_category(const shared_state& s, int level) { return level == 2 ? save_bunrui2(s) : save_bunrui1(s); }

add_check check_new_category(const shared_state& s, int level, const QString& name)
{
    if (name.isEmpty())
        return {add_refusal::empty, {}};
    const std::vector<QString>& list = level == 2 ? s.bunrui2_list : s.bunrui1_list;
    const int count = category_count(s, level);
    // The names are compared exactly, so a name that differs only in case or spacing is not a
    // duplicate.
    bool duplicate = false;
    for (int i = 1; i <= count; ++i)
        if (list[size_t(i)] == name)
            duplicate = true;
    if (duplicate)
        return {add_refusal::duplicate, {}};
    // This is tested after the duplicate check, so a name already in a full list is refused as
    // duplicate, not limit.
    if (count >= category_add_limit)
        return {add_refusal::limit, {}};
    if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return {add_refusal::line_break, {}};
    const QString unmappable = cp932::unmappable_chars(name);
    if (!unmappable.isEmpty())
        return {add_refusal::unmappable, unmappable};
    return {};
}

result add_category(shared_state& s, int level, const QString& name)
{
    int& count = category_count(s, level);
    // This is checked against category_capacity, not category_add_limit, so it still guards the
    // slot index when check_new_category was skipped.
    if (count >= category_capacity)
        return result::failure(QStringLiteral("分類の数が上限を越えます。"));
    std::vector<QString>& list = category_list(s, level);
    // The count is raised before the write because save_category writes names 1 to count. For
    // example, 5 becomes 6, so slot 6 is stored.
    count += 1;
    list[size_t(count)] = name;
    const result r = save_category(s, level);
    // When the write fails, the slot is cleared and the count goes back (6 to 5), so memory again
    // matches the file on disk.
    if (!r.ok) {
        list[size_t(count)].clear();
        count -= 1;
    }
    return r;
}

bool swap_categories(shared_state& s, int level, int pos)
{
    const int count = category_count(s, level);
    // With count 4, pos 3 swaps names 3 and 4, while pos 4 is refused because there is no name 5.
    if (pos < 1 || pos + 1 > count)
        return false;
    std::vector<QString>& list = category_list(s, level);
    std::swap(list[size_t(pos)], list[size_t(pos + 1)]);
    return true;
}

bool remove_category(shared_state& s, int level, int pos)
{
    int& count = category_count(s, level);
    if (pos < 1 || pos > count)
        return false;
    std::vector<QString>& list = category_list(s, level);
    // Each later name moves up one place. The old last slot keeps its name, but it now lies beyond
    // count.
    for (int i = pos; i <= count - 1; ++i)
        list[size_t(i)] = list[size_t(i + 1)];
    count -= 1;
    return true;
}

category_memo_deletion delete_memos_of_category(shared_state& s, int level, const QString& name)
{
    category_memo_deletion d;
    std::vector<int> positions;
    const field_text wanted(name);
    const index_field field = level == 2 ? index_field::bunrui2 : index_field::bunrui1;
    // The positions are collected in ascending table order, 1-based, and are then passed to
    // move_to_trash.
    for (int i = 1; i <= s.memo_total; ++i)
        if (wanted.in(s.memo_table.bytes(size_t(i), field)))
            positions.push_back(i);
    if (positions.empty()) {
        // The index is rewritten all the same, as the command always did.
        d.index = save_index(s);
        return d;
    }
    // Into the trash, as one step that a kill completes or rolls back.
    d.index = move_to_trash(s, positions);
    // The deletions are counted only when the trash move and the index write succeeded.
    if (d.index.ok)
        d.deleted = int(positions.size());
    return d;
}

} // namespace store
