#pragma once
#include "store/merge/conflict_copies.h"
#include "store/table/memo_records.h"
#include "store/trash/trash.h"

#include <QString>
#include <QStringList>
#include <vector>

// Reading a conflict copy as ペリオ itself would have written it. A copy that
// is not one (cut short by the sync, garbage, another format) is refused with
// the reason, and left where it is.
namespace store {

struct copy_read {
    QString refused;                 // why the copy cannot be taken; "" when it can
    std::vector<memo_rec> memos;     // an index copy's memos, in its order
    QStringList lines;               // the other copies' lines (a memo text: its text alone)
    std::vector<trashed_memo> trashed;   // a trash index copy's sound records
};
copy_read read_conflict_copy(const conflict_copy& c);

// "yyyy/mm/dd hh:nn:ss"
bool is_time_stamp(const QString& text);

} // namespace store
