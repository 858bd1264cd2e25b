#pragma once
#include "store/search/search_keyword.h"
#include "store/table/state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace store {

class memo_scanner;

// The tests of one search over memo_table on the calling thread, with buffers
// kept from memo to memo.
struct memo_search {
    search_keyword keyword;
    std::shared_ptr<int> memo_dir;   // the memo folder, open for the search
    std::unique_ptr<memo_scanner> scanner;
    memo_search();
    memo_search(memo_search&&) noexcept;
    memo_search& operator=(memo_search&&) noexcept;
    ~memo_search();
};
memo_search start_search(const shared_state& s, const QString& typed_keyword);
// Title, then the picture titles of the image list file, then the memo text
// file; the first hit ends the tests. Picture paths are never searched.
search_hit test_memo(memo_search& search, const memo_rec& m);

// What the search window asks for beyond its keyword. The defaults give the
// single-keyword search over every memo.
struct search_options {
    // The keyword is words separated by spaces (half- or full-width), each of
    // which must occur somewhere in the memo: its title, a picture title or
    // its text.
    bool all_words = false;
    // Only memos whose date is a valid day from..to (yyyymmdd, as date_key
    // gives them; 0 leaves that end open). With either end set, a memo
    // without a valid date is never in the range.
    int from_key = 0;
    int to_key = 0;
    bool has_range() const { return from_key != 0 || to_key != 0; }
};
// The keywords a search looks for: the typed text whole, or its words.
QStringList search_words(const QString& typed, bool all_words);

// Memo text files are read this much at a time, and reading stops at the
// first hit.
constexpr size_t search_read_block = 64 * 1024;

// The same search over the whole table, run by worker threads that take the
// memos in blocks in table order; the hits are handed over in table order.
// The window drives it in its loop: pump for a time slice, show the hits and
// the progress, let the window system run, and so on until pump says the
// search has ended or the user stops it.
class full_text_search {
public:
    // threads 0: one per processor. The table is copied (titles and numbers),
    // so the workers never touch the shared state.
    full_text_search(const shared_state& s, const QString& typed_keyword, int threads = 0,
                     size_t read_block = search_read_block);
    full_text_search(const shared_state& s, const QString& typed_keyword, const search_options& options,
                     int threads = 0, size_t read_block = search_read_block);
    ~full_text_search();
    full_text_search(const full_text_search&) = delete;
    full_text_search& operator=(const full_text_search&) = delete;

    // No keyword to look for: every memo (in the date range) is a hit.
    bool keyword_empty() const;
    // Memos to be tested: those in the date range.
    int total() const;
    // Waits until `slice` has passed or the search has ended, then appends to
    // `found` the table positions (1-based) of the hits settled since the last
    // call, in table order. False once the search has ended and every hit was
    // handed over.
    bool pump(std::chrono::milliseconds slice, std::vector<int>& found);
    // How many memos, from the first in table order, are settled: every hit
    // among them has been handed over.
    int tested() const;
    // Stops the workers; hits not handed over yet are dropped, so what was
    // shown stays exactly what was found.
    void stop();
    // Runs to the end and returns every hit (for the benchmark and the tests).
    std::vector<int> run_to_end();

    struct state;

private:
    std::unique_ptr<state> d_;
};

} // namespace store
