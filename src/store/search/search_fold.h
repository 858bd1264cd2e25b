#pragma once
// The search's fold done straight from code page 932 bytes: each character
// goes through a table to its folded units in one pass, with no decoded text
// in between, and the folded keyword is then found in those units. The result
// is exactly search_fold (text_fold.h) of the decoded text.

#include "store/search/byte_filter.h"
#include "store/search/text_fold.h"
#include "store/search/unit_finder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace store {

// A growable array of folded units, kept from file to file by one scanner.
class unit_buffer {
public:
    char16_t* data() { return units_.get(); }
    const char16_t* data() const { return units_.get(); }
    size_t size() const { return size_; }
    void set_size(size_t n) { size_ = n; }
    // Room for `more` units after size() without moving what is there.
    void reserve_more(size_t more);
    void drop_front(size_t n);   // keeps the units from n on, at the front

private:
    std::unique_ptr<char16_t[]> units_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Folds code page 932 bytes into units, a piece at a time: the bytes may come
// in blocks, and the folded units before settled() never change again.
class cp932_folder {
public:
    void reset();
    // Folds bytes[from, n) as far as the bytes allow: everything when `last`,
    // else up to the last few bytes, which may begin a character that the next
    // block completes. `bytes` holds the file from its start (earlier blocks
    // stay in place). Returns the offset of the first byte not yet folded.
    size_t feed(const char* bytes, size_t from, size_t n, bool last, unit_buffer& out);
    // Units of `out` that no later byte can change: a half-width voiced mark
    // joins the character before it.
    size_t settled(const unit_buffer& out, bool last) const { return last ? out.size() : head_out_; }
    // `out` lost its first n units (n <= the settled units).
    void dropped(size_t n) { head_out_ -= n; }

private:
    struct step {
        size_t next;       // the byte after the character
        ptrdiff_t out_size;
    };
    // One character the table alone does not settle: a stray byte, a mark,
    // several units, or the file's last byte.
    step careful_step(const unsigned char* bytes, size_t at, size_t n, ptrdiff_t used, unit_buffer& out);
    void mark(const char* bytes, char16_t entry, unit_buffer& out, char16_t*& w);
    // The fast loop's last character of one unit, if any, becomes the head.
    void plain_head(const unsigned char*& plain, const unsigned char* base, size_t out_end);

    static constexpr size_t no_head = ~size_t(0);
    static constexpr size_t raw_head = size_t(1) << (sizeof(size_t) * 8 - 2);

    // The last character that is no mark, with the marks after it: a mark
    // joins it, so its units may still change.
    size_t head_out_ = 0;           // where its units begin in out
    size_t head_in_ = no_head;      // where its bytes begin (raw_head: a stray byte)
    int marks_ = 0;
    char16_t first_mark_ = 0;       // the first mark, when joined the common way
    QString segment_;               // the head and its marks, decoded, from the second mark
};

// The fold of a whole code-page-932 text in one piece; the tests compare it with
// search_fold of the decoded text.
QString fold_cp932(const QByteArray& bytes);
// Whether the folded keyword occurs in the fold of a text held in memory.
bool folded_text_contains(const unit_finder& finder, const QString& folded_keyword, const QString& text,
                          unit_buffer& scratch);

// Builds the tables; the first call must come from the thread that uses the
// code page conversion (cp932.h), before any worker thread folds.
void prepare_fold_tables();

} // namespace store
