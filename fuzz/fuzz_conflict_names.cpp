/*
 * Feeds each libFuzzer input to check_conflict_names; a failed check aborts rather than returning.
 */
#include "notebook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::check_conflict_names(data, size);
    return 0;
}
