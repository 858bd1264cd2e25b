/*
 * Tests memos against a keyword. Each memo is tried in turn: its title in memory, then the picture
 * titles in its image list file ('g' + number + ".txt"), then its text file ('m' + number +
 * ".txt"). Both files are read as code page 932 bytes and folded into units for the keyword's
 * finder. start_search folds the keyword and opens the memo folder once as a shared descriptor.
 * test_memo builds a memo_scanner on first use; its byte and unit buffers then serve every later
 * memo, and its files are opened relative to that descriptor.
 */
#include "search.h"

#include "data_files.h"
#include "search_scan.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

QString search_fold(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

search_keyword make_keyword(const QString& typed)
{
    search_keyword k;
    k.folded = search_fold(typed);
    k.finder = unit_finder(k.folded);
    return k;
}

bool found_in(const search_keyword& k, const QString& text)
{
    unit_buffer scratch;
    return folded_text_contains(k.finder, k.folded, text, scratch);
}

bool found_in_cp932(const search_keyword& k, const char* bytes, qsizetype size)
{
    // An empty keyword occurs in every text, a zero-size one included.
    if (k.empty())
        return true;
    cp932_folder folder;
    unit_buffer units;
    folder.reset();
    // The whole range goes in at once, marked as the end of input, so no character is left waiting
    // for more bytes.
    folder.feed(bytes, 0, size_t(size), true, units);
    return k.finder.find(units.data(), units.size());
}

memo_scanner::memo_scanner(const search_keyword& keyword, int memo_dir, size_t read_block,
                           const std::unordered_set<std::string>* listed)
    : keyword_(keyword), memo_dir_(memo_dir), listed_(listed), read_block_(std::max<size_t>(read_block, 1))
{
}

bool list_folder(int dir, std::unordered_set<std::string>& names)
{
    if (dir < 0)
        return false;
    // closedir closes the descriptor fdopendir took, so a duplicate is listed and the caller's dir
    // stays open.
    const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!d) {
        if (own >= 0)
            ::close(own);
        return false;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d))
        names.emplace(e->d_name);
    ::closedir(d);
    return true;
}

int memo_scanner::open_file(char kind, const QByteArray& number, size_t& size)
{
    // name_ must hold kind, number, ".txt" and its NUL, six bytes beyond the number; the check
    // leaves eight.
    if (memo_dir_ < 0 || number.size() > qsizetype(sizeof name_) - 8)
        return -1;
    char* n = name_;
    *n++ = kind;
    std::memcpy(n, number.constData(), size_t(number.size()));
    n += number.size();
    // Five bytes copy the NUL too, so name_ is a C string for openat; n + 4 ends the name without
    // it.
    std::memcpy(n, ".txt", 5);
    // Kind 'm' and number "12" look for "m12.txt"; a name missing from the listing is turned away
    // without a system call.
    if (listed_ && listed_->find(std::string(name_, size_t(n + 4 - name_))) == listed_->end())
        return -1;
    // Non-blocking: a pipe put in place of a memo file would wait for a
    // writer; it is then turned away as no regular file.
    const int fd = ::openat(memo_dir_, name_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = size_t(st.st_size);
    // The buffer holds none of the new file's bytes yet.
    have_ = 0;
    return fd;
}

// Reads up to `want` more bytes after those held; false at a read error.
// A file that shrank since it was opened ends early.
bool memo_scanner::read_some(int fd, size_t want)
{
    if (have_ + want > capacity_) {
        // Growth at least doubles: with capacity 64, 60 held and 10 wanted, the buffer becomes
        // 128.
        const size_t capacity = std::max(have_ + want, capacity_ * 2);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (have_)
            std::memcpy(bigger.get(), bytes_.get(), have_);
        bytes_ = std::move(bigger);
        capacity_ = capacity;
    }
    while (want > 0) {
        const ssize_t r = ::read(fd, bytes_.get() + have_, want);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        // End of file before `want` bytes: the caller sees fewer bytes, not an error.
        if (r == 0)
            break;
        have_ += size_t(r);
        want -= size_t(r);
    }
    return true;
}

bool memo_scanner::found_in_units(size_t from, size_t to)
{
    // An empty range finds nothing.
    return to > from && keyword_.finder.find(units_.data() + from, to - from);
}

bool memo_scanner::picture_title_hit(int fd, size_t size)
{
    if (!read_some(fd, size))
        return false;
    // Lines end at CR LF, a lone CR or a lone LF, as the image list reader has
    // it; every second line is a picture title, the others are paths, which
    // are never searched. Neither byte occurs inside a two-byte character.
    const char* p = bytes_.get();
    const char* const end = p + have_;
    int line = 0;
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n')
            ++e;
        if (line % 2 == 1) {
            folder_.reset();
            units_.set_size(0);
            folder_.feed(p, 0, size_t(e - p), true, units_);
            if (found_in_units(0, units_.size()))
                return true;
        }
        ++line;
        // "a\r\nb" gives two lines, not an empty one between them.
        if (e < end && *e == '\r' && e + 1 < end && e[1] == '\n')
            ++e;
        p = e + 1;
    }
    return false;
}

