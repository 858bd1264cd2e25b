#pragma once
#include <QImage>
#include <QSize>
#include <QString>

// The one picture loader: EXIF orientation applied, and a large picture decoded
// straight at the size it will be shown.
namespace picture {

struct loaded {
    QImage image;
    QSize natural;      // pixel size after orientation, before any scaling
    QString error;      // why the file could not be read as a picture
    bool ok() const { return !image.isNull(); }
};

// Natural size only, without decoding the pixels.
QSize natural_size(const QString& path, QString* error = nullptr);
// Decodes the picture; when shown_size is valid and smaller, decodes at that size.
loaded load(const QString& path, QSize shown_size = QSize());

} // namespace picture
