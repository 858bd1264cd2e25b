#pragma once
// The tables of the search's fold over code page 932: for each byte or pair
// of bytes, what it folds to. Shared by the folder of texts and the byte
// filter; nothing outside the search uses them.

#include "store/files/cp932.h"
#include "store/search/text_fold.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace store::fold {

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

const fold_tables& tables();
// How likely a unit is in a memo, lowest for the rarest: the finder compares
// the two rarest units of the keyword first.
int commonness(char16_t u);

} // namespace store::fold
