#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

// The EXIF block of a camera JPEG (the APP1 segment that starts "Exif\0\0"):
// the orientation the picture is to be shown in and the embedded thumbnail.
namespace pictures::exif {

struct info {
    int orientation = 1;      // 1 to 8 as the TIFF tag defines them; 1 when absent or out of range
    QByteArray thumbnail;     // the embedded JPEG thumbnail, or empty
    QByteArray date_time_original;   // "yyyy:mm:dd hh:mm:ss" as the camera wrote it, or empty
    QByteArray date_time;            // the file's own date and time, in the same form, or empty
};

// Reads the APP1 payload (from "Exif\0\0" on). Anything out of bounds or
// malformed is ignored: the picture then has orientation 1 and no thumbnail.
info parse(const unsigned char* data, size_t size);

// Orientations 5 to 8 turn the picture a quarter.
inline bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }
inline QSize oriented_size(QSize stored, int orientation)
{
    return swaps_sides(orientation) ? stored.transposed() : stored;
}

// Writes `rows` stored rows, starting at stored row `y0` of a stored picture of
// `stored_width` × `stored_height`, into `shown` (already of the oriented size
// and of the same bytes per pixel). Lets a decoder orient strip by strip
// without a second full-size picture.
void place_rows(QImage& shown, const unsigned char* rows, size_t row_stride, int y0, int rows_count,
                int stored_width, int stored_height, int bytes_per_pixel, int orientation);

} // namespace pictures::exif
