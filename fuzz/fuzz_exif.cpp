/*
 * Passes each input as an APP1 payload straight to check_exif, with no scratch file.
 */
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::check_exif(data, size);
    return 0;
}
