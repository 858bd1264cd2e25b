#pragma once
#include "state.h"

#include <QByteArray>
#include <QString>

namespace store {

// Both sides of a full-text comparison go through this: compatibility
// normalisation (full-width letters and half-width kana become their usual
// forms) and then case folding. Hiragana and katakana stay distinct.
QString search_fold(const QString& text);
// The same fold for text decoded from code page 932, character by character
// through a table, so that a file costs one pass. Code page 932 holds no
// combining characters; only the half-width voiced marks combine with the
// kana before them, and the fold joins them as normalisation does.
QString search_fold_cp932(const QString& decoded);

// A keyword prepared once for a whole search.
struct search_keyword {
    QString folded;          // search_fold of the typed keyword
    QByteArray ascii;        // the folded keyword when it is pure ASCII, else empty
    bool empty() const { return folded.isEmpty(); }
};
search_keyword make_keyword(const QString& typed);

// Whether the keyword occurs in a text held in memory.
bool found_in(const search_keyword& k, const QString& text);
// Whether the keyword occurs in code page 932 bytes read from a file.
bool found_in_cp932(const search_keyword& k, const char* bytes, qsizetype size);

// Reads a whole file into buf with a single read where the system allows.
// False when the file does not exist or cannot be read.
bool read_whole_file(const QByteArray& native_path, QByteArray& buf);

enum class search_hit { none, title, picture_title, memo_text };

// The tests of one search over memo_table, with buffers kept from memo to memo.
struct memo_search {
    search_keyword keyword;
    QByteArray memo_dir;     // app_dir + "memo/", in the file system's encoding
    QByteArray path;
    QByteArray buf;
};
memo_search start_search(const shared_state& s, const QString& typed_keyword);
// Title, then the picture titles of the image list file, then the memo text
// file; the first hit ends the tests. Picture paths are never searched.
search_hit test_memo(memo_search& search, const memo_rec& m);

} // namespace store
