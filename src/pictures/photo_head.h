#pragma once
#include <QByteArray>
#include <QString>

// What the start of a photo file tells without decoding it: whether it is a
// picture at all, when it was taken, and the thumbnail the camera stored.
// Reads only the first tens of kilobytes of a JPEG, so a folder of camera
// photos is dated quickly.
namespace pictures {

struct photo_head {
    bool readable = false;   // a BMP or JPEG whose headers make sense
    QByteArray taken;        // EXIF DateTimeOriginal, else DateTime ("yyyy:mm:dd hh:mm:ss"); empty when neither
    QByteArray thumbnail;    // the EXIF thumbnail (a JPEG), or empty
    int orientation = 1;     // EXIF orientation, which the thumbnail is stored without
};

photo_head read_photo_head(const QString& path);

} // namespace pictures
