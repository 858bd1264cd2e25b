#include "store/search/search_fold.h"

#include "store/files/cp932.h"
#include "store/search/search.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

void unit_buffer::reserve_more(size_t more)
{
    if (size_ + more <= capacity_)
        return;
    const size_t capacity = std::max(size_ + more, capacity_ * 2);
    std::unique_ptr<char16_t[]> bigger(new char16_t[capacity]);
    if (size_)
        std::memcpy(bigger.get(), units_.get(), size_ * sizeof(char16_t));
    units_ = std::move(bigger);
    capacity_ = capacity;
}

void unit_buffer::drop_front(size_t n)
{
    n = std::min(n, size_);
    if (n == 0)
        return;
    std::memmove(units_.get(), units_.get() + n, (size_ - n) * sizeof(char16_t));
    size_ -= n;
}

namespace {

// A table entry is the character's one folded unit, or, for everything else,
// a tag from the surrogate range, which no folded character uses.
constexpr char16_t tag_base = 0xD800;
constexpr char16_t expansion_tag = 0xD800;   // + index: folds to several units
constexpr char16_t mark_tag = 0xDB00;        // + index: folds to a combining mark first
constexpr char16_t lead_tag = 0xDC00;        // + index: a lead byte (first byte only)
constexpr char16_t raw_tag = 0xDD00;         // not a character of the code page
constexpr char16_t unknown_tag = 0xDD01;     // a unit the code page never decodes to
constexpr char16_t raw_byte_base = 0xF700;   // how cp932::decode keeps a stray byte

inline bool is_tag(char16_t e) { return char16_t(e - tag_base) < 0x800; }

struct fold_tables {
    char16_t first[256];
    char16_t first_unit[256];        // the decoded unit of a single-byte character
    std::vector<char16_t> pairs;     // lead index * 256 + trail byte
    std::vector<char16_t> pair_units;
    std::vector<quint8> pair_written_otherwise;
    std::vector<char16_t> unit_entries = std::vector<char16_t>(0x10000, unknown_tag);
    // The fast path's one table: the pairs' rows, then a cell for each byte
    // that stands alone; routes[first byte] holds where its cell or row
    // begins, and 0xFF << 16 for a lead byte, whose next byte picks the cell.
    std::vector<char16_t> cells;
    quint32 routes[256];
    bool ascii_whole = false;
    bool pairs_whole = false;

    struct span {
        quint32 at;
        quint32 size;
    };
    std::vector<span> expansions;
    std::vector<char16_t> pool;
    struct mark_fold {
        span folded;
        char16_t unit;   // the mark character, decoded
    };
    std::vector<mark_fold> marks;
    // A unit and the mark after it, made one character: (unit << 8 | mark index).
    std::unordered_map<quint32, char16_t> joins;
    size_t units_per_byte = 1;

    char16_t entry_of(char16_t unit, int bytes)
    {
        char16_t& e = unit_entries[unit];
        if (e == unknown_tag) {
            // Most characters (the kanji) neither decompose nor fold: their
            // own unit, without the cost of a normalisation.
            const QChar c(unit);
            if (c.decompositionTag() == QChar::NoDecomposition && c.combiningClass() == 0 &&
                QChar::toCaseFolded(char32_t(unit)) == unit && c.category() == QChar::Letter_Other) {
                units_per_byte = std::max<size_t>(units_per_byte, 2);
                return e = unit;
            }
            const QString f = search_fold(QString(QChar(unit)));
            if (f.size() == 1 && QChar(f.front()).combiningClass() == 0 && !is_tag(f.front().unicode())) {
                e = f.front().unicode();
            } else {
                const span s{quint32(pool.size()), quint32(f.size())};
                for (QChar c : f)
                    pool.push_back(c.unicode());
                if (!f.isEmpty() && f.front().combiningClass() != 0) {
                    e = char16_t(mark_tag + marks.size());
                    marks.push_back({s, unit});
                } else {
                    e = char16_t(expansion_tag + expansions.size());
                    expansions.push_back(s);
                }
                Q_ASSERT(marks.size() < 0x100 && expansions.size() < 0x300);
            }
            // Room for the decomposed form too: a character with marks after
            // it is normalised again as a whole.
            const qsizetype longest =
                std::max(f.size(), QString(QChar(unit)).normalized(QString::NormalizationForm_KD).size());
            units_per_byte = std::max(units_per_byte, size_t((longest + bytes - 1) / bytes) + 1);
        }
        return e;
    }

