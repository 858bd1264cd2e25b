#pragma once
// The search's fold done straight from code page 932 bytes: each character
// goes through a table to its folded units in one pass, with no decoded text
// in between, and the folded keyword is then found in those units. The result
// is exactly search_fold (search.h) of the decoded text.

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

// A folded keyword and how to find it quickly in folded units.
class unit_finder {
public:
    unit_finder() = default;
    explicit unit_finder(const QString& folded);
    bool empty() const { return keyword_.isEmpty(); }
    size_t size() const { return size_t(keyword_.size()); }
    // Whether the keyword occurs in units[0, n).
    bool find(const char16_t* units, size_t n) const;

private:
    QString keyword_;
    size_t rare1_ = 0;   // the two units least likely to occur in a memo,
    size_t rare2_ = 0;   // compared first at every position
};

// A first look at the raw bytes. Each form in code page 932 that one unit of
// the keyword, or two units side by side, can take is looked for in the bytes
// as they are: a text that lacks every form of some unit (or pair) cannot hold
// the keyword, so only the few texts with a form of each are folded. Several
// units are tried, the one that last turned a text away first.
class byte_filter {
public:
    byte_filter() = default;
    explicit byte_filter(const QString& folded);
    bool active() const { return !options_.empty() || rejects_all_; }

    // What one reader has learnt: the options met in the file at hand, and
    // the order to try them in.
    struct sifting {
        unsigned found = 0;
        std::vector<unsigned char> order;
    };
    void start(sifting& s) const;
    // Looks at bytes[0, n) for the options not met yet; true once each was
    // met. With `last` (no more bytes follow) it stops at the first option
    // that is missing and puts that option first for the next file.
    bool sift(const char* bytes, size_t n, bool last, sifting& s) const;
    // The same on bytes in one piece, from scratch.
    bool may_hold(const char* bytes, size_t n) const;
    // A form can begin this many bytes before the end of a block.
    size_t overlap() const { return longest_ > 0 ? longest_ - 1 : 0; }

private:
    struct pattern {
        unsigned char bytes[4];
        unsigned char size;
    };
    struct option {
        std::vector<pattern> patterns;
        size_t longest = 0;
        // The forms' first two bytes (or one, for a one-byte form), each
        // pair once: they are compared sixteen positions at a time, and a
        // longer form is then compared whole where they match.
        std::vector<unsigned short> anchors;   // first byte, then second byte << 8
        std::vector<unsigned char> single_anchors;
        bool longer_than_anchor = false;
    };
    // The option that looks for these forms (sorted and made unique here).
    static option make_option(std::vector<QByteArray>& forms);
    static bool occurs(const option& o, const unsigned char* b, size_t n);

    std::vector<option> options_;
    size_t longest_ = 0;
    bool rejects_all_ = false;   // a unit that no text of the code page folds to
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
