#include "store/files/cp932.h"

#include <algorithm>

#include <cerrno>
#include <iconv.h>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace cp932 {
namespace {

constexpr char16_t raw_byte_base = 0xF700;

// A converter holds a shift state, so each thread that converts has its own
// pair, closed when the thread ends.
struct converter_pair {
    iconv_t to = iconv_open("CP932", "UTF-16LE");
    iconv_t from = iconv_open("UTF-16LE", "CP932");
    ~converter_pair()
    {
        iconv_close(to);
        iconv_close(from);
    }
};

converter_pair& converters()
{
    static thread_local converter_pair pair;
    return pair;
}

iconv_t converter(bool to_cp932)
{
    iconv_t cd = to_cp932 ? converters().to : converters().from;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

} // namespace

encoded encode(const QString& text)
{
    encoded out;
    if (text.isEmpty())
        return out;
    iconv_t cd = converter(true);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    out.bytes.resize(n * 2 + 16);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(units));
    size_t in_left = size_t(n) * 2;
    char* dst = out.bytes.data();
    size_t dst_left = size_t(out.bytes.size());
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &dst, &dst_left) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.bytes.data();
            out.bytes.resize(out.bytes.size() * 2);
            dst = out.bytes.data() + used;
            dst_left = size_t(out.bytes.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: the character at `in` has no code page 932 form.
        const qsizetype pos = (reinterpret_cast<const char16_t*>(in) - units);
        const char16_t u = units[pos];
        qsizetype len = 1;
        if (QChar::isHighSurrogate(u) && pos + 1 < n && QChar::isLowSurrogate(units[pos + 1]))
            len = 2;
        if (dst_left < 1) {
            const qsizetype used = dst - out.bytes.data();
            out.bytes.resize(out.bytes.size() * 2);
            dst = out.bytes.data() + used;
            dst_left = size_t(out.bytes.size() - used);
        }
        if (u >= raw_byte_base && u <= raw_byte_base + 0xFF) {
            *dst++ = char(u - raw_byte_base);
        } else {
            const QString ch = text.mid(pos, len);
            if (!out.unmappable.contains(ch))
                out.unmappable += ch;
            *dst++ = '?';
        }
        --dst_left;
        in += len * 2;
        in_left -= size_t(len) * 2;
        converter(true);   // reset the shift state after an error
    }
    out.bytes.truncate(dst - out.bytes.data());
    return out;
}

namespace {

// One converter call per character costs more than the rest of a search or an
// index read together, so decoding goes through tables learnt from the
// converter: what each byte is on its own, and what each lead byte makes with
// each trail byte. Code page 932 has no state, so this is the converter's
// result exactly.
struct decode_tables {
    enum kind : quint8 { single, lead, raw };
    kind kinds[256];
    char16_t singles[256];
    std::vector<char16_t> pairs;   // 256 per lead byte; 0 when the pair is invalid
    int lead_index[256];
    // The character has no other form (written_one_way).
    bool single_one_way[256];
    std::vector<bool> pair_one_way;
    bool ascii_plain = true;       // bytes below 0x80 are the same units

    // Decodes one short sequence; the units made and whether the converter
    // stopped for want of more bytes.
    static int convert(const char* bytes, size_t n, char16_t* out, bool& incomplete)
    {
        iconv_t cd = converter(false);
        char* in = const_cast<char*>(bytes);
        char* dst = reinterpret_cast<char*>(out);
        size_t dst_left = 4 * sizeof(char16_t);
        const size_t r = iconv(cd, &in, &n, &dst, &dst_left);
        incomplete = r == size_t(-1) && errno == EINVAL;
        if (r == size_t(-1) || n != 0)
            return 0;
        return int((4 * sizeof(char16_t) - dst_left) / sizeof(char16_t));
    }