    fold_tables()
    {
        // Every character as cp932::decode reads it, so that the search sees
        // exactly the text that the program shows.
        int lead_index[256];
        const int leads = read_single_bytes(lead_index);
        read_pairs(lead_index, leads);
        for (int b = 0; b < 256; ++b)
            entry_of(char16_t(raw_byte_base + b), 1);
        build_cells(lead_index);
        check_fast_paths();
        join_voiced_marks();
    }

    // The entries of the bytes that stand alone; a lead byte gets its row's
    // index in lead_index (else -1). Returns the number of lead bytes.
    int read_single_bytes(int (&lead_index)[256])
    {
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            const QString one = cp932::decode(QByteArray(1, char(b)));
            const char16_t u = one.front().unicode();
            first_unit[b] = u;
            lead_index[b] = -1;
            if (u != raw_byte_base + b) {
                first[b] = entry_of(u, 1);
                continue;
            }
            first[b] = raw_tag;
            for (int t = 0; t < 256 && lead_index[b] < 0; ++t) {
                const char two[2] = {char(b), char(t)};
                if (cp932::decode(QByteArray(two, 2)).size() == 1)
                    lead_index[b] = leads++;
            }
            if (lead_index[b] >= 0)
                first[b] = char16_t(lead_tag + lead_index[b]);
        }
        return leads;
    }

    void read_pairs(const int (&lead_index)[256], int leads)
    {
        pairs.assign(size_t(leads) * 256, raw_tag);
        pair_units.assign(pairs.size(), 0);
        pair_written_otherwise.assign(pairs.size(), 0);
        for (int b = 0; b < 256; ++b) {
            if (lead_index[b] < 0)
                continue;
            for (int t = 0; t < 256; ++t) {
                const char two[2] = {char(b), char(t)};
                const QByteArray bytes(two, 2);
                const QString c = cp932::decode(bytes);
                if (c.size() != 1)
                    continue;
                const size_t at = size_t(lead_index[b]) * 256 + size_t(t);
                pair_units[at] = c.front().unicode();
                pairs[at] = entry_of(c.front().unicode(), 2);
                pair_written_otherwise[at] = cp932::encode(c).bytes != bytes;
            }
        }
    }

    void build_cells(const int (&lead_index)[256])
    {
        cells = pairs;
        for (int b = 0; b < 256; ++b) {
            if (lead_index[b] >= 0) {
                routes[b] = quint32(lead_index[b]) * 256 | 0xFFu << 16;
            } else {
                routes[b] = quint32(cells.size());
                cells.push_back(first[b]);
            }
        }
        Q_ASSERT(cells.size() <= 0x10000);
    }

    // Sixteen bytes at a time are taken whole when the code page is the usual
    // one: ASCII folds to small letters, and lead bytes are 81-9F and E0-FC.
    void check_fast_paths()
    {
        ascii_whole = true;
        for (int b = 0; b < 0x80; ++b)
            ascii_whole = ascii_whole && !(routes[b] >> 16) &&
                          cells[routes[b]] == ((b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b);
        pairs_whole = true;
        for (int b = 0x80; b < 0x100; ++b)
            pairs_whole = pairs_whole && bool(routes[b] >> 16) == ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    }

    // Kana and the voiced marks after them: the one character that
    // normalisation makes of the two.
    void join_voiced_marks()
    {
        for (size_t k = 0; k < marks.size(); ++k) {
            if (marks[k].folded.size != 1)
                continue;
            const QChar m(pool[marks[k].folded.at]);
            for (char16_t p = 0x3040; p <= 0x30FF; ++p) {
                const QString joined = search_fold(QString(QChar(p)) + m);
                if (joined.size() == 1)
                    joins.emplace(quint32(p) << 8 | quint32(k), joined.front().unicode());
            }
        }
    }
};

const fold_tables& tables()
{
    static const fold_tables t;
    return t;
}

// How likely a unit is in a memo, lowest for the rarest: the finder compares
// the two rarest units of the keyword first.
int commonness(char16_t u)
{
    if (u == 0x3001 || u == 0x3002 || u == 0x30FC || u == ' ' || u == '\r' || u == '\n')
        return 9;
    if (u >= 0x3040 && u <= 0x309F) {
        static const char16_t frequent[] = u"のにはをたがでてとしいかなるするれ";
        return std::find(std::begin(frequent), std::end(frequent) - 1, u) != std::end(frequent) - 1 ? 8 : 6;
    }
    if (u < 0x80) {
        if (u >= 'a' && u <= 'z')
            return (u == 'e' || u == 't' || u == 'a' || u == 'o' || u == 'i' || u == 'n' || u == 's') ? 5 : 3;
        return (u >= '0' && u <= '9') ? 5 : 7;
    }
    if (u >= 0x30A0 && u <= 0x30FF)
        return 4;
    if (u >= 0x3000 && u <= 0x303F)
        return 7;
    return 2;   // kanji, Greek, Cyrillic and the rest
}

} // namespace

