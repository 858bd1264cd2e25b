#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace export_picture {

struct reduced {
    QImage image;       // upright, at most max_side pixels on its longer side
    QSize natural;      // upright size of the file's picture
    QString error;
    bool ok() const { return !image.isNull(); }
};

// Decodes a picture straight at the reduced size, EXIF orientation applied.
reduced load(const QString& path, int max_side);
// The upright size without decoding the pixels; invalid when unreadable.
QSize natural_size(const QString& path);
// The size that fits within max_side on the longer side, never enlarged.
QSize fitted(QSize natural, int max_side);

} // namespace export_picture
