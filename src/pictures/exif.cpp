/*
 * Reads the EXIF fields the picture engine uses and writes decoded rows into a picture in shown
 * orientation. parse checks the Exif header and the TIFF byte order, then takes DateTime from
 * IFD0, DateTimeOriginal from the Exif IFD that IFD0 points to, the orientation from IFD0 and the
 * embedded JPEG thumbnail from IFD1. Every offset is relative to the TIFF header and checked with
 * tiff_reader::has before use. place_rows copies a strip of stored rows into the shown image,
 * choosing a fixed-size pixel copy by bytes per pixel.
 */
#include "exif.h"

#include <cstring>

namespace pictures::exif {
namespace {

// d and n span the TIFF data after the Exif header; big is true for "MM" order. u16 and u32 check
// no bounds, so callers test has first.
struct tiff_reader {
    const unsigned char* d;
    size_t n;
    bool big;
    // Written so that at + len cannot overflow.
    bool has(size_t at, size_t len) const { return at <= n && len <= n - at; }
    unsigned u16(size_t at) const
    {
        return big ? unsigned(d[at]) << 8 | d[at + 1] : unsigned(d[at + 1]) << 8 | d[at];
    }
    std::uint32_t u32(size_t at) const
    {
        return big ? std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 |
                         d[at + 3]
                   : std::uint32_t(d[at + 3]) << 24 | std::uint32_t(d[at + 2]) << 16 |
                         std::uint32_t(d[at + 1]) << 8 | d[at];
    }
    // The value of a SHORT or LONG entry with a count of one, kept in the entry itself.
    bool value(size_t entry, std::uint32_t* out) const
    {
        // An entry is 12 bytes: tag, type, count, then the value itself or an offset to it. Type 3
        // is SHORT and 4 LONG; a SHORT sits in the first two bytes of the value field in either
        // byte order, which u16 reads.
        const unsigned type = u16(entry + 2);
        if (u32(entry + 4) != 1)
            return false;
        if (type == 3)
            *out = u16(entry + 8);
        else if (type == 4)
            *out = u32(entry + 8);
        else
            return false;
        return true;
    }
    // An ASCII entry's text up to its closing zero; empty when it is of another type or out of bounds.
    QByteArray text(size_t entry) const
    {
        const std::uint32_t count = u32(entry + 4);
        if (u16(entry + 2) != 2 || count == 0)
            return {};
        // Up to four bytes of text sit in the entry itself; longer text is at an offset.
        const size_t at = count <= 4 ? entry + 8 : u32(entry + 8);
        if (!has(at, count))
            return {};
        QByteArray t(reinterpret_cast<const char*>(d + at), int(count));
        const int zero = t.indexOf('\0');
        if (zero >= 0)
            t.truncate(zero);
        return t;
    }
    // The entries of the IFD at `ifd`, or 0 when it does not fit.
    unsigned entries(std::uint32_t ifd) const
    {
        // Offsets below 8 would point into the TIFF header. Example: 3 entries need 2 + 36 bytes
        // from ifd.
        if (ifd < 8 || !has(ifd, 2))
            return 0;
        const unsigned count = u16(ifd);
        return has(ifd + 2, size_t(count) * 12) ? count : 0;
    }
};

// IFD0's DateTime and the Exif IFD's DateTimeOriginal.
void read_dates(const tiff_reader& t, std::uint32_t ifd0, info& out)
{
    std::uint32_t exif_ifd = 0;
    const unsigned count = t.entries(ifd0);
    for (unsigned i = 0; i < count; ++i) {
        const size_t e = ifd0 + 2 + size_t(i) * 12;
        const unsigned tag = t.u16(e);
        if (tag == 0x0132)
            out.date_time = t.text(e);
        else if (tag == 0x8769 && !t.value(e, &exif_ifd))
            exif_ifd = 0;
    }
    // An Exif pointer back to IFD0 is ignored; a missing or malformed one leaves 0, which
    // entries() refuses.
    const unsigned sub = exif_ifd == ifd0 ? 0 : t.entries(exif_ifd);
    for (unsigned i = 0; i < sub; ++i) {
        const size_t e = exif_ifd + 2 + size_t(i) * 12;
        if (t.u16(e) == 0x9003)
            out.date_time_original = t.text(e);
    }
}

constexpr size_t header_size = 6;   // "Exif\0\0"

} // namespace

info parse(const unsigned char* data, size_t size)
{
    info out;
    // Needs the six-byte Exif header and at least the eight-byte TIFF header after it.
    if (!data || size < header_size + 8 || std::memcmp(data, "Exif\0\0", header_size) != 0)
        return out;
    tiff_reader t{data + header_size, size - header_size, false};
    if (t.d[0] == 'I' && t.d[1] == 'I')
        t.big = false;
    else if (t.d[0] == 'M' && t.d[1] == 'M')
        t.big = true;
    else
        return out;
    // 42, read in the chosen byte order, confirms a TIFF header.
    if (t.u16(2) != 42)
        return out;
    read_dates(t, t.u32(4), out);

    // IFD0 holds the orientation; the IFD after it (IFD1) describes the thumbnail.
    std::uint32_t ifd = t.u32(4);
    for (int index = 0; index < 2; ++index) {
        if (ifd < 8 || !t.has(ifd, 2))
            return out;
        const unsigned count = t.u16(ifd);
        // The entries and the four-byte offset of the next IFD after them must all fit.
        if (!t.has(ifd + 2, size_t(count) * 12 + 4))
            return out;
        std::uint32_t thumb_at = 0, thumb_len = 0;
        for (unsigned i = 0; i < count; ++i) {
            const size_t e = ifd + 2 + size_t(i) * 12;
            const unsigned tag = t.u16(e);
            std::uint32_t v = 0;
            // Only single SHORT or LONG values are looked at.
            if (!t.value(e, &v))
                continue;
            // Orientation values outside 1–8 are ignored.
            if (index == 0 && tag == 0x0112 && v >= 1 && v <= 8)
                out.orientation = int(v);
            else if (index == 1 && tag == 0x0201)
                thumb_at = v;
            else if (index == 1 && tag == 0x0202)
                thumb_len = v;
        }
        // The thumbnail must fit and start with the JPEG start-of-image marker.
        if (index == 1 && thumb_len >= 4 && t.has(thumb_at, thumb_len) && t.d[thumb_at] == 0xFF &&
            t.d[thumb_at + 1] == 0xD8)
            out.thumbnail = QByteArray(reinterpret_cast<const char*>(t.d + thumb_at), int(thumb_len));
        const std::uint32_t next = t.u32(ifd + 2 + size_t(count) * 12);
        // A next IFD that points back would loop.
        if (next <= ifd)
            return out;
        ifd = next;
    }
    return out;
}

namespace {

// One pixel of B bytes; a fixed size lets the compiler copy it in one move.
template <int B> struct pixel_bytes {
    unsigned char b[B];
};

// Writes rows_count stored rows, starting at stored row y0, into shown at their oriented places.
// shown must already have the oriented size (H wide and W tall for 5–8) and bpp bytes a pixel.
// Orientation 1 and any unknown value copy rows straight.
template <int bpp>
void place(QImage& shown, const unsigned char* rows, size_t row_stride, int y0, int rows_count, int stored_width,
           int stored_height, int orientation)
{
    using px = pixel_bytes<bpp>;
    const int W = stored_width, H = stored_height;
    uchar* const base = shown.bits();
    const qsizetype stride = shown.bytesPerLine();
    auto at = [&](int x, int y) { return base + qsizetype(y) * stride + qsizetype(x) * bpp; };
    // Mirrored or quartered orientations walk stored columns outermost, so that
    // the rows of one strip land side by side in the shown picture.
    switch (orientation) {
    // 2 mirrors left to right, 3 turns by a half, 4 mirrors top to bottom: each stored row stays
    // one shown row, copied whole for 4 and backward for 2 and 3.
    case 2:
    case 3:
    case 4:
        for (int r = 0; r < rows_count; ++r) {
            const unsigned char* src = rows + size_t(r) * row_stride;
            const int y = y0 + r;
            const int dy = orientation == 2 ? y : H - 1 - y;
            if (orientation == 4) {
                std::memcpy(at(0, dy), src, size_t(W) * bpp);
                continue;
            }
            const px* s = reinterpret_cast<const px*>(src);
            px* d = reinterpret_cast<px*>(at(W - 1, dy));
            for (int x = 0; x < W; ++x)
                *d-- = s[x];
        }
        return;
    case 5:
    case 6:
    case 7:
    case 8:
        for (int x = 0; x < W; ++x) {
            // Shown row for stored column x; shown column for stored row y.
            const int dy = (orientation == 5 || orientation == 6) ? x : W - 1 - x;
            for (int r = 0; r < rows_count; ++r) {
                const int y = y0 + r;
                const int dx = (orientation == 5 || orientation == 8) ? y : H - 1 - y;
                *reinterpret_cast<px*>(at(dx, dy)) =
                    *reinterpret_cast<const px*>(rows + size_t(r) * row_stride + size_t(x) * bpp);
            }
        }
        return;
    default:
        for (int r = 0; r < rows_count; ++r)
            std::memcpy(at(0, y0 + r), rows + size_t(r) * row_stride, size_t(W) * bpp);
        return;
    }
}

} // namespace

void place_rows(QImage& shown, const unsigned char* rows, size_t row_stride, int y0, int rows_count,
                int stored_width, int stored_height, int bpp, int orientation)
{
    // Any other number of bytes per pixel writes nothing.
    switch (bpp) {
    case 1:
        return place<1>(shown, rows, row_stride, y0, rows_count, stored_width, stored_height, orientation);
    case 2:
        return place<2>(shown, rows, row_stride, y0, rows_count, stored_width, stored_height, orientation);
    case 3:
        return place<3>(shown, rows, row_stride, y0, rows_count, stored_width, stored_height, orientation);
    case 4:
        return place<4>(shown, rows, row_stride, y0, rows_count, stored_width, stored_height, orientation);
    case 8:
        return place<8>(shown, rows, row_stride, y0, rows_count, stored_width, stored_height, orientation);
    default:
        return;
    }
}

} // namespace pictures::exif
