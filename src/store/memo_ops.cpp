#include "memo_ops.h"

#include <algorithm>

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

void sort_memo_table(shared_state& s)
{
    // One stable sort on (date, created) gives the order that a stable sort by
    // created followed by a stable sort by date gives.
    auto newer = [](const memo_rec& a, const memo_rec& b) {
        const int d = QString::compare(a.date, b.date);
        if (d != 0)
            return d > 0;
        return QString::compare(a.created, b.created) > 0;
    };
    auto first = s.memo_table.begin() + 1;
    auto last = first + s.memo_total;
    // A save leaves the table in order but for the new memo at its end: move
    // the few records after the ordered part into place (stable: after their
    // equals) instead of sorting the whole table.
    auto ordered_end = std::is_sorted_until(first, last, newer);
    if (last - ordered_end <= 8) {
        for (auto it = ordered_end; it != last; ++it)
            std::rotate(std::upper_bound(first, it, *it, newer), it, it + 1);
        return;
    }
    std::stable_sort(first, last, newer);
}

} // namespace store