void prepare_fold_tables() { tables(); }

void cp932_folder::reset()
{
    head_out_ = 0;
    head_in_ = no_head;
    marks_ = 0;
}

namespace {

#if defined(__SSE2__)
// Sixteen bytes that begin with ASCII: the run of ASCII at their start, with
// capitals made small. All sixteen are written, the run's are kept.
Q_ALWAYS_INLINE int fold_ascii_run(__m128i v, unsigned high_bytes, char16_t* w)
{
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    const __m128i folded = _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8('a' - 'A')));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(folded, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(folded, zero));
    return high_bytes ? __builtin_ctz(high_bytes) : 16;
}

// Sixteen bytes: the number of two-byte characters in the run at their start,
// their units written, or 0 when there is none or one of them needs the
// careful step.
Q_ALWAYS_INLINE int fold_pair_run(__m128i v, const char16_t* cells, char16_t* w)
{
    // Even bytes that lead: 81-9F are rows 0-30, E0-FC rows 31-59.
    const __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0xFF));
    const __m128i low = _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0x80)),
                                      _mm_cmplt_epi16(lead, _mm_set1_epi16(0xA0)));
    const __m128i high = _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0xDF)),
                                       _mm_cmplt_epi16(lead, _mm_set1_epi16(0xFD)));
    const unsigned leads = unsigned(_mm_movemask_epi8(_mm_or_si128(low, high)));
    const int run = leads == 0xFFFF ? 8 : __builtin_ctz(~leads) / 2;
    if (run == 0)
        return 0;
    const __m128i row = _mm_sub_epi16(_mm_sub_epi16(lead, _mm_set1_epi16(0x81)),
                                      _mm_and_si128(high, _mm_set1_epi16(0x40)));
    const __m128i cell = _mm_or_si128(_mm_slli_epi16(row, 8), _mm_srli_epi16(v, 8));
    alignas(16) quint16 at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), cell);
    unsigned tags = 0;
    for (int k = 0; k < run; ++k) {
        const char16_t e = cells[at[k]];
        tags |= unsigned(is_tag(e));
        w[k] = e;
    }
    return tags ? 0 : run;
}
#endif

// The next sixteen bytes at p: a run of ASCII, or of two-byte characters, at
// their start is folded without a branch per character, and p, w and plain
// (the last character of one unit, which a mark after it would join) move
// past it. False when neither run begins there.
Q_ALWAYS_INLINE bool fold_run(const fold_tables& t, const char16_t* cells, const uchar*& p, char16_t*& w,
                              const uchar*& plain)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high_bytes = unsigned(_mm_movemask_epi8(v));
    if (!(high_bytes & 1) && t.ascii_whole) {
        const int run = fold_ascii_run(v, high_bytes, w);
        w += run;
        plain = p + run - 1;
        p += run;
        return true;
    }
    if (t.pairs_whole) {
        if (const int run = fold_pair_run(v, cells, w)) {
            w += run;
            plain = p + 2 * run - 2;
            p += 2 * run;
            return true;
        }
    }
#else
    Q_UNUSED(t);
    Q_UNUSED(cells);
    Q_UNUSED(p);
    Q_UNUSED(w);
    Q_UNUSED(plain);
#endif
    return false;
}

} // namespace

