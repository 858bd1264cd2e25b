#include "memo_ops.h"

#include <algorithm>

namespace store {

QString row_text(const memo_rec& m)
{
    const QChar tab = QLatin1Char('\t');
    return m.date + tab + m.bunrui1 + tab + m.bunrui2 + tab + m.title + tab + m.memo_no.joined();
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
    auto first = s.memo_table.begin() + 1;
    std::stable_sort(first, first + s.memo_total, [](const memo_rec& a, const memo_rec& b) {
        const int d = QString::compare(a.date, b.date);
        if (d != 0)
            return d > 0;
        return QString::compare(a.created, b.created) > 0;
    });
}

} // namespace store
