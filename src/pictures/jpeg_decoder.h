#pragma once
#include "decoder.h"

#include <QByteArray>

namespace pictures::detail {

// Decodes the JPEG file open at fd; reads with pread, so the file offset is not used.
decoded decode_jpeg(int fd, const QString& path, const target& where, decode_progress& progress);

// The size of the JPEG file open at fd with its EXIF orientation applied, from
// its headers; invalid when libjpeg cannot read them.
QSize jpeg_natural_size(int fd);

// The file stripped to what a 1/8 decode of a progressive JPEG reads: its
// tables, its DC scans and the AC scans of subsampled components, without the
// luminance AC scans (at 1/8 the inverse DCT of a full-size component uses the
// DC coefficient alone, so the picture is the same). Empty when the file has
// no progressive frame.
QByteArray dc_stream(int fd, decode_progress* progress = nullptr);

} // namespace pictures::detail