void cp932_folder::plain_head(const uchar*& plain, const uchar* base, size_t out_end)
{
    if (!plain)
        return;
    head_out_ = out_end - 1;
    head_in_ = size_t(plain - base);
    marks_ = 0;
    plain = nullptr;
}

size_t cp932_folder::feed(const char* bytes, size_t from, size_t n, bool last, unit_buffer& out)
{
    const fold_tables& t = tables();
    // A step reads at most three bytes (a stray byte and the character after
    // it): without the last block, stop where a step could need more.
    const size_t limit = last ? n : (n > 2 ? n - 2 : 0);
    if (from >= limit)
        return from;
    out.reserve_more((limit - from) * t.units_per_byte + 8);
    const uchar* const base = reinterpret_cast<const uchar*>(bytes);
    const uchar* const stop = base + limit;
    // The loop reads the byte after each character's first: the last byte of
    // the file is left to the careful step below.
    const uchar* const loop_stop = last ? base + n - 1 : stop;
    char16_t* const out_base = out.data();
    const char16_t* const cells = t.cells.data();
    const uchar* p = base + from;
    char16_t* w = out_base + out.size();
    const uchar* plain = nullptr;

    for (;;) {
        while (p < loop_stop) {
            if (loop_stop - p >= 16 && fold_run(t, cells, p, w, plain))
                continue;
            // One character. A branch, not arithmetic, picks the step: the
            // processor predicts it and runs ahead, where a computed step
            // would wait for each table lookup in turn.
            const quint32 route = t.routes[*p];
            if (route >> 16) {
                const char16_t e = cells[(route & 0xFFFF) + p[1]];
                if (Q_UNLIKELY(is_tag(e)))
                    break;
                *w++ = e;
                plain = p;
                p += 2;
            } else {
                const char16_t e = cells[route];
                if (Q_UNLIKELY(is_tag(e)))
                    break;
                *w++ = e;
                plain = p;
                p += 1;
            }
        }
        if (p >= stop)
            break;
        plain_head(plain, base, size_t(w - out_base));
        const step s = careful_step(base, size_t(p - base), n, w - out_base, out);
        p = base + s.next;
        w = out_base + s.out_size;
    }
    plain_head(plain, base, size_t(w - out_base));
    out.set_size(size_t(w - out_base));
    return size_t(p - base);
}

cp932_folder::step cp932_folder::careful_step(const uchar* b, size_t at, size_t n, ptrdiff_t used, unit_buffer& out)
{
    const fold_tables& t = tables();
    char16_t* const out_base = out.data();
    char16_t* w = out_base + used;
    const uchar* const p = b + at;
    char16_t e = t.first[*p];
    size_t taken = 1;
    if (e >= lead_tag && e < raw_tag) {
        e = at + 1 < n ? t.pairs[size_t(e - lead_tag) * 256 + p[1]] : raw_tag;
        taken = e == raw_tag ? 1 : 2;
    }
    if (e == raw_tag) {
        // A stray byte is kept as itself, and a character right after it that
        // is written otherwise stays stray too (as cp932.cpp decodes it).
        if (n - at >= 3) {
            const char16_t lead = t.first[p[1]];
            if (lead >= lead_tag && lead < raw_tag) {
                const size_t cell = size_t(lead - lead_tag) * 256 + p[2];
                if (t.pairs[cell] != raw_tag && t.pair_written_otherwise[cell]) {
                    *w++ = char16_t(raw_byte_base + p[0]);
                    *w++ = char16_t(raw_byte_base + p[1]);
                    taken = 3;
                }
            }
        }
        head_out_ = size_t(w - out_base);
        head_in_ = (at + taken - 1) | raw_head;
        marks_ = 0;
        *w++ = char16_t(raw_byte_base + p[taken - 1]);
    } else if (e >= mark_tag && e < lead_tag) {
        mark(reinterpret_cast<const char*>(b), e, out, w);
    } else {
        head_out_ = size_t(w - out_base);
        head_in_ = at;
        marks_ = 0;
        if (is_tag(e)) {
            const fold_tables::span s = t.expansions[e - expansion_tag];
            std::memcpy(w, t.pool.data() + s.at, s.size * sizeof(char16_t));
            w += s.size;
        } else {
            *w++ = e;
        }
    }
    return {at + taken, w - out_base};
}

