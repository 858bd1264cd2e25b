#pragma once
#include "store/table/state.h"

#include <QString>

#include <vector>

namespace store {

// A text compared with fields of the table, encoded once. A text the code
// page cannot hold is in no field.
struct field_text {
    explicit field_text(const QString& text);
    bool in(QByteArrayView field) const { return held && same_text(field, bytes); }
    QByteArray bytes;
    bool held;
};
// The category filter: an empty filter text lets every name pass.
struct category_filter {
    category_filter(const QString& combo1_text, const QString& combo2_text);
    bool passes(const memo_records& t, size_t i) const;
    bool any1, any2;
    field_text name1, name2;
};
// Position (1-based) of the first memo whose joined number equals the grid's
// hidden cell text; 0 when there is none.
int find_memo(const shared_state& s, const QString& memo_no_cell);
// Newest date first, for one date newest created first, ties in earlier order.
void sort_memo_table(shared_state& s);
// The same sort, told which record a correction changed (0 for none), and
// returning where each record was before (from[i] for position i), so that
// unsort_memo_table can put the table back without a copy of it.
std::vector<int> sort_memo_table_tracked(shared_state& s, int changed = 0);
void unsort_memo_table(shared_state& s, const std::vector<int>& from);
// Characters a title or category name may not hold because they would shift
// the grid's columns.
inline bool has_tab(const QString& t) { return t.contains(QLatin1Char('\t')); }

} // namespace store
