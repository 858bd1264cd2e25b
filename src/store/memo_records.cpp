/*
 * Stores memo index records as code-page bytes addressed by small ids, and compares or parses such
 * bytes, decoding only when it must. memo_versions appends versions into chunks that never move,
 * so ids and references stay valid as it grows. Each version is a base pointer with per-field
 * offsets and sizes, into a block it owns (add) or into read bytes held alive by keep (add_read).
 * Readers decode text only when asked, and append_lines writes a version back as CRLF lines.
 */
#include "memo_records.h"

#include "cp932.h"

#include <cstring>

namespace store {
namespace {

QString decoded(QByteArrayView b)
{
    if (b.isEmpty())
        return {};
    QString s(b.size(), Qt::Uninitialized);
    // One UTF-16 unit is allocated per input byte; decode_to returns the count it wrote and the
    // string is cut to that.
    s.truncate(cp932::decode_to(b.data(), b.size(), reinterpret_cast<char16_t*>(s.data())));
    return s;
}

bool ascii(QByteArrayView b)
{
    for (const char c : b)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Bytes that may belong to a character the code page also writes another
// way (NEC row 13, the IBM extensions in both their places, the user area).
bool may_be_written_twice(QByteArrayView b)
{
    for (const char c : b)
        if (uchar(c) == 0x87 || uchar(c) >= 0xED)
            return true;
    return false;
}

bool same_bytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

} // namespace

bool same_text(QByteArrayView a, QByteArrayView b)
{
    if (same_bytes(a, b))
        return true;
    // With no byte that could start a doubly written character, different bytes can only mean
    // different text, so decoding is skipped.
    if (!may_be_written_twice(a) && !may_be_written_twice(b))
        return false;
    return decoded(a) == decoded(b);
}

int compare_text(QByteArrayView a, QByteArrayView b)
{
    // ASCII orders as bytes: memcmp decides over the shorter length and a tie puts the shorter
    // first, so "ab" against "abc" gives 0 over two bytes, then -1.
    if (ascii(a) && ascii(b)) {
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        if (c != 0 || a.size() == b.size())
            return c;
        return a.size() < b.size() ? -1 : 1;
    }
    return QString::compare(decoded(a), decoded(b));
}

double numeric_value(QByteArrayView b)
{
    // The stored form " 12 " without a string of its own.
    qint64 whole = 0;
    int digits = 0;
    // Leading blanks are skipped and a blank after the digits ends the scan, so " 12 " gives 12.
    // Any other character, a sixteenth digit or no digit at all falls back to the general parser
    // on the decoded text; the 15-digit cap keeps the whole number exact in a double.
    for (const char c : b) {
        if (c == ' ' || c == '\t') {
            if (digits > 0)
                break;
        } else if (c >= '0' && c <= '9' && digits < 15) {
            whole = whole * 10 + (c - '0');
            ++digits;
        } else {
            digits = -1;
            break;
        }
    }
    return digits > 0 ? double(whole) : ::numeric_value(decoded(b));
}

// Id 0 is an empty version over a literal "", so a slot still holding id 0 reads as empty fields.
memo_versions::memo_versions() { make() = version{"", {}, {}}; }

memo_versions::version& memo_versions::make()
{
    // A new chunk is added only when every slot is used; chunks are never moved, so references
    // returned earlier stay valid.
    if ((count_ >> chunk_bits) == chunks_.size())
        chunks_.push_back(std::make_unique<version[]>(size_t(1) << chunk_bits));
    ++count_;
    return chunks_[(count_ - 1) >> chunk_bits][(count_ - 1) & ((1u << chunk_bits) - 1)];
}

memo_versions::id memo_versions::add(const memo_rec& m)
{
    const double number = m.memo_no.number;
    QByteArray fields[index_fields];
    const QString* texts[index_fields] = {&m.date, &m.bunrui1, &m.bunrui2, &m.title, &m.memo_no.text, &m.created,
                                          &m.updated};
    qsizetype total = 0;
    for (int k = 0; k < index_fields; ++k) {
        // A numeric memo number is stored as its double's raw bytes, not as text; the given_number
        // flag set below marks this.
        if (k == int(index_field::memo_no) && m.memo_no.is_number)
            fields[k] = QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
        else
            fields[k] = cp932::encode(*texts[k]).bytes;
        total += fields[k].size();
    }
    auto block = std::make_unique<char[]>(size_t(total) + 1);
    version v{block.get(), {}, {}};
    std::uint32_t at = 0;
    for (int k = 0; k < index_fields; ++k) {
        if (!fields[k].isEmpty())
            std::memcpy(block.get() + at, fields[k].constData(), size_t(fields[k].size()));
        v.at[k] = at;
        v.size[k] = std::uint32_t(fields[k].size());
        at += v.size[k];
    }
    if (m.memo_no.is_number)
        v.size[int(index_field::memo_no)] |= given_number;
    made_.push_back(std::move(block));
    make() = v;
    return count_ - 1;
}

void memo_versions::keep(std::shared_ptr<const char> bytes) { kept_.push_back(std::move(bytes)); }

memo_versions::id memo_versions::add_read(const char* base, const std::uint32_t (&at)[index_fields],
                                          const std::uint32_t (&size)[index_fields])
{
    // Offsets are relative to base, which must outlive the version, for example through keep.
    version& v = make();
    v.base = base;
    std::memcpy(v.at, at, sizeof v.at);
    std::memcpy(v.size, size, sizeof v.size);
    return count_ - 1;
}

bool memo_versions::number_given(id v) const { return at(v).size[int(index_field::memo_no)] & given_number; }

QByteArrayView memo_versions::bytes(id v, index_field f) const
{
    const version& r = at(v);
    const int k = int(f);
    // A flagged field holds a raw double, not text, so its view is empty.
    if (r.size[k] & given_number)
        return {};
    return QByteArrayView(r.base + r.at[k], qsizetype(r.size[k]));
}

vvalue memo_versions::memo_no(id v) const
{
    if (!number_given(v))
        return vvalue::from_text(decoded(bytes(v, index_field::memo_no)));
    const version& r = at(v);
    double n = 0;
    std::memcpy(&n, r.base + r.at[int(index_field::memo_no)], sizeof n);
    return vvalue::from_number(n);
}

QString memo_versions::text(id v, index_field f) const
{
    if (f == index_field::memo_no)
        return memo_no(v).joined();
    return decoded(bytes(v, f));
}

memo_rec memo_versions::record(id v) const
{
    memo_rec m;
    m.date = text(v, index_field::date);
    m.bunrui1 = text(v, index_field::bunrui1);
    m.bunrui2 = text(v, index_field::bunrui2);
    m.title = text(v, index_field::title);
    m.memo_no = memo_no(v);
    m.created = text(v, index_field::created);
    m.updated = text(v, index_field::updated);
    return m;
}

void memo_versions::append_lines(id v, QByteArray& out) const
{
    for (int k = 0; k < index_fields; ++k) {
        const auto f = index_field(k);
        // A numeric number is written in its file form; every other field goes out as its stored
        // bytes, each line ending in CRLF.
        if (f == index_field::memo_no && number_given(v))
            out += memo_no(v).file_form().toLatin1();
        else
            out += bytes(v, f);
        out += "\r\n";
    }
}

// Every position starts at id 0, the empty version.
memo_records::memo_records(size_t positions) : v_(std::make_shared<memo_versions>()), ids_(positions, 0) {}

} // namespace store
