#include "store/search/search_fold.h"

#include "store/search/fold_tables.h"
#include "store/search/unit_finder.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

using namespace fold;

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