bool memo_scanner::memo_text_hit(int fd, size_t size)
{
    folder_.reset();
    units_.set_size(0);
    // A hit cut off by the end of the settled units spans at most this many of them: a 3-unit
    // keyword keeps 2.
    const size_t overlap = keyword_.finder.size() - 1;
    size_t folded = 0;     // bytes folded
    size_t searched = 0;   // units searched
    for (;;) {
        const size_t before = have_;
        // At most read_block_ bytes, never past the size fstat gave.
        if (!read_some(fd, std::min(read_block_, size > have_ ? size - have_ : 0)))
            return false;
        // Last also when a read brought nothing, as for a file that shrank.
        const bool last = have_ >= size || have_ == before;
        // feed returns how far the bytes have been folded; the next round goes on from there.
        folded = folder_.feed(bytes_.get(), folded, have_, last, units_);
        const size_t settled = folder_.settled(units_, last);
        // Starting `overlap` units before the last settled end finds a hit that straddles two
        // reads.
        if (found_in_units(searched > overlap ? searched - overlap : 0, settled))
            return true;
        if (last)
            return false;
        searched = settled;
        // Only a hit that begins in the last few units can still be found.
        const size_t drop = searched > overlap ? searched - overlap : 0;
        units_.drop_front(drop);
        // The folder is told of the drop so that its positions in units_ stay in step.
        folder_.dropped(drop);
        searched -= drop;
    }
}

search_hit memo_scanner::test(const QString& title, const vvalue& memo_no)
{
    if (folded_text_contains(keyword_.finder, keyword_.folded, title, units_))
        return search_hit::title;
    const QByteArray number = file_number(memo_no).toLatin1();
    size_t size = 0;
    int fd = open_file('g', number, size);
    if (fd >= 0) {
        const bool hit = picture_title_hit(fd, size);
        ::close(fd);
        if (hit)
            return search_hit::picture_title;
    }
    fd = open_file('m', number, size);
    if (fd >= 0) {
        const bool hit = memo_text_hit(fd, size);
        ::close(fd);
        if (hit)
            return search_hit::memo_text;
    }
    return search_hit::none;
}

namespace {

int open_memo_dir(const shared_state& s)
{
    const QByteArray path = QFile::encodeName(path_of(s.app_dir, memo_folder));
    // Opening fails for a missing folder or one that is no directory; -1 makes open_file turn
    // every memo away.
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::shared_ptr<int> memo_dir_of(const shared_state& s)
{
    // Searches moved from one another share the descriptor, which is closed when the last owner
    // goes.
    return std::shared_ptr<int>(new int(open_memo_dir(s)), [](int* fd) {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    });
}

} // namespace

memo_search::memo_search() = default;
memo_search::memo_search(memo_search&&) noexcept = default;
memo_search& memo_search::operator=(memo_search&&) noexcept = default;
memo_search::~memo_search() = default;

memo_search start_search(const shared_state& s, const QString& typed_keyword)
{
    prepare_fold_tables();
    memo_search search;
    search.keyword = make_keyword(typed_keyword);
    search.memo_dir = memo_dir_of(s);
    return search;
}

search_hit test_memo(memo_search& search, const memo_rec& m)
{
    // The scanner holds only the descriptor's number; search.memo_dir keeps it open for as long as
    // the scanner lives.
    if (!search.scanner)
        search.scanner = std::make_unique<memo_scanner>(search.keyword, *search.memo_dir, search_read_block);
    return search.scanner->test(m.title, m.memo_no);
}

} // namespace store
