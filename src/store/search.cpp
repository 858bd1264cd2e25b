#include "search.h"

#include "cp932.h"
#include "data_files.h"

#include <QFile>

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// What folding does to one UTF-16 unit, learnt the first time it is met.
struct unit_fold {
    enum : quint8 { unknown, unchanged, changed };
    std::vector<quint8> state = std::vector<quint8>(0x10000, unknown);
    std::unordered_map<char16_t, QString> folded;
};

unit_fold& unit_folds()
{
    static unit_fold table;   // the program has one thread
    return table;
}

// The folded form of one unit, or nullptr when folding leaves it as it is.
const QString* fold_of(char16_t u)
{
    unit_fold& t = unit_folds();
    quint8& state = t.state[u];
    if (state == unit_fold::unknown) {
        const QString one(QChar{u});
        const QString f = QChar::isSurrogate(u) ? one : search_fold(one);
        state = f == one ? unit_fold::unchanged : unit_fold::changed;
        if (state == unit_fold::changed)
            t.folded.emplace(u, f);
    }
    return state == unit_fold::unchanged ? nullptr : &t.folded.at(u);
}

// Folds text into out; false (out untouched) when folding changes nothing.
bool fold_cp932_into(const QString& text, QString& out)
{
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i)
        if (fold_of(p[i].unicode()))
            break;
    if (i == n)
        return false;
    // Written through a pointer: appending one character at a time costs a
    // call and a capacity check per character, over every memo text.
    out.resize(n + 16);
    QChar* w = out.data();
    qsizetype used = 0;
    auto room = [&](qsizetype more) {
        if (used + more > out.size()) {
            out.resize(std::max(out.size() * 2, used + more));
            w = out.data();
        }
    };
    std::copy(p, p + i, w);
    used = i;
    for (; i < n; ++i) {
        const QString* f = fold_of(p[i].unicode());
        if (!f) {
            room(1);
            w[used++] = p[i];
            continue;
        }
        room(f->size());
        for (QChar c : *f) {
            if (c.combiningClass() != 0) {
                // A mark after another mark may need reordering: leave such
                // rare text to the full normalisation.
                if (used == 0 || w[used - 1].combiningClass() != 0) {
                    out = search_fold(text);
                    return true;
                }
                // A kana and its voiced mark become one character.
                const QString pair = QString(w[used - 1]) + c;
                const QString joined = pair.normalized(QString::NormalizationForm_C);
                if (joined.size() == 1) {
                    w[used - 1] = joined.front();
                    continue;
                }
            }
            w[used++] = c;
        }
    }
    out.truncate(used);
    return true;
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
        if (line % 2 == 1 && search_fold_cp932(value.toString()).contains(k.folded))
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

QString search_fold_cp932(const QString& decoded)
{
    QString out;
    return fold_cp932_into(decoded, out) ? out : decoded;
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
    const QString text = cp932::decode(QByteArray::fromRawData(bytes, size));
    static QString folded;   // kept from file to file
    return (fold_cp932_into(text, folded) ? folded : text).contains(k.folded);
}

bool read_whole_file(const QByteArray& native_path, QByteArray& buf)
{
    // Non-blocking: a pipe put in place of a memo file would wait for a
    // writer; it is then turned away as no regular file.
    const int fd = ::open(native_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
