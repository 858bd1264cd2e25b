/*
 * Tells from the first 64 KB of a file whether it is a JPEG with a plausible frame header, and
 * collects the EXIF date, thumbnail and orientation found before that header. walk_segments fills
 * those fields and returns how the walk ended. read_photo_head then accepts the file, rejects it,
 * or leaves the answer to natural_size for non-JPEG files and for JPEGs whose segments run past
 * the head.
 */
#include "photo_head.h"

#include "decoder.h"
#include "exif.h"

#include <QFile>

#include <algorithm>

namespace pictures {
namespace {

// A camera's EXIF block is at most one segment of 64 KB and comes first.
constexpr qint64 head_bytes = 64 * 1024;

bool is_frame_marker(unsigned m)
{
    // The frame header codes: the range leaves out the Huffman table, reserved and arithmetic
    // conditioning markers.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

enum class walk { frame_found, broken, head_ended };

// Walks the JPEG's segments up to its frame header, reading the EXIF block on the way.
walk walk_segments(const QByteArray& head, photo_head& out)
{
    const auto* d = reinterpret_cast<const unsigned char*>(head.constData());
    const size_t n = size_t(head.size());
    // Starts after the start-of-image marker the caller has checked.
    size_t at = 2;
    while (true) {
        // Fill bytes of 0xFF before a marker are skipped.
        while (at < n && d[at] == 0xFF && at + 1 < n && d[at + 1] == 0xFF)
            ++at;
        // A marker and its two length bytes must all lie inside the head.
        if (at + 4 > n)
            return walk::head_ended;
        if (d[at] != 0xFF)
            return walk::broken;
        const unsigned marker = d[at + 1];
        const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
        // A scan, an end or a second start before any frame header, or a length too short to count
        // itself, means the file is not usable.
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || length < 2)
            return walk::broken;
        if (is_frame_marker(marker)) {
            if (at + 9 > n)
                return walk::head_ended;
            // Height and width follow the length and the one precision byte of the frame header.
            const unsigned height = unsigned(d[at + 5]) << 8 | d[at + 6];
            const unsigned width = unsigned(d[at + 7]) << 8 | d[at + 8];
            return height > 0 && width > 0 ? walk::frame_found : walk::broken;
        }
        // Only the first APP1 that yields a date or a thumbnail is used; it is parsed only as far
        // as the head holds it.
        if (marker == 0xE1 && out.taken.isEmpty() && out.thumbnail.isEmpty()) {
            const exif::info info = exif::parse(d + at + 4, std::min(length - 2, n - at - 4));
            out.taken = info.date_time_original.isEmpty() ? info.date_time : info.date_time_original;
            out.thumbnail = info.thumbnail;
            out.orientation = info.orientation;
        }
        // The length counts its own two bytes, so only the marker's two are added.
        at += 2 + length;
    }
}

} // namespace

photo_head read_photo_head(const QString& path)
{
    photo_head out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray head = file.read(head_bytes);
    file.close();
    if (head.size() >= 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8) {
        switch (walk_segments(head, out)) {
        case walk::frame_found:
            out.readable = true;
            return out;
        case walk::broken:
            return out;
        case walk::head_ended:
            break;   // large segments before the frame: the decoder's own header reading decides
        }
    }
    // Files that are not JPEGs, and JPEGs whose walk ran out of head, are judged by whether
    // natural_size finds a valid size.
    out.readable = natural_size(path).isValid();
    return out;
}

} // namespace pictures
