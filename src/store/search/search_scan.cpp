#include "store/search/search_scan.h"

#include "store/table/table_files.h"
#include "store/files/memo_files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace store {

memo_scanner::memo_scanner(const search_keyword& keyword, int memo_dir, size_t read_block, const memo_listing* listed)
    : keyword_(keyword), memo_dir_(memo_dir), listed_(listed), read_block_(std::max<size_t>(read_block, 1))
{
}

void memo_scanner::also_read(const memo_spellings* spellings, const QString& memo_folder)
{
    spellings_ = spellings && !spellings->none() ? spellings : nullptr;
    memo_folder_ = memo_folder;
}

namespace {

quint8 kind_bit(char kind) { return kind == 'm' ? 1 : 2; }

// The number a usual memo file name holds: seven digits or more, without
// further leading zeros, below memo_listing::numbers; else -1.
qint64 plain_number(const char* digits, size_t n)
{
    if (n < 7 || n > 8 || (n > 7 && digits[0] == '0'))
        return -1;
    qint64 v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        v = v * 10 + (digits[i] - '0');
    }
    return v < memo_listing::numbers ? v : -1;
}

// file_number's value of a memo number, without making a text: the usual
// " 12 " form, or a number. -1 for anything else, which takes the slow way.
qint64 plain_memo_number(const vvalue& memo_no)
{
    double v = 0;
    if (memo_no.is_number) {
        v = memo_no.number;
    } else {
        const QChar* c = memo_no.text.constData();
        const QChar* const end = c + memo_no.text.size();
        while (c < end && (*c == QLatin1Char(' ') || *c == QLatin1Char('\t')))
            ++c;
        qint64 n = 0;
        int digits = 0;
        for (; c < end && c->unicode() >= '0' && c->unicode() <= '9'; ++c, ++digits)
            n = n * 10 + (c->unicode() - '0');
        // The whole part is all a file name takes; a sign or a long number
        // goes the slow way.
        if (digits == 0 || digits > 9)
            v = memo_no.numeric();
        else
            v = double(n);
    }
    if (!(v >= 0 && v < double(memo_listing::numbers)))
        return -1;
    return qint64(v);
}

} // namespace

bool memo_listing::load(int dir)
{
    if (dir < 0)
        return false;
    struct statfs fs;
    if (::fstatfs(dir, &fs) == 0) {
        static const unsigned long local[] = {0xEF53,       // ext2, ext3, ext4
                                              0x58465342,   // xfs
                                              0x9123683E,   // btrfs
                                              0x01021994,   // tmpfs
                                              0xF2F52010,   // f2fs
                                              0x794C7630};  // overlay
        local_ = std::find(std::begin(local), std::end(local), (unsigned long)fs.f_type) != std::end(local);
    }
    const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!d) {
        if (own >= 0)
            ::close(own);
        return false;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        const size_t n = std::strlen(name);
        if (n < 5 || (name[0] != 'm' && name[0] != 'g') || std::strcmp(name + n - 4, ".txt") != 0) {
            if (n >= 5 && std::strchr("mgMG", name[0]) && ::strcasecmp(name + n - 4, ".txt") == 0)
                other_spellings_ = true;
            continue;
        }
        const bool regular = e->d_type == DT_REG;
        const qint64 v = plain_number(name + 1, n - 5);
        if (v < 0) {
            others_.emplace(name, regular);
            continue;
        }
        if (size_t(v) >= kinds_.size())
            kinds_.resize(std::max(size_t(v) + 1, kinds_.size() * 2), 0);
        kinds_[size_t(v)] |= quint8(kind_bit(name[0]) * (regular ? 5 : 1));
    }
    ::closedir(d);
    return true;
}

memo_listing::entry memo_listing::find(char kind, qint64 number, const char* name) const
{
    if (number >= 0) {
        const quint8 k = size_t(number) < kinds_.size() ? kinds_[size_t(number)] : 0;
        const quint8 bit = kind_bit(kind);
        return !(k & bit) ? entry::missing : (k & bit * 4) ? entry::regular : entry::present;
    }
    const auto o = others_.find(name);
    return o == others_.end() ? entry::missing : o->second ? entry::regular : entry::present;
}

void memo_scanner::name_files(const vvalue& memo_no)
{
    number_ = plain_memo_number(memo_no);
    char* n = name_ + 1;
    if (number_ >= 0) {
        char digits[24];
        int count = 0;
        for (qint64 v = number_; v > 0 || count < 7; v /= 10)
            digits[count++] = char('0' + v % 10);
        while (count > 0)
            *n++ = digits[--count];
    } else {
        // At most a sign and nineteen digits.
        const QByteArray number = file_number(memo_no).toLatin1();
        const size_t size = std::min(size_t(number.size()), sizeof name_ - 6);
        std::memcpy(n, number.constData(), size);
        n += size;
    }
    std::memcpy(n, ".txt", 5);
}

