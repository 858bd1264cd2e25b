#include "store/search/byte_filter.h"

#include "store/search/fold_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

using namespace fold;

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

} // namespace store
