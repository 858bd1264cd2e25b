#include "reduced_picture.h"

#include <QImageReader>

namespace export_picture {

QSize fitted(QSize natural, int max_side)
{
    if (!natural.isValid() || qMax(natural.width(), natural.height()) <= max_side)
        return natural;
    return natural.scaled(max_side, max_side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize natural_size(const QString& path)
{
    QImageReader r(path);
    r.setAutoTransform(true);
    const QSize s = r.size();
    if (s.isValid() && (r.transformation() & QImageIOHandler::TransformationRotate90))
        return s.transposed();
    return s;
}

reduced load(const QString& path, int max_side)
{
    // Scanned pages and panoramas decode to more than Qt's default limit.
    static const bool limit_set = [] {
        if (QImageReader::allocationLimit() < 1024)
            QImageReader::setAllocationLimit(1024);
        return true;
    }();
    (void)limit_set;

    reduced out;
    QImageReader r(path);
    r.setAutoTransform(true);
    out.format = r.format();
    QSize raw = r.size();
    if (raw.isValid()) {
        const bool turned = r.transformation() & QImageIOHandler::TransformationRotate90;
        out.natural = turned ? raw.transposed() : raw;
        QSize target = fitted(out.natural, max_side);
        if (target != out.natural) {
            // The reader scales before it turns the picture upright.
            r.setScaledSize(turned ? target.transposed() : target);
        }
    }
    out.image = r.read();
    if (out.image.isNull()) {
        out.error = r.errorString();
        return out;
    }
    if (!out.natural.isValid())
        out.natural = out.image.size();
    // Formats without scaled decoding come back at natural size.
    if (qMax(out.image.width(), out.image.height()) > max_side)
        out.image = out.image.scaled(fitted(out.image.size(), max_side), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    return out;
}

} // namespace export_picture
