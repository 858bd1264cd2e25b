#include "cp932.h"

#include <cerrno>
#include <iconv.h>

namespace cp932 {
namespace {

constexpr char16_t raw_byte_base = 0xF700;

// One converter per direction for the whole run; the program has one thread.
iconv_t converter(bool to_cp932)
{
    static iconv_t to = iconv_open("CP932", "UTF-16LE");
    static iconv_t from = iconv_open("UTF-16LE", "CP932");
    iconv_t cd = to_cp932 ? to : from;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

// True when the two bytes at p are a valid character that the encoder writes
// in another form (the NEC and IBM duplicates of code page 932).
bool written_otherwise(const char* p, size_t left)
{
    if (left < 2)
        return false;
    static iconv_t from = iconv_open("UTF-16LE", "CP932");
    static iconv_t to = iconv_open("CP932", "UTF-16LE");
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

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    iconv_t cd = converter(false);
    QString out(bytes.size() + 1, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t in_left = size_t(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    size_t dst_left = size_t(out.size()) * 2;
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &dst, &dst_left) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;   // cannot happen: one byte never yields more than one UTF-16 unit
        // An invalid or truncated sequence: keep its first byte as a raw byte.
        *reinterpret_cast<char16_t*>(dst) = char16_t(raw_byte_base + uchar(*in));
        dst += 2;
        dst_left -= 2;
        ++in;
        --in_left;
        // A duplicate right after a raw byte stays raw too: written back in
        // its other form, its first byte could pair with the raw byte and
        // change the text on the next read.
        if (written_otherwise(in, in_left)) {
            for (int k = 0; k < 2; ++k) {
                *reinterpret_cast<char16_t*>(dst) = char16_t(raw_byte_base + uchar(*in));
                dst += 2;
                dst_left -= 2;
                ++in;
                --in_left;
            }
        }
        converter(false);
    }
    out.truncate((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

} // namespace cp932
