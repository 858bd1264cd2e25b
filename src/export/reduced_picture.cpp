#include "reduced_picture.h"

#include "pictures/decoder.h"

namespace export_picture {

QSize fitted(QSize natural, int max_side)
{
    if (!natural.isValid() || qMax(natural.width(), natural.height()) <= max_side)
        return natural;
    return natural.scaled(max_side, max_side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize natural_size(const QString& path) { return pictures::natural_size(path); }

reduced load(const QString& path, int max_side)
{
    reduced out;
    // The picture engine of the windows: DCT scaling, the DC scans of a
    // progressive photo, EXIF orientation, and its limits on hostile files.
    struct no_previews : pictures::decode_progress {
        bool wants_previews() const override { return false; }
    } progress;
    const double twips = 15;
    const pictures::decoded d =
        pictures::decode(path, pictures::target::fit(max_side * twips, max_side * twips, twips), progress);
    if (!d.ok()) {
        out.error = pictures::reason(d.error.kind);
        return out;
    }
    out.image = d.result.image;
    out.natural = d.result.natural;
    // The fit rule rounds through twips; the album's bound is exact.
    if (qMax(out.image.width(), out.image.height()) > max_side)
        out.image = out.image.scaled(fitted(out.image.size(), max_side), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    return out;
}

} // namespace export_picture
