#pragma once
#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <cstdint>

// Values the picture engine hands to the windows.
namespace pictures {

// A decoded picture. `image` is shown stretched to `shown`; a preview may be
// smaller than that, the final picture is exactly that size.
struct picture {
    QImage image;
    QSize natural;    // pixel size with the EXIF orientation applied: what the fit rule works on
    QSize shown;      // the size the picture is to be shown at, in device pixels
    bool preview = false;
    bool ok() const { return !image.isNull(); }
};

enum class failure {
    none,
    missing,          // no file at the path
    permission,       // the file may not be read
    not_a_picture,    // not a BMP, JPEG or other picture the platform reads (also a folder or a device)
    damaged,          // a picture whose data cannot be decoded
    too_large,        // more pixels than the program allows itself to hold
    out_of_memory,
    unreadable,       // the disk refused the read (input/output error and the like)
    cancelled,        // the request was dropped before it ended; never shown
};

struct picture_error {
    failure kind = failure::none;
    QString path;
    QString detail;   // technical detail (library or system text), for after the Japanese reason
};

// A short Japanese reason for a failure, for messages that name the file.
QString reason(failure kind);

// Where a picture is to be shown: at its natural size, or fitted into an area
// by the fit rule (never enlarged; the smaller of the two ratios, the width
// ratio when they are equal). The area is in twips, as the windows lay out
// their controls, so the size comes out exactly as the windows compute it. On
// a screen with more device pixels than logical ones a fitted picture is
// decoded at the device pixels it covers, so that it stays sharp.
struct target {
    double area_width = 0;    // twips; 0 or less: natural size
    double area_height = 0;
    double twips_per_pixel = 15;
    double pixel_ratio = 1;   // device pixels to a logical pixel

    static target natural() { return {}; }
    static target fit(double area_width, double area_height, double twips_per_pixel, double pixel_ratio = 1)
    {
        return {area_width, area_height, twips_per_pixel, pixel_ratio};
    }
    bool is_natural() const { return area_width <= 0 || area_height <= 0; }
    // The size in logical pixels (at least 1 × 1) the fit rule gives a
    // picture of natural size `natural`: what the windows lay out.
    QSize logical_size(QSize natural) const;
    // The size it is decoded at: the logical size in device pixels, never
    // more than the picture has.
    QSize shown_size(QSize natural) const;
    bool operator==(const target& o) const
    {
        return is_natural() ? o.is_natural()
                            : area_width == o.area_width && area_height == o.area_height &&
                                  twips_per_pixel == o.twips_per_pixel && pixel_ratio == o.pixel_ratio;
    }
    bool operator!=(const target& o) const { return !(*this == o); }
};

// What tells a changed file from the one decoded before.
struct file_identity {
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool valid() const { return size >= 0; }
    bool operator==(const file_identity& o) const
    {
        return size == o.size && mtime_ns == o.mtime_ns && inode == o.inode && device == o.device;
    }
    bool operator!=(const file_identity& o) const { return !(*this == o); }
};

// The identity of the file at `path` now; invalid when it cannot be examined.
file_identity identify(const QString& path);

} // namespace pictures

Q_DECLARE_METATYPE(pictures::picture)
Q_DECLARE_METATYPE(pictures::picture_error)
