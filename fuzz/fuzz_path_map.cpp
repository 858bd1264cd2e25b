/*
 * Feeds each input to check_path_map as the path map file of a fresh scratch notebook.
 */
#include "store_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::check_path_map(data, size);
    return 0;
}
