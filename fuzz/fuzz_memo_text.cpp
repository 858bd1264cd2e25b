/*
 * Feeds each input to check_memo_text, which first writes it to a scratch m0000001.txt.
 */
#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::check_memo_text(data, size);
    return 0;
}
