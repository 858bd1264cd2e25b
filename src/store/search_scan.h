#pragma once
// The tests of one memo, done by one thread with buffers kept from memo to memo.

#include "search.h"
#include "search_fold.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace store {

class memo_scanner {
public:
    // memo_dir: the memo folder open as a directory (or -1: no files);
    // listed: the files in it, when they were listed (nullptr: try every file).
    memo_scanner(const search_keyword& keyword, int memo_dir, size_t read_block,
                 const class memo_listing* listed = nullptr);
    search_hit test(const QString& title, const vvalue& memo_no);

private:
    // Opens a memo file; -1 when it is missing or no regular file.
    int open_file(char kind, size_t& size);
    // Writes the memo's file name, "m0000012.txt" with m for the kind.
    void name_files(const vvalue& memo_no);
    bool read_some(int fd, size_t want);
    bool picture_title_hit(int fd, size_t size);
    bool memo_text_hit(int fd, size_t size);
    bool found_in_units(size_t from, size_t to);

    const search_keyword keyword_;
    int memo_dir_;
    const memo_listing* listed_;
    qint64 number_ = -1;   // the memo's number when it names its files plainly
    size_t read_block_;
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t have_ = 0;
    unit_buffer units_;
    cp932_folder folder_;
    char name_[64];
};

// The memo files of a folder, listed once: a memo without a text or without
// pictures then costs a bit test instead of a failed open.
class memo_listing {
public:
    // False when the folder open as `dir` cannot be listed.
    bool load(int dir);
    // Whether the file `name` is there; number is the memo number that names
    // it in the usual way ("m0000012.txt"), or -1 for any other name.
    bool has(char kind, qint64 number, const char* name) const;

    static constexpr qint64 numbers = qint64(1) << 24;   // plain names below this

private:
    std::vector<quint8> kinds_;                  // per number: 1 text, 2 image list
    std::unordered_set<std::string> others_;    // every other memo file name
};

} // namespace store
