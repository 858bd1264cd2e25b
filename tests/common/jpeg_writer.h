#pragma once
#include <QByteArray>
#include <QImage>

// Writes JPEG files the way cameras and photo tools do, for the notebook
// generator, the benchmark and the tests (never the program): baseline or progressive, 4:2:0 or
// 4:4:4, with an EXIF block holding an orientation and a thumbnail.
namespace pictures {

struct jpeg_options {
    int quality = 90;
    bool progressive = false;
    bool subsample_420 = true;   // else 4:4:4
    int orientation = 0;         // 1 to 8 adds an EXIF block; 0 writes none
    bool thumbnail = false;      // a 160-pixel thumbnail in the EXIF block
    int restart_rows = 0;        // restart markers every this many MCU rows
};

// The picture as stored in the file: a viewer turns it by the orientation.
// Empty when the picture cannot be encoded.
QByteArray encode_jpeg(const QImage& stored, const jpeg_options& options);

} // namespace pictures

namespace pictures::exif {

// An APP1 payload holding the orientation and, if not empty, a JPEG thumbnail.
QByteArray make_app1(int orientation, const QByteArray& thumbnail_jpeg, bool big_endian = false);

} // namespace pictures::exif
