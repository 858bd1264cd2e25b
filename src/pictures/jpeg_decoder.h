#pragma once
#include "decoded.h"
#include "jpeg_markers.h"

#include <QByteArray>

namespace pictures::detail {

// Decodes the JPEG file open at fd; reads with pread, so the file offset is not used.
decoded decode_jpeg(int fd, const QString& path, const target& where, decode_progress& progress);

// The size of the JPEG file open at fd with its EXIF orientation applied, from
// its headers; invalid when libjpeg cannot read them.
QSize jpeg_natural_size(int fd);

// A small JPEG in memory, such as a camera's EXIF thumbnail, reduced while it
// is decoded to the least scale that still covers `side` pixels on its longer
// side, and turned to its EXIF orientation; null when it cannot be read.
QImage decode_small_jpeg(const QByteArray& jpeg, int side, int orientation);


} // namespace pictures::detail
