#pragma once
// The JPEG file's markers, walked without libjpeg: the EXIF block, and the
// stream a 1/8 decode of a progressive file reads.
#include "decoded.h"
#include "exif.h"

#include <QByteArray>

namespace pictures::detail {

// The first EXIF block before the first scan. Read here rather than kept by
// libjpeg, which would keep every APP1 block of a file however many there are.
exif::info read_exif(int fd);

// The file stripped to what a 1/8 decode of a progressive JPEG reads: its
// tables, its DC scans and the AC scans of subsampled components, without the
// luminance AC scans (at 1/8 the inverse DCT of a full-size component uses the
// DC coefficient alone, so the picture is the same). Empty when the file has
// no progressive frame.
QByteArray dc_stream(int fd, decode_progress* progress = nullptr);

} // namespace pictures::detail
