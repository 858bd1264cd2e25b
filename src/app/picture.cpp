#include "picture.h"

#include "app/twips.h"

#include <QImageReader>

#include <algorithm>

namespace picture {
namespace {

// Qt refuses pictures that decode to more than 256 MB; a camera panorama or a
// scan can, and the viewer shows pictures at natural size.
void allow_large_pictures()
{
    static const bool done = [] {
        QImageReader::setAllocationLimit(1024);
        return true;
    }();
    (void)done;
}

QSize oriented(const QImageReader& r, QSize s)
{
    if (r.transformation() & QImageIOHandler::TransformationRotate90)
        s.transpose();
    return s;
}

} // namespace

QSize natural_size(const QString& path, QString* error)
{
    QImageReader r(path);
    r.setAutoTransform(true);
    const QSize s = r.size();
    if (!s.isValid()) {
        if (error)
            *error = r.errorString();
        return {};
    }
    return oriented(r, s);
}

loaded load(const QString& path, QSize shown_size)
{
    allow_large_pictures();
    loaded out;
    QImageReader r(path);
    r.setAutoTransform(true);
    const QSize raw = r.size();
    if (raw.isValid()) {
        out.natural = oriented(r, raw);
        if (shown_size.isValid() && !shown_size.isEmpty() &&
            (shown_size.width() < out.natural.width() || shown_size.height() < out.natural.height())) {
            // The reader scales before orientation is applied.
            QSize target = shown_size;
            if (r.transformation() & QImageIOHandler::TransformationRotate90)
                target.transpose();
            r.setScaledSize(target);
        }
    }
    out.image = r.read();
    if (out.image.isNull()) {
        out.error = r.errorString();
    } else if (!out.natural.isValid()) {
        out.natural = out.image.size();
    }
    return out;
}

fitted load_fitted(const QString& path, double area_width, double area_height)
{
    fitted out;
    const QSize natural = natural_size(path, &out.error);
    if (natural.isEmpty())
        return out;
    out.size = geometry::fit_rule(twips::from_px(natural.width()), twips::from_px(natural.height()), area_width,
                                  area_height);
    // A long thin strip fits to less than a pixel across; it still shows.
    const QSize shown(std::max(1, twips::to_px(out.size.width)), std::max(1, twips::to_px(out.size.height)));
    const loaded p = load(path, shown);
    if (!p.ok()) {
        out.error = p.error;
        return out;
    }
    out.image = p.image.size() == shown ? p.image : p.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

} // namespace picture
