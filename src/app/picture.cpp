#include "picture.h"

#include "app/twips.h"
#include "store/picture_paths.h"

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

QSize natural_size_of_file(const QString& file, QString* error)
{
    QImageReader r(file);
    r.setAutoTransform(true);
    const QSize s = r.size();
    if (!s.isValid()) {
        if (error)
            *error = r.errorString();
        return {};
    }
    return oriented(r, s);
}

loaded load_file(const QString& file, QSize shown_size)
{
    allow_large_pictures();
    loaded out;
    QImageReader r(file);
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

// A missing file reads as QImageReader reports one.
QString file_or_stored(const QString& stored)
{
    const QString file = file_for(stored);
    return file.isEmpty() ? stored : file;
}

} // namespace

QString file_for(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    return store::locate_picture(stored).path;
}

QSize natural_size(const QString& path, QString* error) { return natural_size_of_file(file_or_stored(path), error); }

loaded load(const QString& path, QSize shown_size) { return load_file(file_or_stored(path), shown_size); }

fitted load_fitted(const QString& path, double area_width, double area_height)
{
    fitted out;
    const QString file = file_or_stored(path);
    const QSize natural = natural_size_of_file(file, &out.error);
    if (natural.isEmpty())
        return out;
    out.size = geometry::fit_rule(twips::from_px(natural.width()), twips::from_px(natural.height()), area_width,
                                  area_height);
    // A long thin strip fits to less than a pixel across; it still shows.
    const QSize shown(std::max(1, twips::to_px(out.size.width)), std::max(1, twips::to_px(out.size.height)));
    const loaded p = load_file(file, shown);
    if (!p.ok()) {
        out.error = p.error;
        return out;
    }
    out.image = p.image.size() == shown ? p.image : p.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

} // namespace picture
