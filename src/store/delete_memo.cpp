#include "delete_memo.h"

#include "trash.h"

namespace store {

QStringList index_lines_without(const shared_state& s, int k)
{
    QStringList lines;
    lines.reserve((s.memo_total - 1) * 7);
    for (int i = 1; i <= s.memo_total; ++i) {
        if (i == k)
            continue;
        const memo_rec& m = s.memo_table[size_t(i)];
        lines << m.date << m.bunrui1 << m.bunrui2 << m.title << m.memo_no.file_form() << m.created
              << m.updated;
    }
    return lines;
}

result delete_memo(shared_state& s, int k)
{
    if (k < 1 || k > s.memo_total)
        return {};
    // Into the trash, as one step that a kill completes or rolls back.
    return move_to_trash(s, {k});
}

} // namespace store
