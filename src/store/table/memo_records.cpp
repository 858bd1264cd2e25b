/*
 * Stores memo records as versions whose fields are byte ranges into a base: either index-file
 * bytes held through keep and add_read, or a block that add makes from a memo_rec. Versions live
 * in fixed chunks addressed by id, and id 0 is an empty record. Field bytes are cp932 and are
 * decoded on demand.
 */
#include "store/table/memo_records.h"

#include "store/files/cp932.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace store {
bool same_text(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return true;
    // When written_one_way holds for both sides, unequal bytes are taken as unequal text without
    // decoding; only otherwise are both decoded and compared.
    if (cp932::written_one_way(a.data(), a.size()) && cp932::written_one_way(b.data(), b.size()))
        return false;
    return cp932::decode(a) == cp932::decode(b);
}

int compare_text(QByteArrayView a, QByteArrayView b)
{
    // Up to the first difference, as long as every byte so far is ASCII, the
    // bytes order as the characters do.
    const qsizetype n = std::min(a.size(), b.size());
    const uchar* x = reinterpret_cast<const uchar*>(a.data());
    const uchar* y = reinterpret_cast<const uchar*>(b.data());
    qsizetype i = 0;
    // Eight bytes at a time while both words match and no byte has its top bit set; the byte loop
    // then finds the exact first difference or non-ASCII byte.
    for (; i + 8 <= n; i += 8) {
        quint64 p, q;
        std::memcpy(&p, x + i, 8);
        std::memcpy(&q, y + i, 8);
        if (p != q || (p & 0x8080808080808080ull) != 0)
            break;
    }
    while (i < n && x[i] == y[i] && x[i] < 0x80)
        ++i;
    // One is an ASCII prefix of the other: "ab" sorts before "abc".
    if (i == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    if (x[i] < 0x80 && y[i] < 0x80)
        return x[i] < y[i] ? -1 : 1;
    // A non-ASCII byte at or before the difference means byte order may not match character order,
    // so both texts are decoded and compared whole.
    return QString::compare(cp932::decode(a), cp932::decode(b));
}

double numeric_value(QByteArrayView b)
{
    // When stored_whole_number returns a negative value, the decoded text is parsed instead.
    const double stored = stored_whole_number(b);
    return stored >= 0 ? stored : ::numeric_value(cp932::decode(b));
}

memo_versions::memo_versions() { make() = version{"", {}, {}}; }

memo_versions::version& memo_versions::make()
{
    // A chunk is added only when every earlier chunk is full; chunks never move, so earlier
    // versions keep their addresses.
    if ((count_ >> chunk_bits) == chunks_.size()) {
        constexpr size_t n = size_t(1) << chunk_bits;
        chunks_.push_back(std::unique_ptr<version[]>(new version[n]));
        // Its pages made in one call: a fault for each costs more than filling them.
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto at = reinterpret_cast<std::uintptr_t>(chunks_.back().get());
        // Only whole pages inside the array are advised: with 4096-byte pages, an array at 5000 of
        // 10000 bytes gives the range 8192 to 12288.
        const auto begin = (at + page - 1) & ~(page - 1);
        const auto end = (at + n * sizeof(version)) & ~(page - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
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
    // A numeric memo number is held as its double's raw bytes; given_number in its size marks
    // this, so bytes() returns an empty view and memo_no() reads the double.
    if (m.memo_no.is_number)
        v.size[int(index_field::memo_no)] |= given_number;
    made_.push_back(std::move(block));
    make() = v;
    return count_ - 1;
}

// Read versions point into these bytes, so the bytes are held as long as the versions are.
void memo_versions::keep(std::shared_ptr<const char> bytes) { kept_.push_back(std::move(bytes)); }

memo_versions::id memo_versions::add_read(const char* base, const std::uint32_t (&at)[index_fields],
                                          const std::uint32_t (&size)[index_fields])
{
    version& v = make();
    v.base = base;
    std::memcpy(v.at, at, sizeof v.at);
    std::memcpy(v.size, size, sizeof v.size);
    return count_ - 1;
}

bool memo_versions::newer(id a, id b) const
{
    const version& x = at(a);
    const version& y = at(b);
    auto field = [](const version& r, index_field f) {
        return QByteArrayView(r.base + r.at[int(f)], qsizetype(r.size[int(f)]));
    };
    // Later date first; on an equal date, later created first, both compared by compare_text.
    const int d = compare_text(field(x, index_field::date), field(y, index_field::date));
    if (d != 0)
        return d > 0;
    return compare_text(field(x, index_field::created), field(y, index_field::created)) > 0;
}

bool memo_versions::number_given(id v) const { return at(v).size[int(index_field::memo_no)] & given_number; }

QByteArrayView memo_versions::bytes(id v, index_field f) const
{
    const version& r = at(v);
    const int k = int(f);
    if (r.size[k] & given_number)
        return {};
    return QByteArrayView(r.base + r.at[k], qsizetype(r.size[k]));
}

vvalue memo_versions::memo_no(id v) const
{
    if (!number_given(v))
        return vvalue::from_text(cp932::decode(bytes(v, index_field::memo_no)));
    const version& r = at(v);
    double n = 0;
    // Copied out, since the double may not be aligned in the block.
    std::memcpy(&n, r.base + r.at[int(index_field::memo_no)], sizeof n);
    return vvalue::from_number(n);
}

QString memo_versions::text(id v, index_field f) const
{
    if (f == index_field::memo_no)
        return memo_no(v).joined();
    return cp932::decode(bytes(v, f));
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
    // A record read from lines that end in CR LF (the only two-byte line end)
    // is copied as it lies in the file.
    const version& r = at(v);
    bool as_read = !number_given(v);
    // Each field must start two bytes after the end of the one before: a first field at 0 of size
    // 10, and the next at 12.
    for (int k = 0; as_read && k + 1 < index_fields; ++k)
        as_read = r.at[k + 1] == r.at[k] + r.size[k] + 2;
    if (as_read) {
        const int last = index_fields - 1;
        // One append covers the first field's start to the last field's end, with the inner line
        // ends included.
        out.append(r.base + r.at[0], qsizetype(r.at[last] + r.size[last] - r.at[0]));
        out.append("\r\n", 2);
        return;
    }
    for (int k = 0; k < index_fields; ++k) {
        const auto f = index_field(k);
        if (f == index_field::memo_no && number_given(v))
            out += memo_no(v).file_form().toLatin1();
        else
            out += bytes(v, f);
        out += "\r\n";
    }
}

QByteArray memo_versions::index_lines(const id* versions, size_t n) const
{
    QByteArray out;
    out.reserve(qsizetype(n) * 128);   // most records are shorter
    for (size_t i = 0; i < n; ++i)
        append_lines(versions[i], out);
    return out;
}

// Every position starts on id 0, the empty version that the constructor makes.
memo_records::memo_records(size_t positions) : v_(std::make_shared<memo_versions>()), ids_(positions, 0) {}

} // namespace store
