#include "search.h"

#include "cp932.h"
#include "data_files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

bool is_ascii(const char* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i)
        if (uchar(p[i]) & 0x80)
            return false;
    return true;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// The keyword is lower-case ASCII already; the text is ASCII of either case.
bool ascii_contains(const char* text, qsizetype n, const QByteArray& keyword)
{
    const qsizetype m = keyword.size();
    if (m > n)
        return false;
    const char* k = keyword.constData();
    const char first = k[0];
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (ascii_lower(text[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < m && ascii_lower(text[i + j]) == k[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

// Lines end at CR LF, a lone CR or a lone LF, as the image list reader has it.
template <typename F>
void for_each_line(const QString& text, F&& f)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    int line = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        if (f(line++, QStringView(text).mid(start, i - start)))
            return;
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(line, QStringView(text).mid(start));
}

bool picture_title_hit(const search_keyword& k, const QByteArray& file)
{
    // Most image lists do not hold the keyword at all: one pass over the
    // whole file settles that. Line ends never fold into other characters, so
    // a keyword absent from the file is absent from every line.
    if (!found_in_cp932(k, file.constData(), file.size()))
        return false;
    bool hit = false;
    const QString text = cp932::decode(file);
    for_each_line(text, [&](int line, QStringView value) {
        // Odd lines are picture paths, which are never searched.
        if (line % 2 == 1 && found_in(k, value.toString()))
            hit = true;
        return hit;
    });
    return hit;
}

} // namespace

QString search_fold(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

search_keyword make_keyword(const QString& typed)
{
    search_keyword k;
    k.folded = search_fold(typed);
    bool ascii = true;
    for (QChar c : std::as_const(k.folded))
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        k.ascii = k.folded.toLatin1();
    return k;
}

bool found_in(const search_keyword& k, const QString& text)
{
    if (k.empty())
        return true;
    return search_fold(text).contains(k.folded);
}

bool found_in_cp932(const search_keyword& k, const char* bytes, qsizetype size)
{
    if (k.empty())
        return true;
    if (is_ascii(bytes, size)) {
        // Plain ASCII is its own normal form; a keyword that folds to
        // anything else cannot occur in it.
        if (k.ascii.isEmpty())
            return false;
        return ascii_contains(bytes, size, k.ascii);
    }
    return found_in(k, cp932::decode(QByteArray::fromRawData(bytes, size)));
}

bool read_whole_file(const QByteArray& native_path, QByteArray& buf)
{
    const int fd = ::open(native_path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    buf.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < buf.size()) {
        const ssize_t r = ::read(fd, buf.data() + got, size_t(buf.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0)
            break;   // the file shrank since fstat
        got += r;
    }
    buf.truncate(got);
    ::close(fd);
    return true;
}

memo_search start_search(const shared_state& s, const QString& typed_keyword)
{
    memo_search search;
    search.keyword = make_keyword(typed_keyword);
    search.memo_dir = QFile::encodeName(path_of(s.app_dir, memo_folder) + QLatin1Char('/'));
    return search;
}

search_hit test_memo(memo_search& search, const memo_rec& m)
{
    if (found_in(search.keyword, m.title))
        return search_hit::title;

    const QByteArray number = file_number(m.memo_no).toLatin1();
    auto memo_file = [&](char kind) {
        search.path = search.memo_dir;
        search.path += kind;
        search.path += number;
        search.path += ".txt";
        return read_whole_file(search.path, search.buf);
    };
    if (memo_file('g') && picture_title_hit(search.keyword, search.buf))
        return search_hit::picture_title;
    if (memo_file('m') && found_in_cp932(search.keyword, search.buf.constData(), search.buf.size()))
        return search_hit::memo_text;
    return search_hit::none;
}

} // namespace store
