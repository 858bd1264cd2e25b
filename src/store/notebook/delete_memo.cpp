#include "store/notebook/delete_memo.h"

#include "store/trash/trash.h"

namespace store {

result delete_memo(shared_state& s, int k)
{
    if (k < 1 || k > s.memo_total)
        return {};
    // Into the trash, as one step that a kill completes or rolls back.
    return move_to_trash(s, {k});
}

} // namespace store
