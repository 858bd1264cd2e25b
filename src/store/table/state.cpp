#include "store/table/state.h"

#include "store/files/file_guard.h"

#include <memory>

namespace {
std::unique_ptr<shared_state> the_state;
}

shared_state& shared()
{
    if (!the_state)
        the_state = std::make_unique<shared_state>();
    return *the_state;
}

void reset_shared()
{
    the_state = std::make_unique<shared_state>();
    // What the last run read and wrote, and what it found, is not this run's.
    store::file_guard::forget_all();
}
