#pragma once
#include "store/search/search_fold.h"

#include <QString>

namespace store {

// A keyword prepared once for a whole search.
struct search_keyword {
    QString folded;          // search_fold of the typed keyword
    unit_finder finder;
    byte_filter filter;
    bool empty() const { return folded.isEmpty(); }
};
search_keyword make_keyword(const QString& typed);

// Whether the keyword occurs in a text held in memory.
bool found_in(const search_keyword& k, const QString& text);
// Whether the keyword occurs in code page 932 bytes read from a file.
bool found_in_cp932(const search_keyword& k, const char* bytes, qsizetype size);

enum class search_hit { none, title, picture_title, memo_text };

} // namespace store
