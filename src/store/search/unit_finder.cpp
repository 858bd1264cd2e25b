/*
 * Finds a folded keyword in folded UTF-16 units: at each start it first compares the two keyword
 * units with the lowest commonness score, and only then the whole keyword. With SSE2, eight starts
 * are tested at once.
 */
#include "store/search/unit_finder.h"

#include "store/search/fold_tables.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

using namespace fold;

unit_finder::unit_finder(const QString& folded) : keyword_(folded)
{
    const size_t m = size();
    if (m == 0)
        return;
    const char16_t* k = reinterpret_cast<const char16_t*>(keyword_.utf16());
    for (size_t i = 1; i < m; ++i)
        if (commonness(k[i]) < commonness(k[rare1_]))
            rare1_ = i;
    rare2_ = rare1_;
    int best = 100;
    for (size_t i = 0; i < m; ++i) {
        if (i == rare1_)
            continue;
        // A second unit unlike the first rules out more positions.
        const int c = commonness(k[i]) * 2 + (k[i] == k[rare1_] ? 1 : 0);
        // Commonness counts double, and a repeat of the first unit adds one: commonness 3 repeated
        // scores 7, while a different unit with commonness 3 scores 6.
        if (c < best) {
            best = c;
            rare2_ = i;
        }
    }
}

bool unit_finder::find(const char16_t* t, size_t n) const
{
    const size_t m = size();
    if (m == 0)
        return true;
    if (n < m)
        return false;
    const char16_t* k = reinterpret_cast<const char16_t*>(keyword_.utf16());
    const size_t last_start = n - m;
    const char16_t u1 = k[rare1_];
    const char16_t u2 = k[rare2_];
    size_t s = 0;
#if defined(__SSE2__)
    // Each load reads eight units from s plus a rare offset, so s may go only up to n minus reach.
    const size_t reach = std::max(rare1_, rare2_) + 8;
    if (n >= reach) {
        const __m128i a = _mm_set1_epi16(short(u1));
        const __m128i b = _mm_set1_epi16(short(u2));
        const size_t simd_last = n - reach;
        for (; s <= simd_last; s += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + s + rare1_));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + s + rare2_));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(x, a), _mm_cmpeq_epi16(y, b))));
            while (mask) {
                const size_t start = s + size_t(__builtin_ctz(mask)) / 2;
                // Lanes can start past n-m: with m=10, rare units at 0 and 1, and n=20, s=8 tests
                // starts up to 15, but only starts up to 10 can hold the keyword.
                if (start <= last_start && std::memcmp(t + start, k, m * sizeof(char16_t)) == 0)
                    return true;
                // Each 16-bit lane sets two mask bits, so both are cleared.
                mask &= mask - 1;
                mask &= mask - 1;
            }
        }
    }
#endif
    // Finishes the starts that the vector loop left, or all of them without SSE2.
    for (; s <= last_start; ++s)
        if (t[s + rare1_] == u1 && t[s + rare2_] == u2 && std::memcmp(t + s, k, m * sizeof(char16_t)) == 0)
            return true;
    return false;
}

} // namespace store
