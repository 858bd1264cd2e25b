/*
 * Holds one process-wide shared_state, made on first use and replaced by reset_shared.
 */
#include "state.h"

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

void reset_shared() { the_state = std::make_unique<shared_state>(); }
