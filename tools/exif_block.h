#pragma once
// EXIF blocks as cameras write them, for the generator, the benchmark and the
// tests: the orientation and DateTime in IFD0, DateTimeOriginal in the Exif
// IFD, and a JPEG thumbnail in IFD1.
#include <QByteArray>
#include <QDateTime>

#include <cstdint>

#include <vector>

namespace exif_block {

struct fields {
    int orientation = 1;
    QDateTime date_time_original;   // invalid: none
    QDateTime date_time;            // invalid: none
    QByteArray thumbnail_jpeg;      // empty: none
};

// The APP1 payload, from "Exif\0\0" on (little-endian TIFF).
inline QByteArray make(const fields& f)
{
    struct entry {
        unsigned tag, type;
        std::uint32_t count, value;
        QByteArray data;   // placed after the IFDs; value becomes its offset
    };
    auto text = [](const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + QByteArray(1, '\0');
    };
    std::vector<entry> ifd0{{0x0112, 3, 1, std::uint32_t(f.orientation), {}}};
    if (f.date_time.isValid())
        ifd0.push_back({0x0132, 2, 20, 0, text(f.date_time)});
    std::vector<entry> exif_ifd;
    if (f.date_time_original.isValid())
        exif_ifd.push_back({0x9003, 2, 20, 0, text(f.date_time_original)});
    if (!exif_ifd.empty())
        ifd0.push_back({0x8769, 4, 1, 0, {}});   // its value is the Exif IFD's offset
    std::vector<entry> ifd1;
    if (!f.thumbnail_jpeg.isEmpty()) {
        ifd1.push_back({0x0103, 3, 1, 6, {}});
        ifd1.push_back({0x0201, 4, 1, 0, f.thumbnail_jpeg});
        ifd1.push_back({0x0202, 4, 1, std::uint32_t(f.thumbnail_jpeg.size()), {}});
    }
    auto ifd_size = [](const std::vector<entry>& e) { return e.empty() ? 0u : unsigned(2 + e.size() * 12 + 4); };
    const std::uint32_t ifd0_at = 8, exif_at = ifd0_at + ifd_size(ifd0), ifd1_at = exif_at + ifd_size(exif_ifd);
    std::uint32_t data_at = ifd1_at + ifd_size(ifd1);
    QByteArray tiff("II*\0\x08\0\0\0", 8), data;
    auto put16 = [&](unsigned v) { tiff.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    auto put_ifd = [&](std::vector<entry>& es, std::uint32_t next) {
        if (es.empty())
            return;
        put16(unsigned(es.size()));
        for (entry& e : es) {
            if (e.tag == 0x8769)
                e.value = exif_at;
            if (!e.data.isEmpty()) {
                e.value = data_at + std::uint32_t(data.size());
                data.append(e.data);
            }
            put16(e.tag);
            put16(e.type);
            put32(e.count);
            if (e.type == 3 && e.data.isEmpty()) {
                put16(e.value);
                put16(0);
            } else {
                put32(e.value);
            }
        }
        put32(next);
    };
    put_ifd(ifd0, ifd1.empty() ? 0 : ifd1_at);
    put_ifd(exif_ifd, 0);
    put_ifd(ifd1, 0);
    return QByteArray("Exif\0\0", 6) + tiff + data;
}

// The JPEG with the APP1 segment put right after its start marker.
inline QByteArray insert(const QByteArray& jpeg, const QByteArray& app1)
{
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8 & 0xFF)).append(char(length & 0xFF)).append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace exif_block