void cp932_folder::mark(const char* bytes, char16_t entry, unit_buffer& out, char16_t*& w)
{
    const fold_tables& t = tables();
    const fold_tables::mark_fold& m = t.marks[entry - mark_tag];
    char16_t* const head_w = out.data() + head_out_;
    ++marks_;
    // The common case: one mark after a character of one unit, joined to it
    // when normalisation would.
    if (marks_ == 1 && head_in_ != no_head && w - head_w == 1 && m.folded.size == 1) {
        first_mark_ = m.unit;
        const auto j = t.joins.find(quint32(*head_w) << 8 | quint32(entry - mark_tag));
        if (j != t.joins.end())
            *head_w = j->second;
        else
            *w++ = t.pool[m.folded.at];
        return;
    }
    // Anything rarer (two marks, a mark after several units or at the start)
    // is normalised as a whole, from the head's own character on.
    if (marks_ == 1 || (marks_ == 2 && first_mark_)) {
        segment_.resize(0);
        if (head_in_ != no_head) {
            const size_t at = head_in_ & ~raw_head;
            const uchar* h = reinterpret_cast<const uchar*>(bytes) + at;
            char16_t unit = t.first_unit[*h];
            if (head_in_ & raw_head) {
                unit = char16_t(raw_byte_base + *h);
            } else {
                const char16_t e = t.first[*h];
                if (e >= lead_tag && e < raw_tag)
                    unit = t.pair_units[size_t(e - lead_tag) * 256 + h[1]];
            }
            segment_ += QChar(unit);
        }
        if (marks_ == 2)
            segment_ += QChar(first_mark_);
    }
    first_mark_ = 0;
    segment_ += QChar(m.unit);
    const QString f = search_fold(segment_);
    w = head_w;
    std::memcpy(w, f.constData(), size_t(f.size()) * sizeof(char16_t));
    w += f.size();
}

namespace {

// Every character of the code page (and every byte as a stray byte) with what
// it folds to, indexed by the units: which forms a unit of a keyword can take.
struct source_index {
    struct source {
        unsigned char bytes[2];
        unsigned char size;
        unsigned char folded_size;
        quint32 folded_at;   // in units
        float frequency;     // a guess at how often it occurs in a memo
    };
    std::vector<source> chars;
    std::vector<char16_t> units;
    // (unit, character) for each unit of each fold, then sorted: the
    // characters whose fold holds a unit, begins with it, ends with it.
    using by_unit = std::vector<std::pair<char16_t, int>>;
    by_unit holding, starting, ending;
    std::vector<int> mark_chars;   // folds that begin with a combining mark
    // Units that a mark joins into being (a kana with its voiced mark): any
    // mark is one of their forms.
    std::vector<bool> joined = std::vector<bool>(0x10000, false);
    // Units that a mark makes or changes: the joined ones and the marks. A
    // pair of units is looked for only when neither is one. (A kana inside a
    // decomposed voiced kana never comes out alone: normalisation joins it
    // again, whatever marks follow.)
    std::vector<bool> not_plain = std::vector<bool>(0x10000, false);

    static float guess_frequency(const unsigned char* b, int size, char16_t first)
    {
        if (size == 1) {
            if (b[0] < 0x40)
                return 0.02f;
            // ASCII letters and half-width kana are also second bytes.
            return 0.015f;
        }
        if (first >= 0x3040 && first <= 0x309F)
            return commonness(first) >= 8 ? 0.03f : 0.01f;
        if (first >= 0x30A0 && first <= 0x30FF)
            return 0.005f;
        if (first >= 0x4E00 && first <= 0x9FFF)
            return 0.001f;
        return 0.003f;
    }

    void add(const unsigned char* b, int size, const char16_t* folded, size_t n)
    {
        const int at = int(chars.size());
        source c{{b[0], size > 1 ? b[1] : (unsigned char)0}, (unsigned char)size, (unsigned char)n,
                 quint32(units.size()), guess_frequency(b, size, n ? folded[0] : 0)};
        chars.push_back(c);
        units.insert(units.end(), folded, folded + n);
        for (size_t i = 0; i < n; ++i)
            holding.emplace_back(folded[i], at);
        if (n == 0)
            return;
        starting.emplace_back(folded[0], at);
        ending.emplace_back(folded[n - 1], at);
        if (QChar::combiningClass(folded[0]) != 0) {
            mark_chars.push_back(at);
            for (size_t i = 0; i < n; ++i)
                not_plain[folded[i]] = true;
        }
    }

