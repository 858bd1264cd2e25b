#pragma once
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <memory>

namespace testtables {

// Tables of a run of their own, as a fresh start of the program has them:
// nothing known of any data file an earlier test read or wrote.
inline std::unique_ptr<shared_state> fresh()
{
    store::file_guard::forget_all();
    return std::make_unique<shared_state>();
}

} // namespace testtables
