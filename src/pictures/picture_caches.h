#pragma once
#include "picture_cache.h"
#include "thumbnails.h"

namespace pictures {

// What a run keeps of its pictures in memory: the decoded pictures the
// picture areas and the viewer share, and the thumbnails the picker and the
// import show. Made once at the program's start and handed to the windows
// that show pictures, so that one finds what another decoded.
struct picture_caches {
    picture_cache decoded;
    thumbnail_cache thumbnails;
};

} // namespace pictures
