#pragma once
#include "store/table/state.h"

#include <QStringList>
#include <vector>

namespace store {

// The memos named by memo-number cells (the grid's hidden column), in the
// cells' order; a cell that names no memo is left out. One pass over the
// table, so 30000 rows take no longer than a refill.
std::vector<memo_rec> memos_of_cells(const shared_state& s, const QStringList& cells);

} // namespace store
