#pragma once
#include "store/geometry.h"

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

// A picture fitted into an area by the fit rule, decoded at the size it is shown.
struct fitted {
    QImage image;                   // at the shown size; null when the file cannot be shown
    geometry::fitted size{0, 0, false};   // in twips: the natural size, or scaled down into the area
    QString error;                  // why the file cannot be read as a picture
    bool ok() const { return !image.isNull(); }
};
// What every window that shows a picture in an area asks: "this path fitted
// into this area", the area in twips. Never enlarged; never under one pixel.
fitted load_fitted(const QString& path, double area_width, double area_height);

} // namespace picture
