#pragma once
// The tests of one memo, done by one thread with buffers kept from memo to memo.

#include "store/search/search_fold.h"
#include "store/search/search_keyword.h"
#include "store/table/vvalue.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace store {

class memo_spellings;

class memo_scanner {
public:
    // memo_dir: the memo folder open as a directory (or -1: no files);
    // listed: the files in it, when they were listed (nullptr: try every file).
    memo_scanner(const search_keyword& keyword, int memo_dir, size_t read_block,
                 const class memo_listing* listed = nullptr);
    search_hit test(const QString& title, const vvalue& memo_no);
    // Memo files spelt otherwise ("MEMO/M0000012.TXT", from a FAT or Windows
    // copy) are read too, through these spellings of the notebook's memo files.
    void also_read(const memo_spellings* spellings, const QString& memo_folder);

private:
    static constexpr size_t unknown_size = ~size_t(0);

    // Opens a memo file; -1 when it is missing or no regular file. The size
    // is unknown_size when the listing vouches for a regular file: the reads
    // then find the end themselves.
    int open_file(char kind, size_t& size);
    int open_other_spelling() const;
    // Writes the memo's file name, "m0000012.txt" with m for the kind.
    void name_files(const vvalue& memo_no);
    bool read_some(int fd, size_t want, bool once);
    // Reads the next block after the bytes held and says whether it was the
    // last; false at a read error or for a file that is no regular file.
    bool next_block(int fd, size_t& size, bool& last);
    bool picture_title_hit(int fd, size_t size);
    bool memo_text_hit(int fd, size_t size);
    bool found_in_units(size_t from, size_t to);

    const search_keyword keyword_;
    int memo_dir_;
    const memo_listing* listed_;
    const memo_spellings* spellings_ = nullptr;
    QString memo_folder_;   // the program's memo folder, with its separator
    qint64 number_ = -1;   // the memo's number when it names its files plainly
    size_t read_block_;
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t have_ = 0;
    unit_buffer units_;
    cp932_folder folder_;
    byte_filter::sifting sifting_;
    char name_[64];
};

// The memo files of a folder, listed once: a memo without a text or without
// pictures then costs a bit test instead of a failed open.
class memo_listing {
public:
    enum class entry { missing, present, regular };

    // False when the folder open as `dir` cannot be listed.
    bool load(int dir);
    // Whether the file `name` is there, and whether the listing saw a regular
    // file; number is the memo number that names it in the usual way
    // ("m0000012.txt"), or -1 for any other name.
    entry find(char kind, qint64 number, const char* name) const;
    // On the local file systems a read returns less than asked only at the
    // end of a regular file, so no size need be asked for first.
    bool short_read_is_end() const { return local_; }

    static constexpr qint64 numbers = qint64(1) << 24;   // plain names below this
    // Whether some memo file is spelt in other letters ("M0000012.TXT").
    bool other_spellings() const { return other_spellings_; }

private:
    // Per number: 1 text, 2 image list; 4 and 8 when they are regular files.
    std::vector<quint8> kinds_;
    std::unordered_map<std::string, bool> others_;   // every other memo file name: regular
    bool local_ = false;
    bool other_spellings_ = false;
};

} // namespace store
