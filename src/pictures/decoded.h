#pragma once
#include "picture.h"

#include <cstdint>

// What every decoder of the picture engine gives and asks of its caller.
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

} // namespace pictures
