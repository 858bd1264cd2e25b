/*
 * Makes synthetic camera JPEGs. scene() paints a landscape from layered value noise, grain and
 * shapes; stored_for() turns the upright picture into the layout a sensor stores for an EXIF
 * orientation; pictures::encode_jpeg compresses the result. encode() and write() make one kind
 * from the fixed all() list, and write_all() makes the whole list. write_card() fills a DCIM
 * folder with many files that reuse one encoded picture per kind and differ only in the exif_block
 * segment added to each. Every picture is drawn from a random_source seeded from the caller's
 * seed.
 */
#include "camera_photos.h"

#include "exif_block.h"
#include "random_source.h"

#include "common/jpeg_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace camera_photos {
namespace {

// Smooth value noise: a coarse random grid, bilinear in between.
struct noise_grid {
    int gw, gh;
    std::vector<float> v;
    // gw and gh leave two extra grid points per side, so at() can read the points right of and
    // below any pixel. With w 100 and cell 16, gw is 8, and x 99 reads columns 6 and 7.
    noise_grid(int w, int h, int cell, random_source& rnd) : gw(w / cell + 2), gh(h / cell + 2), v(size_t(gw) * gh)
    {
        for (float& x : v)
            x = float(rnd.unit() * 2 - 1);
        // gw and gh are computed from the parameter, so the member's default of 1 never reaches
        // them.
        this->cell = cell;
    }
    int cell = 1;
    // Bilinear between the four grid points around (x, y). x and y must be non-negative and
    // smaller than the sizes given to the constructor.
    float at(int x, int y) const
    {
        const float fx = float(x) / cell, fy = float(y) / cell;
        const int ix = int(fx), iy = int(fy);
        const float tx = fx - ix, ty = fy - iy;
        const float* r0 = &v[size_t(iy) * gw + ix];
        const float* r1 = r0 + gw;
        const float a = r0[0] + (r0[1] - r0[0]) * tx;
        const float b = r1[0] + (r1[1] - r1[0]) * tx;
        return a + (b - a) * ty;
    }
};

// A landscape: sky with clouds above a horizon, textured ground, a few
// shapes, and sensor grain, so that the JPEG has the detail of a photograph.
QImage scene(int w, int h, random_source& rnd)
{
    QImage img(w, h, QImage::Format_RGB32);
    const int base = std::max(8, std::min(w, h) / 6);
    std::vector<noise_grid> octaves;
    // Cells shrink by a factor of three from a sixth of the shorter side, stopping below 2 or at
    // six octaves. A 4000 × 6000 picture gets cells 666, 222, 74, 24, 8 and 2.
    for (int cell = base; cell >= 2 && octaves.size() < 6; cell /= 3)
        octaves.emplace_back(w, h, cell, rnd);
    // The horizon lies 35 plus rnd.below(25) percent of the way down.
    const int horizon = h * (35 + rnd.below(25)) / 100;
    const QColor sky_top = QColor::fromHsv(200 + rnd.below(30), 120 + rnd.below(80), 170 + rnd.below(60));
    const QColor ground = QColor::fromHsv(60 + rnd.below(80), 90 + rnd.below(100), 90 + rnd.below(80));
    // The grain uses a 64-bit xorshift; setting the low bit keeps the state non-zero, since a zero
    // state would stay zero.
    std::uint64_t grain = rnd.next() | 1;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const bool sky = y < horizon;
        for (int x = 0; x < w; ++x) {
            float n = 0, amp = 1;
            for (const noise_grid& o : octaves) {
                n += o.at(x, y) * amp;
                // Each octave weighs 0.7 of the one before: 1, 0.7, 0.49, and so on.
                amp *= 0.7f;
            }
            grain ^= grain << 13;
            grain ^= grain >> 7;
            grain ^= grain << 17;
            // Grain from -7 to 7, added equally to all three channels.
            const int g = int(grain % 15) - 7;
            int r, gr, b;
            if (sky) {
                // t runs from 0 at the top to 1 at the horizon, dimming red by up to 30% and green
                // by up to 20%. cloud blends the colour toward near-white.
                const float t = float(y) / std::max(1, horizon);
                const float cloud = std::clamp(n * 1.4f + 0.1f, 0.0f, 1.0f);
                r = int(sky_top.red() * (1 - t * 0.3f) * (1 - cloud) + 235 * cloud);
                gr = int(sky_top.green() * (1 - t * 0.2f) * (1 - cloud) + 238 * cloud);
                b = int(sky_top.blue() * (1 - cloud) + 240 * cloud);
            } else {
                // Ground brightness swings with the noise around 0.75, and blue is cut by a tenth.
                const float shade = 0.75f + 0.45f * n;
                r = int(ground.red() * shade);
                gr = int(ground.green() * shade);
                b = int(ground.blue() * shade * 0.9f);
            }
            line[x] = qRgb(std::clamp(r + g, 0, 255), std::clamp(gr + g, 0, 255), std::clamp(b + g, 0, 255));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Trees and rocks along the horizon, a sun or moon in the sky.
    for (int k = 0; k < 40; ++k) {
        const int r = std::max(3, h / (20 + rnd.below(40)));
        const int x = rnd.below(w), y = horizon + rnd.below(std::max(1, h - horizon)) - r;
        p.setBrush(QColor::fromHsv(80 + rnd.below(60), 120 + rnd.below(100), 40 + rnd.below(90), 200));
        p.drawEllipse(QPoint(x, y), r, r * 3 / 2);
    }
    p.setBrush(QColor(255, 250, 220, 230));
    // The sun or moon sits a third of the way down to the horizon, within the middle three-fifths
    // of the width.
    p.drawEllipse(QPoint(w / 5 + rnd.below(w * 3 / 5), std::max(1, horizon / 3)), h / 25 + 1, h / 25 + 1);
    return img;
}

// Turns the upright picture into what a camera with that orientation tag stores, so a viewer
// applying the tag shows it upright: 3 is a half turn, 6 a quarter turn counter-clockwise, 8 a
// quarter turn clockwise. Any other value is stored as is.
QImage stored_for(const QImage& upright, int orientation)
{
    switch (orientation) {
    case 3: return upright.mirrored(true, true);
    case 6: return upright.transformed(QTransform().rotate(-90));
    case 8: return upright.transformed(QTransform().rotate(90));
    default: return upright;
    }
}

} // namespace

const std::vector<photo_kind>& all()
{
    // Fields in order: name, width, height, progressive, 4:2:0, orientation, thumbnail, quality.
    // The list is built once and kept for the process.
    static const std::vector<photo_kind> photos = {
        {QStringLiteral("CAM24_P420_O6.JPG"), 6000, 4000, true, true, 6, true, 95},
        {QStringLiteral("CAM24_B420_O6.JPG"), 6000, 4000, false, true, 6, true, 95},
        {QStringLiteral("CAM12_P444_O3.JPG"), 4000, 3000, true, false, 3, true, 92},
        {QStringLiteral("CAM12_B420_O8.JPG"), 4000, 3000, false, true, 8, false, 90},
        {QStringLiteral("CAM16_P420_O1.JPG"), 4608, 3456, true, true, 1, true, 90},
        {QStringLiteral("CAM20_B444_O1.JPG"), 5472, 3648, false, false, 1, true, 95},
        {QStringLiteral("CAM36_B420_O3.JPG"), 7360, 4912, false, true, 3, true, 92},
        {QStringLiteral("CAM48_P420_O6.JPG"), 8000, 6000, true, true, 6, true, 95},
    };
    return photos;
}

// These depend on the order of all(): its first two entries.
const photo_kind& bench_progressive() { return all()[0]; }
const photo_kind& bench_baseline() { return all()[1]; }

QByteArray encode(const photo_kind& s, std::uint64_t seed, int divide, int restart_rows)
{
    // The name is mixed into the seed, so one seed gives each kind a different scene.
    random_source rnd{seed ^ qHash(s.name)};
    const int d = std::max(1, divide);
    const int sw = std::max(16, s.width / d), sh = std::max(16, s.height / d);
    // For the orientations 6 and 8 in all(), the scene is painted with its sides swapped, so that
    // after stored_for turns it the stored picture is width × height again. 6000 × 4000 at
    // orientation 6 is painted as 4000 × 6000.
    const bool turned = s.orientation >= 5;
    const QImage upright = scene(turned ? sh : sw, turned ? sw : sh, rnd);
    pictures::jpeg_options o;
    o.quality = s.quality;
    o.progressive = s.progressive;
    o.subsample_420 = s.subsample_420;
    o.orientation = s.orientation;
    o.thumbnail = s.thumbnail;
    o.restart_rows = restart_rows;
    return pictures::encode_jpeg(stored_for(upright, s.orientation), o);
}

bool write(const QString& folder, const photo_kind& s, std::uint64_t seed, int divide, QString* error)
{
    const QByteArray bytes = encode(s, seed, divide);
    const QString path = QDir(folder).filePath(s.name);
    QFile f(path);
    // An empty encoding counts as a failure, as does a short write.
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QStringList write_all(const QString& folder, std::uint64_t seed, int divide, QString* error)
{
    QDir().mkpath(folder);
    QStringList written;
    for (const photo_kind& s : all()) {
        // The first failure returns empty with *error set; files already written stay in the
        // folder.
        if (!write(folder, s, seed, divide, error))
            return {};
        written.append(QDir(folder).filePath(s.name));
    }
    return written;
}

QStringList write_card(const QString& root, int count, int days, int without_exif, std::uint64_t seed, int divide,
                       QString* error)
{
    const QString folder = QDir(root).filePath(QStringLiteral("DCIM/100CANON"));
    QDir().mkpath(folder);
    struct shot {
        QByteArray jpeg;        // without EXIF
        QByteArray thumbnail;   // the camera's 160-pixel thumbnail
        int orientation;
    };
    std::vector<shot> shots;
    // One random_source serves the whole set, so each kind draws the next scene from it. Here the
    // scene is painted at its stored size and not turned.
    random_source rnd{seed};
    const int d = std::max(1, divide);
    for (const photo_kind& s : all()) {
        const int sw = std::max(16, s.width / d), sh = std::max(16, s.height / d);
        const QImage stored = scene(sw, sh, rnd);
        // Orientation and thumbnail are left out of these options; the EXIF block added to each
        // file carries them.
        pictures::jpeg_options o;
        o.quality = s.quality;
        o.progressive = s.progressive;
        o.subsample_420 = s.subsample_420;
        pictures::jpeg_options small;
        // The thumbnail is fitted into 160 × 160 at quality 75, so a 6000 × 4000 picture becomes
        // 160 × 106.
        small.quality = 75;
        shots.push_back({pictures::encode_jpeg(stored, o),
                         pictures::encode_jpeg(stored.scaled(160, 160, Qt::KeepAspectRatio), small), s.orientation});
    }
    const QDateTime first(QDate(2024, 5, 3), QTime(8, 0));
    QStringList written;
    for (int i = 0; i < count; ++i) {
        // Photos cycle through the kinds, so IMG_0009 reuses the first kind's picture.
        const shot& s = shots[size_t(i) % shots.size()];
        // Days are spread evenly over the count: 1000 photos over 10 days put IMG_0001 to IMG_0100
        // on the first day. The 64-bit product keeps i × days from overflowing.
        const int day = int(std::int64_t(i) * std::max(1, days) / std::max(1, count));
        // Within a day, times step by 37 s per index and wrap after ten hours, so i = 5 is 185 s
        // after the start.
        const QDateTime taken = first.addDays(day).addSecs(qint64(i) * 37 % (10 * 3600));
        // With without_exif 10, i = 9, 19 and so on (IMG_0010, IMG_0020) get no EXIF block; 0 or
        // less gives every photo one.
        const bool plain = without_exif > 0 && i % without_exif == without_exif - 1;
        exif_block::fields f;
        f.orientation = s.orientation;
        f.date_time_original = taken;
        f.date_time = taken;
        f.thumbnail_jpeg = s.thumbnail;
        const QByteArray bytes = plain ? s.jpeg : exif_block::insert(s.jpeg, exif_block::make(f));
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path));
            return {};
        }
        // The modification time is set to the taken time, which is the only date an EXIF-less
        // photo has.
        file.setFileTime(taken, QFileDevice::FileModificationTime);
        written.append(path);
    }
    return written;
}

} // namespace camera_photos
