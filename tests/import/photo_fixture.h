#pragma once
// A folder of small photos as a trip leaves them: three days, one photo
// without EXIF data (dated by its modification time), one BMP, one damaged
// JPEG and one photo whose copy the notebook holds already.
#include "exif_block.h"
#include "common/files.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace fixture {

inline QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

inline QByteArray plain_jpeg(QColor colour, int width = 64, int height = 48)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 80);
    return bytes;
}

// A camera photo: DateTimeOriginal, or only DateTime when `plain_date_only`.
inline QByteArray camera_jpeg(const QDateTime& taken, QColor colour, bool plain_date_only = false,
                              bool thumbnail = true)
{
    exif_block::fields f;
    (plain_date_only ? f.date_time : f.date_time_original) = taken;
    if (!plain_date_only)
        f.date_time = taken.addDays(30);   // a later edit; the original wins
    if (thumbnail)
        f.thumbnail_jpeg = plain_jpeg(colour.darker(), 16, 12);
    return exif_block::insert(plain_jpeg(colour), exif_block::make(f));
}

inline QString put(const QString& folder, const QString& name, const QByteArray& bytes,
                   const QDateTime& modified = QDateTime())
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    testfiles::put(path, bytes);
    if (modified.isValid()) {
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return path;
}

inline QByteArray bmp(QColor colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

struct trip {
    QString folder;        // ".../旅行"
    QString known_copy;    // where the notebook holds the same bytes as 旅行/KNOWN.JPG
};

// Days: 5/3 IMG_0002 (9:00) then IMG_0001 (10:00); 5/4 IMG_0003 (DateTime
// only) and KNOWN; 5/5 NOEXIF (modified 12:00) and scan.bmp (modified 13:00).
inline trip make_trip(const QString& root)
{
    trip t;
    t.folder = root + QStringLiteral("/旅行");
    put(t.folder, QStringLiteral("IMG_0001.JPG"), camera_jpeg(at(3, 10), Qt::red));
    put(t.folder, QStringLiteral("IMG_0002.JPG"), camera_jpeg(at(3, 9), Qt::green));
    put(t.folder, QStringLiteral("IMG_0003.JPG"), camera_jpeg(at(4, 8), Qt::blue, true));
    const QByteArray known = camera_jpeg(at(4, 11), Qt::yellow);
    put(t.folder, QStringLiteral("KNOWN.JPG"), known);
    t.known_copy = put(root + QStringLiteral("/以前"), QStringLiteral("copy.jpg"), known);
    put(t.folder, QStringLiteral("NOEXIF.JPG"), plain_jpeg(Qt::cyan), at(5, 12));
    put(t.folder, QStringLiteral("scan.bmp"), bmp(Qt::magenta), at(5, 13));
    put(t.folder, QStringLiteral("BROKEN.JPG"), QByteArray("\xFF\xD8\xFF\xDA" " not a picture"));
    put(t.folder, QStringLiteral("notes.txt"), "a text file");
    return t;
}

} // namespace fixture