    const char16_t* folded(const source& c) const { return units.data() + c.folded_at; }

    // The characters listed for a unit.
    std::pair<by_unit::const_iterator, by_unit::const_iterator> of(const by_unit& list, char16_t u) const
    {
        return std::equal_range(list.begin(), list.end(), std::make_pair(u, 0),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    source_index()
    {
        const fold_tables& t = tables();
        auto add_entry = [&](const unsigned char* b, int size, char16_t e) {
            if (!is_tag(e)) {
                add(b, size, &e, 1);
                return;
            }
            const fold_tables::span s = e < mark_tag ? t.expansions[e - expansion_tag] : t.marks[e - mark_tag].folded;
            add(b, size, t.pool.data() + s.at, s.size);
        };
        for (int b = 0; b < 256; ++b) {
            const unsigned char one[1] = {(unsigned char)b};
            if (t.first[b] != raw_tag && !(t.first[b] >= lead_tag && t.first[b] < raw_tag))
                add_entry(one, 1, t.first[b]);
            add_entry(one, 1, t.unit_entries[char16_t(raw_byte_base + b)]);
            const quint32 route = t.routes[b];
            if (!(route >> 16))
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                const size_t cell = (route & 0xFFFF) + size_t(trail);
                if (t.cells[cell] == raw_tag)
                    continue;
                const unsigned char two[2] = {(unsigned char)b, (unsigned char)trail};
                add_entry(two, 2, t.cells[cell]);
            }
        }
        for (by_unit* list : {&holding, &starting, &ending}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        for (const auto& j : t.joins)
            joined[j.second] = not_plain[j.second] = true;
    }
};

const source_index& sources()
{
    static const source_index index;
    return index;
}

// The forms of one unit, or of two units side by side, with how often they
// may be met in all.
struct choice {
    std::vector<QByteArray> forms;
    double frequency = 0;
};

QByteArray bytes_of(const source_index& x, int c)
{
    return QByteArray(reinterpret_cast<const char*>(x.chars[size_t(c)].bytes), x.chars[size_t(c)].size);
}

void take(const source_index& x, choice& c, int i)
{
    c.forms.push_back(bytes_of(x, i));
    c.frequency += double(x.chars[size_t(i)].frequency);
}

choice unit_forms(const source_index& x, char16_t u)
{
    choice c;
    const auto h = x.of(x.holding, u);
    for (auto it = h.first; it != h.second; ++it)
        take(x, c, it->second);
    // A unit that a mark may make: any mark can be where it comes from.
    if (x.joined[u])
        for (int i : x.mark_chars)
            take(x, c, i);
    return c;
}

choice pair_forms(const source_index& x, char16_t a, char16_t b)
{
    choice c;
    const char16_t both[2] = {a, b};
    const auto h = x.of(x.holding, a);
    for (auto it = h.first; it != h.second; ++it) {
        const source_index::source& s = x.chars[size_t(it->second)];
        const char16_t* f = x.folded(s);
        if (std::search(f, f + s.folded_size, both, both + 2) != f + s.folded_size)
            take(x, c, it->second);
    }
    const auto e = x.of(x.ending, a);
    const auto s = x.of(x.starting, b);
    if ((e.second - e.first) * (s.second - s.first) > 64)
        return choice{{}, 1e9};
    for (auto i = e.first; i != e.second; ++i)
        for (auto j = s.first; j != s.second; ++j) {
            c.forms.push_back(bytes_of(x, i->second) + bytes_of(x, j->second));
            c.frequency += double(x.chars[size_t(i->second)].frequency) * x.chars[size_t(j->second)].frequency;
        }
    return c;
}

// The forms of each unit of the keyword and of each plain pair, rarest
// first. False when no character folds to some unit: no text can hold the
// keyword.
bool keyword_choices(const QString& folded, std::vector<choice>& choices)
{
    const source_index& x = sources();
    const char16_t* k = reinterpret_cast<const char16_t*>(folded.utf16());
    const qsizetype m = folded.size();
    for (qsizetype i = 0; i < m; ++i) {
        choice c = unit_forms(x, k[i]);
        if (c.forms.empty())
            return false;
        choices.push_back(std::move(c));
        if (i + 1 < m && !x.not_plain[k[i]] && !x.not_plain[k[i + 1]]) {
            choice p = pair_forms(x, k[i], k[i + 1]);
            if (!p.forms.empty())
                choices.push_back(std::move(p));
        }
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const choice& a, const choice& b) { return a.frequency < b.frequency; });
    return true;
}

} // namespace

byte_filter::byte_filter(const QString& folded)
{
    std::vector<choice> choices;
    if (!keyword_choices(folded, choices)) {
        rejects_all_ = true;
        return;
    }
    for (choice& c : choices) {
        // Forms met in most texts, or too many to look for, cost more than
        // they save.
        if (c.frequency > 0.05 || options_.size() == 6)
            break;
        if (c.forms.size() > 24)
            continue;
        option o = make_option(c.forms);
        // Each anchor costs three operations for sixteen bytes.
        if (o.anchors.size() + o.single_anchors.size() > 12)
            continue;
        longest_ = std::max(longest_, o.longest);
        options_.push_back(std::move(o));
    }
}

byte_filter::option byte_filter::make_option(std::vector<QByteArray>& forms)
{
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    option o;
    for (const QByteArray& f : forms) {
        // A form that holds a shorter one adds nothing.
        if (std::any_of(forms.begin(), forms.end(),
                        [&](const QByteArray& g) { return g.size() < f.size() && f.contains(g); }))
            continue;
        pattern p{};
        p.size = (unsigned char)f.size();
        std::memcpy(p.bytes, f.constData(), size_t(f.size()));
        o.patterns.push_back(p);
        o.longest = std::max(o.longest, size_t(f.size()));
        if (p.size == 1) {
            o.single_anchors.push_back(p.bytes[0]);
        } else {
            const unsigned short a = (unsigned short)(p.bytes[0] | p.bytes[1] << 8);
            if (std::find(o.anchors.begin(), o.anchors.end(), a) == o.anchors.end())
                o.anchors.push_back(a);
            o.longer_than_anchor = o.longer_than_anchor || p.size > 2;
        }
    }
    return o;
}

void byte_filter::start(sifting& s) const
{
    s.found = 0;
    if (s.order.size() != options_.size()) {
        s.order.resize(options_.size());
        for (size_t i = 0; i < s.order.size(); ++i)
            s.order[i] = (unsigned char)i;
    }
}

bool byte_filter::occurs(const option& o, const unsigned char* b, size_t n)
{
    auto form_at = [&](size_t i) {
        for (const pattern& p : o.patterns)
            if (i + p.size <= n && std::memcmp(b + i, p.bytes, p.size) == 0)
                return true;
        return false;
    };
    size_t i = 0;
#if defined(__SSE2__)
    constexpr size_t most_anchors = 40;
    if (n >= 17 && o.anchors.size() + o.single_anchors.size() <= most_anchors) {
        __m128i first[most_anchors], second[most_anchors], single[most_anchors];
        const size_t pairs = o.anchors.size();
        const size_t singles = o.single_anchors.size();
        for (size_t k = 0; k < pairs; ++k) {
            first[k] = _mm_set1_epi8(char(o.anchors[k] & 0xFF));
            second[k] = _mm_set1_epi8(char(o.anchors[k] >> 8));
        }
        for (size_t k = 0; k < singles; ++k)
            single[k] = _mm_set1_epi8(char(o.single_anchors[k]));
        for (; i + 17 <= n; i += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1));
            __m128i any = _mm_setzero_si128();
            for (size_t k = 0; k < singles; ++k)
                any = _mm_or_si128(any, _mm_cmpeq_epi8(v0, single[k]));
            for (size_t k = 0; k < pairs; ++k)
                any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(v0, first[k]), _mm_cmpeq_epi8(v1, second[k])));
            unsigned mask = unsigned(_mm_movemask_epi8(any));
            if (mask && !o.longer_than_anchor)
                return true;
            for (; mask; mask &= mask - 1)
                if (form_at(i + size_t(__builtin_ctz(mask))))
                    return true;
        }
    }