int memo_scanner::open_file(char kind, size_t& size)
{
    name_[0] = kind;
    memo_listing::entry listed = listed_ ? listed_->find(kind, number_, name_) : memo_listing::entry::present;
    // Non-blocking: a pipe put in place of a memo file would wait for a
    // writer; it is then turned away as no regular file, or read as empty.
    int fd = -1;
    if (memo_dir_ >= 0 && listed != memo_listing::entry::missing)
        fd = ::openat(memo_dir_, name_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        fd = open_other_spelling();
        if (fd < 0)
            return -1;
        listed = memo_listing::entry::present;
    }
    have_ = 0;
    if (listed == memo_listing::entry::regular && listed_->short_read_is_end()) {
        size = unknown_size;
        return fd;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = size_t(st.st_size);
    return fd;
}

int memo_scanner::open_other_spelling() const
{
    if (!spellings_)
        return -1;
    for (const QString& path : spellings_->others(memo_folder_ + QLatin1String(name_))) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

bool memo_scanner::next_block(int fd, size_t& size, bool& last)
{
    const size_t before = have_;
    if (size == unknown_size) {
        if (!read_some(fd, read_block_, true))
            return false;
        if (have_ - before < read_block_) {
            last = true;
            return true;
        }
        // A whole block: the size says whether more follows, and turns away
        // a device put in place of the file since it was listed.
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        size = size_t(st.st_size);
        last = have_ >= size;
        return true;
    }
    if (!read_some(fd, std::min(read_block_, size > have_ ? size - have_ : 0), false))
        return false;
    last = have_ >= size || have_ == before;
    return true;
}

// Reads up to `want` more bytes after those held; false at a read error.
// Once: a single read, whatever it gives. Else until `want` or the end.
bool memo_scanner::read_some(int fd, size_t want, bool once)
{
    if (have_ + want > capacity_) {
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
            return errno == EAGAIN;   // a pipe without data: nothing more
        if (r == 0)
            break;
        have_ += size_t(r);
        want -= size_t(r);
        if (once)
            break;
    }
    return true;
}

bool memo_scanner::found_in_units(size_t from, size_t to)
{
    return to > from && keyword_.finder.find(units_.data() + from, to - from);
}

bool memo_scanner::picture_title_hit(int fd, size_t size)
{
    for (bool last = false; !last;)
        if (!next_block(fd, size, last))
            return false;
    keyword_.filter.start(sifting_);
    if (!keyword_.filter.sift(bytes_.get(), have_, true, sifting_))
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
    const size_t overlap = keyword_.finder.size() - 1;
    const byte_filter& filter = keyword_.filter;
    bool sifting = filter.active();
    filter.start(sifting_);
    size_t sifted = 0;     // bytes the filter has looked at
    size_t folded = 0;     // bytes folded
    size_t searched = 0;   // units searched
    for (;;) {
        bool last = false;
        if (!next_block(fd, size, last))
            return false;
        if (sifting) {
            const size_t from = sifted > filter.overlap() ? sifted - filter.overlap() : 0;
            if (!filter.sift(bytes_.get() + from, have_ - from, last, sifting_)) {
                if (last)
                    return false;
                sifted = have_;
                continue;
            }
            // A form of the keyword: fold from the start, which the bytes
            // read so far still hold.
            sifting = false;
        }
        folded = folder_.feed(bytes_.get(), folded, have_, last, units_);
        const size_t settled = folder_.settled(units_, last);
        if (found_in_units(searched > overlap ? searched - overlap : 0, settled))
            return true;
        if (last)
            return false;
        searched = settled;
        // Only a hit that begins in the last few units can still be found.
        const size_t drop = searched > overlap ? searched - overlap : 0;
        units_.drop_front(drop);
        folder_.dropped(drop);
        searched -= drop;
    }
}

search_hit memo_scanner::test(const QString& title, const vvalue& memo_no)
{
    if (folded_text_contains(keyword_.finder, keyword_.folded, title, units_))
        return search_hit::title;
    name_files(memo_no);
    size_t size = 0;
    int fd = open_file('g', size);
    if (fd >= 0) {
        const bool hit = picture_title_hit(fd, size);
        ::close(fd);
        if (hit)
            return search_hit::picture_title;
    }
    fd = open_file('m', size);
    if (fd >= 0) {
        const bool hit = memo_text_hit(fd, size);
        ::close(fd);
        if (hit)
            return search_hit::memo_text;
    }
    return search_hit::none;
}

} // namespace store