    decode_tables()
    {
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            char16_t u[4];
            bool incomplete = false;
            if (convert(&c, 1, u, incomplete) == 1) {
                kinds[b] = single;
                singles[b] = u[0];
            } else if (incomplete) {
                kinds[b] = lead;
                lead_index[b] = leads++;
            } else {
                kinds[b] = raw;
            }
            if (b < 0x80 && (kinds[b] != single || singles[b] != char16_t(b)))
                ascii_plain = false;
        }
        pairs.assign(size_t(leads) * 256, 0);
        for (int b = 0; b < 256; ++b) {
            if (kinds[b] != lead)
                continue;
            for (int t = 0; t < 256; ++t) {
                const char two[2] = {char(b), char(t)};
                char16_t u[4];
                bool incomplete = false;
                if (convert(two, 2, u, incomplete) == 1 && u[0] != 0)
                    pairs[size_t(lead_index[b]) * 256 + size_t(t)] = u[0];
            }
        }
        std::vector<quint8> forms(0x10000, 0);
        for (int b = 0; b < 256; ++b)
            if (kinds[b] == single)
                ++forms[singles[b]];
        for (const char16_t u : pairs)
            if (u != 0)
                ++forms[u];
        for (int b = 0; b < 256; ++b)
            single_one_way[b] = kinds[b] == single && forms[singles[b]] == 1;
        pair_one_way.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            pair_one_way[i] = pairs[i] != 0 && forms[pairs[i]] == 1;
    }
};

const decode_tables& tables()
{
    static const decode_tables t;
    return t;
}

// True when the two bytes at p are a valid character that the encoder writes
// in another form (the NEC and IBM duplicates of code page 932).
bool written_otherwise(const char* p, size_t left)
{
    if (left < 2)
        return false;
    iconv_t from = converters().from;
    iconv_t to = converters().to;
    char16_t unit[2] = {};
    char* in = const_cast<char*>(p);
    size_t in_left = 2;
    char* out = reinterpret_cast<char*>(unit);
    size_t out_left = sizeof unit;
    iconv(from, nullptr, nullptr, nullptr, nullptr);
    if (iconv(from, &in, &in_left, &out, &out_left) == size_t(-1) || out_left != 2)
        return false;
    char back[4] = {};
    in = reinterpret_cast<char*>(unit);
    in_left = 2;
    out = back;
    out_left = sizeof back;
    iconv(to, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to, &in, &in_left, &out, &out_left) == size_t(-1))
        return true;
    return sizeof back - out_left != 2 || back[0] != p[0] || back[1] != p[1];
}

// Copies the leading run of bytes below 0x80 as units, sixteen at a time, and
// returns how many it took (a multiple of sixteen): most of an index file is
// dates, times and numbers.
qsizetype widen_ascii(const uchar* in, qsizetype n, char16_t* out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(v) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#else
    (void)in;
    (void)n;
    (void)out;
#endif
    return i;
}

} // namespace

bool has_raw_bytes(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= raw_byte_base && c.unicode() <= raw_byte_base + 0xFF;
    });
}

bool written_one_way(const char* bytes, qsizetype n)
{
    const decode_tables& t = tables();
    const uchar* in = reinterpret_cast<const uchar*>(bytes);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = in[i];
        if (t.kinds[b] == decode_tables::single) {
            if (!t.single_one_way[b])
                return false;
        } else if (t.kinds[b] == decode_tables::lead && i + 1 < n &&
                   t.pair_one_way[size_t(t.lead_index[b]) * 256 + in[i + 1]]) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

qsizetype decode_to(const char* bytes, qsizetype n, char16_t* dst)
{
    const decode_tables& t = tables();
    const uchar* in = reinterpret_cast<const uchar*>(bytes);
    qsizetype used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (t.ascii_plain) {
            const qsizetype run = widen_ascii(in + i, n - i, dst + used);
            i += run;
            used += run;
            if (i >= n)
                break;
        }
        const uchar b = in[i];
        switch (t.kinds[b]) {
        case decode_tables::single:
            dst[used++] = t.singles[b];
            continue;
        case decode_tables::lead:
            if (i + 1 < n) {
                const char16_t u = t.pairs[size_t(t.lead_index[b]) * 256 + in[i + 1]];
                if (u != 0) {
                    dst[used++] = u;
                    ++i;
                    continue;
                }
            }
            break;
        case decode_tables::raw:
            break;
        }
        // An invalid or truncated sequence: keep its first byte as a raw byte.
        dst[used++] = char16_t(raw_byte_base + b);
        // A duplicate right after a raw byte stays raw too: written back in
        // its other form, its first byte could pair with the raw byte and
        // change the text on the next read.
        if (written_otherwise(bytes + i + 1, size_t(n - i - 1))) {
            dst[used++] = char16_t(raw_byte_base + in[i + 1]);
            dst[used++] = char16_t(raw_byte_base + in[i + 2]);
            i += 2;
        }
    }
    return used;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    QString out(bytes.size(), Qt::Uninitialized);
    out.truncate(decode_to(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data())));
    return out;
}

} // namespace cp932