#endif
    for (; i < n; ++i)
        if (form_at(i))
            return true;
    return false;
}

bool byte_filter::sift(const char* bytes, size_t n, bool last, sifting& s) const
{
    if (rejects_all_)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    bool all = true;
    for (size_t k = 0; k < s.order.size(); ++k) {
        const unsigned char o = s.order[k];
        if (s.found & (1u << o))
            continue;
        if (occurs(options_[o], b, n)) {
            s.found |= 1u << o;
            continue;
        }
        all = false;
        if (last) {
            // This option turned the text away: try it first next time.
            std::rotate(s.order.begin(), s.order.begin() + qsizetype(k), s.order.begin() + qsizetype(k) + 1);
            return false;
        }
    }
    return all;
}

bool byte_filter::may_hold(const char* bytes, size_t n) const
{
    sifting s;
    start(s);
    return sift(bytes, n, true, s);
}

unit_finder::unit_finder(const QString& folded) : keyword_(folded)
{
    const size_t m = size();
    if (m == 0)
        return;
    const char16_t* k = reinterpret_cast<const char16_t*>(keyword_.utf16());
    for (size_t i = 1; i < m; ++i)
        if (commonness(k[i]) < commonness(k[rare1_]))
            rare1_ = i;
    rare2_ = rare1_;
    int best = 100;
    for (size_t i = 0; i < m; ++i) {
        if (i == rare1_)
            continue;
        // A second unit unlike the first rules out more positions.
        const int c = commonness(k[i]) * 2 + (k[i] == k[rare1_] ? 1 : 0);
        if (c < best) {
            best = c;
            rare2_ = i;
        }
    }
}

