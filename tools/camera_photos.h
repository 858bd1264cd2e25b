#pragma once
// Camera-like photos for the notebook generator and the benchmark: large
// progressive and baseline JPEGs with EXIF orientations and thumbnails, whose
// content compresses like a photograph.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace camera_photos {

struct photo_kind {
    QString name;
    int width;          // as the sensor stored it, before the orientation
    int height;
    bool progressive;
    bool subsample_420;
    int orientation;
    bool thumbnail;
    int quality;
};

// 12 to 48 megapixels; orientations 1, 3, 6 and 8; most with a thumbnail.
const std::vector<photo_kind>& all();
// The two the benchmark measures: 24 megapixels, 4:2:0, quality 95,
// orientation 6, with a thumbnail; one progressive, one baseline.
const photo_kind& bench_progressive();
const photo_kind& bench_baseline();

// One photo's file bytes; `divide` shrinks both sides, `restart_rows` puts
// restart markers every that many MCU rows. Empty when it cannot be encoded.
QByteArray encode(const photo_kind& s, std::uint64_t seed, int divide, int restart_rows = 0);
// Writes one photo into folder; `divide` shrinks both sides (a small notebook).
bool write(const QString& folder, const photo_kind& s, std::uint64_t seed, int divide, QString* error);
// Writes the whole set; the paths written, or empty with *error set.
QStringList write_all(const QString& folder, std::uint64_t seed, int divide, QString* error);

// A camera card's folder under root: DCIM/100CANON/IMG_0001.JPG and on,
// `count` photos taken over `days` days (some minutes apart), every
// `without_exif`-th one with no EXIF block (dated by its modification time
// only). Each kind's picture is made once and shared by its photos, which
// differ in their EXIF blocks, so that a thousand are written quickly.
// The paths written, or empty with *error set.
QStringList write_card(const QString& root, int count, int days, int without_exif, std::uint64_t seed, int divide,
                       QString* error);

} // namespace camera_photos
