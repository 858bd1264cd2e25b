#include "store/table/memo_ops.h"

#include "store/files/cp932.h"

#include <algorithm>
#include <numeric>

namespace store {

field_text::field_text(const QString& text)
{
    cp932::encoded e = cp932::encode(text);
    bytes = std::move(e.bytes);
    held = e.ok();
}

category_filter::category_filter(const QString& c1, const QString& c2)
    : any1(c1.isEmpty()), any2(c2.isEmpty()), name1(c1), name2(c2)
{
}

bool category_filter::passes(const memo_records& t, size_t i) const
{
    return (any1 || name1.in(t.bytes(i, index_field::bunrui1))) && (any2 || name2.in(t.bytes(i, index_field::bunrui2)));
}

int find_memo(const shared_state& s, const QString& cell)
{
    const field_text wanted(cell);
    const memo_versions& v = *s.memo_table.versions();
    for (int i = 1; i <= s.memo_total; ++i) {
        const memo_versions::id id = s.memo_table.ids()[size_t(i)];
        if (v.number_given(id) ? v.text(id, index_field::memo_no) == cell : wanted.in(v.bytes(id, index_field::memo_no)))
            return i;
    }
    return 0;
}

void sort_memo_table(shared_state& s) { sort_memo_table_tracked(s); }

namespace {

// Every record of the table sorted, ties settled by from[]; returns where each was before.
std::vector<int> sort_all(shared_state& s, const std::vector<int>& from)
{
    const int n = s.memo_total;
    const memo_versions& v = *s.memo_table.versions();
    std::vector<memo_versions::id>& table = s.memo_table.reorder();
    std::vector<int> place(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        place[size_t(i)] = i;
    std::sort(place.begin() + 1, place.end(), [&](int a, int b) {
        const memo_versions::id x = table[size_t(a)], y = table[size_t(b)];
        if (v.newer(x, y))
            return true;
        if (v.newer(y, x))
            return false;
        return from[size_t(a)] < from[size_t(b)];
    });
    std::vector<memo_versions::id> sorted(size_t(n) + 1);
    std::vector<int> sorted_from(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        sorted[size_t(i)] = table[size_t(place[size_t(i)])];
        sorted_from[size_t(i)] = from[size_t(place[size_t(i)])];
    }
    std::copy(sorted.begin() + 1, sorted.end(), table.begin() + 1);
    return sorted_from;
}

} // namespace

std::vector<int> sort_memo_table_tracked(shared_state& s, int changed)
{
    // One stable sort on (date, created) gives the order that a stable sort by
    // created followed by a stable sort by date gives. from[] keeps each
    // record's earlier position, which settles ties as a stable sort would.
    const int n = s.memo_total;
    const memo_versions& v = *s.memo_table.versions();
    auto is_newer = [&v](memo_versions::id a, memo_versions::id b) { return v.newer(a, b); };
    std::vector<int> from(size_t(n) + 1);
    std::iota(from.begin(), from.end(), 0);
    // After a save in a table sorted before, only the saved memo is out of place.
    const bool rest_in_order = s.memo_table.in_order_but(size_t(n), size_t(changed >= 1 ? changed : n));
    auto table = s.memo_table.reorder().begin();
    auto first = table + 1;
    auto last = first + n;
    auto move_record = [&](int to, int at) {
        std::rotate(table + to, table + at, table + at + 1);
        std::rotate(from.begin() + to, from.begin() + at, from.begin() + at + 1);
    };
    // A corrected memo is set aside at the end, so that the rest stays in order.
    if (changed >= 1 && changed < n) {
        std::rotate(table + changed, table + changed + 1, last);
        std::rotate(from.begin() + changed, from.begin() + changed + 1, from.end());
    }

    // A save leaves the table in order but for the memo at its end: move the
    // few records after the ordered part into place instead of sorting all.
    const int ordered_end = rest_in_order ? std::max(n, 1) : int(std::is_sorted_until(first, last, is_newer) - table);
    if (n + 1 - ordered_end <= 8) {
        for (int at = ordered_end; at <= n; ++at) {
            const memo_versions::id m = table[at];
            int lo = int(std::lower_bound(first, table + at, m, is_newer) - table);
            const int hi = int(std::upper_bound(table + lo, table + at, m, is_newer) - table);
            while (lo < hi && from[size_t(lo)] < from[size_t(at)])
                ++lo;
            move_record(lo, at);
        }
        s.memo_table.mark_in_order(size_t(n));
        return from;
    }

    std::vector<int> sorted_from = sort_all(s, from);
    s.memo_table.mark_in_order(size_t(n));
    return sorted_from;
}

void unsort_memo_table(shared_state& s, const std::vector<int>& from)
{
    const int n = int(from.size()) - 1;
    std::vector<memo_versions::id>& ids = s.memo_table.reorder();
    std::vector<memo_versions::id> earlier(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        earlier[size_t(from[size_t(i)])] = ids[size_t(i)];
    std::copy(earlier.begin() + 1, earlier.end(), ids.begin() + 1);
}

} // namespace store
