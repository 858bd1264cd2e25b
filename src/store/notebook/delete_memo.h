#pragma once
#include "store/files/data_files.h"
#include "store/table/state.h"

#include <QStringList>

namespace store {

// Deletes memo k (1-based) into the trash (trash.h): its memo text file and
// image list file (picture files stay) and its record go there, out of
// memo_table (the later records move down, keeping their order) and the index
// file on disk. Either all of it happens or nothing does: on failure
// memo_table, the index file and both memo files are as they were, and the
// message names the file that stood in the way.
result delete_memo(shared_state& s, int k);

} // namespace store
