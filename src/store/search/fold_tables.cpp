/*
 * Hands out the one shared set of fold tables, built on the first call, and ranks each unit by how
 * common it is in memo text.
 */
#include "store/search/fold_tables.h"

#include <algorithm>
#include <iterator>

namespace store::fold {

const fold_tables& tables()
{
    static const fold_tables t;
    return t;
}

int commonness(char16_t u)
{
    if (u == 0x3001 || u == 0x3002 || u == 0x30FC || u == ' ' || u == '\r' || u == '\n')
        return 9;
    if (u >= 0x3040 && u <= 0x309F) {
        static const char16_t frequent[] = u"のにはをたがでてとしいかなるするれ";
        // Searching one short of the end skips the literal's closing zero; listed hiragana rank 8,
        // all others 6.
        return std::find(std::begin(frequent), std::end(frequent) - 1, u) != std::end(frequent) - 1 ? 8 : 6;
    }
    if (u < 0x80) {
        if (u >= 'a' && u <= 'z')
            return (u == 'e' || u == 't' || u == 'a' || u == 'o' || u == 'i' || u == 'n' || u == 's') ? 5 : 3;
        return (u >= '0' && u <= '9') ? 5 : 7;
    }
    if (u >= 0x30A0 && u <= 0x30FF)
        return 4;
    if (u >= 0x3000 && u <= 0x303F)
        return 7;
    return 2;   // kanji, Greek, Cyrillic and the rest
}

} // namespace store::fold
