#include "store/table/listed_memos.h"

#include <QHash>

namespace store {

std::vector<memo_rec> memos_of_cells(const shared_state& s, const QStringList& cells)
{
    QHash<QString, int> position;
    position.reserve(s.memo_total);
    // Downwards, so that a number given twice finds its first memo, as find_memo does.
    for (int i = s.memo_total; i >= 1; --i)
        position.insert(s.memo_table.text(size_t(i), index_field::memo_no), i);
    std::vector<memo_rec> memos;
    memos.reserve(size_t(cells.size()));
    for (const QString& cell : cells) {
        const int i = position.value(cell);
        if (i > 0)
            memos.push_back(s.memo_table[size_t(i)]);
    }
    return memos;
}

} // namespace store
