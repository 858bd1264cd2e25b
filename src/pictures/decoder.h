#pragma once
#include "decoded.h"
#include "picture.h"

#include <QString>

#include <cstdint>

// Decodes one picture file for display, on whichever thread calls it. JPEG goes
// through libjpeg-turbo (EXIF orientation, DCT scaling, previews); BMP and
// anything else through QImageReader.
namespace pictures {

decoded decode(const QString& path, const target& where, decode_progress& progress);
// The natural size of the picture at `path` (orientation applied), read from
// its headers alone; invalid when it is not a picture this engine decodes.
QSize natural_size(const QString& path);
decoded decode(const QString& path, const target& where = target::natural());

// Hands the memory a decode freed back to the system.
void release_free_memory();

} // namespace pictures
