#pragma once
// The tests of one memo, done by one thread with buffers kept from memo to memo.

#include "search.h"
#include "search_fold.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_set>

namespace store {

class memo_scanner {
public:
    // memo_dir: the memo folder open as a directory (or -1: no files);
    // listed: the names in it, when they were listed (nullptr: try every file).
    memo_scanner(const search_keyword& keyword, int memo_dir, size_t read_block,
                 const std::unordered_set<std::string>* listed = nullptr);
    search_hit test(const QString& title, const vvalue& memo_no);

private:
    // Opens a memo file; -1 when it is missing or no regular file.
    int open_file(char kind, const QByteArray& number, size_t& size);
    bool read_some(int fd, size_t want);
    bool picture_title_hit(int fd, size_t size);
    bool memo_text_hit(int fd, size_t size);
    bool found_in_units(size_t from, size_t to);

    const search_keyword keyword_;
    int memo_dir_;
    const std::unordered_set<std::string>* listed_;
    size_t read_block_;
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t have_ = 0;
    unit_buffer units_;
    cp932_folder folder_;
    char name_[64];
};

// The names of the entries in a folder open as a directory; false when it
// cannot be listed.
bool list_folder(int dir, std::unordered_set<std::string>& names);

} // namespace store
