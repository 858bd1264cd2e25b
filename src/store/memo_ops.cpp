#include "memo_ops.h"

#include <algorithm>
#include <numeric>

namespace store {

QString row_text(const memo_rec& m)
{
    // One allocation a row: a refill of 30000 memos makes 30000 of these.
    const QString no = m.memo_no.joined();
    const QString* parts[] = {&m.date, &m.bunrui1, &m.bunrui2, &m.title, &no};
    qsizetype size = 4;
    for (const QString* p : parts)
        size += p->size();
    QString row(size, Qt::Uninitialized);
    QChar* out = row.data();
    for (const QString* p : parts) {
        if (p != parts[0])
            *out++ = QLatin1Char('\t');
        out = std::copy(p->constBegin(), p->constEnd(), out);
    }
    return row;
}

std::array<QString, 5> row_cells(const memo_rec& m)
{
    return {m.date, m.bunrui1, m.bunrui2, m.title, m.memo_no.joined()};
}

bool passes_filter(const memo_rec& m, const QString& c1, const QString& c2)
{
    return (c1.isEmpty() || m.bunrui1 == c1) && (c2.isEmpty() || m.bunrui2 == c2);
}

int find_memo(const shared_state& s, const QString& cell)
{
    for (int i = 1; i <= s.memo_total; ++i)
        if (s.memo_table[size_t(i)].memo_no.joined() == cell)
            return i;
    return 0;
}

namespace {

bool newer(const memo_rec& a, const memo_rec& b)
{
    const int d = QString::compare(a.date, b.date);
    if (d != 0)
        return d > 0;
    return QString::compare(a.created, b.created) > 0;
}

} // namespace

void sort_memo_table(shared_state& s) { sort_memo_table_tracked(s); }

std::vector<int> sort_memo_table_tracked(shared_state& s, int changed)
{
    // One stable sort on (date, created) gives the order that a stable sort by
    // created followed by a stable sort by date gives. from[] keeps each
    // record's earlier position, which settles ties as a stable sort would.
    const int n = s.memo_total;
    std::vector<int> from(size_t(n) + 1);
    std::iota(from.begin(), from.end(), 0);
    auto table = s.memo_table.begin();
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
    const int ordered_end = int(std::is_sorted_until(first, last, newer) - table);
    if (n + 1 - ordered_end <= 8) {
        for (int at = ordered_end; at <= n; ++at) {
            const memo_rec& m = s.memo_table[size_t(at)];
            int lo = int(std::lower_bound(first, table + at, m, newer) - table);
            const int hi = int(std::upper_bound(table + lo, table + at, m, newer) - table);
            while (lo < hi && from[size_t(lo)] < from[size_t(at)])
                ++lo;
            move_record(lo, at);
        }
        return from;
    }

    std::vector<int> place(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        place[size_t(i)] = i;
    std::sort(place.begin() + 1, place.end(), [&](int a, int b) {
        const memo_rec& x = s.memo_table[size_t(a)];
        const memo_rec& y = s.memo_table[size_t(b)];
        if (newer(x, y))
            return true;
        if (newer(y, x))
            return false;
        return from[size_t(a)] < from[size_t(b)];
    });
    std::vector<memo_rec> sorted(size_t(n) + 1);
    std::vector<int> sorted_from(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        sorted[size_t(i)] = std::move(s.memo_table[size_t(place[size_t(i)])]);
        sorted_from[size_t(i)] = from[size_t(place[size_t(i)])];
    }
    std::move(sorted.begin() + 1, sorted.end(), first);
    return sorted_from;
}

void unsort_memo_table(shared_state& s, const std::vector<int>& from)
{
    const int n = int(from.size()) - 1;
    std::vector<memo_rec> earlier(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        earlier[size_t(from[size_t(i)])] = std::move(s.memo_table[size_t(i)]);
    std::move(earlier.begin() + 1, earlier.end(), s.memo_table.begin() + 1);
}

} // namespace store
