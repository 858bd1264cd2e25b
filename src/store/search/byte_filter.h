#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace store {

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

} // namespace store
