/*
 * Prepares a typed keyword once by folding it and building its finder and byte filter, then tests
 * it against text in memory or a whole buffer of code page 932 bytes.
 */
#include "store/search/search_keyword.h"

namespace store {

search_keyword make_keyword(const QString& typed)
{
    search_keyword k;
    k.folded = search_fold(typed);
    k.finder = unit_finder(k.folded);
    k.filter = byte_filter(k.folded);
    return k;
}

bool found_in(const search_keyword& k, const QString& text)
{
    unit_buffer scratch;
    return folded_text_contains(k.finder, k.folded, text, scratch);
}

bool found_in_cp932(const search_keyword& k, const char* bytes, qsizetype size)
{
    // An empty keyword occurs everywhere, so it counts as a hit without folding any bytes.
    if (k.empty())
        return true;
    cp932_folder folder;
    unit_buffer units;
    folder.reset();
    // With `last` true the folder takes every byte at once, so all units are settled and searched
    // in one call.
    folder.feed(bytes, 0, size_t(size), true, units);
    return k.finder.find(units.data(), units.size());
}

} // namespace store