bool unit_finder::find(const char16_t* t, size_t n) const
{
    const size_t m = size();
    if (m == 0)
        return true;
    if (n < m)
        return false;
    const char16_t* k = reinterpret_cast<const char16_t*>(keyword_.utf16());
    const size_t last_start = n - m;
    const char16_t u1 = k[rare1_];
    const char16_t u2 = k[rare2_];
    size_t s = 0;
#if defined(__SSE2__)
    const size_t reach = std::max(rare1_, rare2_) + 8;
    if (n >= reach) {
        const __m128i a = _mm_set1_epi16(short(u1));
        const __m128i b = _mm_set1_epi16(short(u2));
        const size_t simd_last = n - reach;
        for (; s <= simd_last; s += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + s + rare1_));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + s + rare2_));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(x, a), _mm_cmpeq_epi16(y, b))));
            while (mask) {
                const size_t start = s + size_t(__builtin_ctz(mask)) / 2;
                if (start <= last_start && std::memcmp(t + start, k, m * sizeof(char16_t)) == 0)
                    return true;
                mask &= mask - 1;
                mask &= mask - 1;
            }
        }
    }
#endif
    for (; s <= last_start; ++s)
        if (t[s + rare1_] == u1 && t[s + rare2_] == u2 && std::memcmp(t + s, k, m * sizeof(char16_t)) == 0)
            return true;
    return false;
}

QString fold_cp932(const QByteArray& bytes)
{
    cp932_folder folder;
    unit_buffer out;
    folder.reset();
    folder.feed(bytes.constData(), 0, size_t(bytes.size()), true, out);
    return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(out.size()));
}

bool folded_text_contains(const unit_finder& finder, const QString& folded_keyword, const QString& text,
                          unit_buffer& scratch)
{
    if (finder.empty())
        return true;
    const fold_tables& t = tables();
    const size_t n = size_t(text.size());
    scratch.set_size(0);
    scratch.reserve_more(n * t.units_per_byte * 2 + 8);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* w = scratch.data();
    for (size_t i = 0; i < n; ++i) {
        const char16_t e = t.unit_entries[p[i]];
        if (!is_tag(e)) {
            *w++ = e;
        } else if (e < mark_tag) {
            const fold_tables::span s = t.expansions[e - expansion_tag];
            std::memcpy(w, t.pool.data() + s.at, s.size * sizeof(char16_t));
            w += s.size;
        } else {
            // A voiced mark or a character the code page does not hold: rare
            // in a title, so the whole normalisation.
            return search_fold(text).contains(folded_keyword);
        }
    }
    return finder.find(scratch.data(), size_t(w - scratch.data()));
}

} // namespace store
