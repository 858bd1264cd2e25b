/*
 * Feeds each libFuzzer input to check_category, which aborts on any broken rule.
 */
#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::check_category(data, size);
    return 0;
}
