#pragma once
#include "picture.h"

#include <QString>

#include <cstdint>

// Decodes one picture file for display, on whichever thread calls it. JPEG goes
// through libjpeg-turbo (EXIF orientation, DCT scaling, previews); BMP and
// anything else through QImageReader.
namespace pictures {

// A picture may hold up to this many bytes of pixels (the viewer shows
// panoramas and scans at natural size); beyond it the decode fails as too_large.
constexpr std::int64_t max_picture_bytes = std::int64_t(1024) * 1024 * 1024;

// What a decode asks of its caller while it runs.
class decode_progress {
public:
    virtual ~decode_progress() = default;
    // Polled often; true ends the decode early with failure::cancelled.
    virtual bool cancelled() const { return false; }
    // A quick picture (EXIF thumbnail or the DC scans of a progressive JPEG at
    // 1/8) to show until the final one comes; oriented like it.
    virtual void preview(const picture&) {}
    // False when no one shows a preview (a web album, a print): none is made.
    virtual bool wants_previews() const { return true; }
};

struct decoded {
    picture result;          // the final picture, exactly result.shown in size, when ok
    picture_error error;     // why not, otherwise
    file_identity identity;  // of the file as it was opened
    bool ok() const { return result.ok(); }
};

decoded decode(const QString& path, const target& where, decode_progress& progress);
// The natural size of the picture at `path` (orientation applied), read from
// its headers alone; invalid when it is not a picture this engine decodes.
QSize natural_size(const QString& path);
decoded decode(const QString& path, const target& where = target::natural());

// Hands the memory a decode freed back to the system.
void release_free_memory();

} // namespace pictures
