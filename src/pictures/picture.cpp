/*
 * Gives each failure its Japanese text, turns a target and a natural size into the logical size
 * the windows lay out and the device size a picture is decoded at, and reads a file's identity
 * with stat.
 */
#include "picture.h"

#include "layout/geometry.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace pictures {

QString reason(failure kind)
{
    switch (kind) {
    case failure::none:
    case failure::cancelled:
        return {};
    case failure::missing:
        return QStringLiteral("ファイルが見つかりません。");
    case failure::permission:
        return QStringLiteral("ファイルを読む権限がありません。");
    case failure::not_a_picture:
        return QStringLiteral("画像ファイルではありません。");
    case failure::damaged:
        return QStringLiteral("画像ファイルが壊れています。");
    case failure::too_large:
        return QStringLiteral("画像が大きすぎて表示できません。");
    case failure::out_of_memory:
        return QStringLiteral("メモリが足りません。");
    case failure::unreadable:
        return QStringLiteral("ファイルを読み込めません。");
    }
    return {};
}

QSize target::logical_size(QSize natural) const
{
    if (is_natural() || natural.isEmpty())
        return natural;
    // The same steps as the windows: the natural size in twips, the fit rule,
    // then back to whole pixels.
    const double k = twips_per_pixel > 0 ? twips_per_pixel : 15;
    // The fit runs in twips: a natural 1000 × 800 at 15 twips per pixel is fitted as 15000 ×
    // 12000.
    const geometry::fitted f = geometry::fit_rule(natural.width() * k, natural.height() * k, area_width, area_height);
    // Rounding can give 0 for a thin picture, so each side is kept at least 1.
    return QSize(std::max(1, int(std::lround(f.width / k))), std::max(1, int(std::lround(f.height / k))));
}

QSize target::shown_size(QSize natural) const
{
    const QSize logical = logical_size(natural);
    if (is_natural() || natural.isEmpty() || pixel_ratio <= 1)
        return logical;
    // The device size never exceeds the picture. Logical 800 × 600 at ratio 2 is 1600 × 1200, so a
    // 1200 × 900 picture returns 1200 × 900 rather than being enlarged.
    const QSize device(int(std::lround(logical.width() * pixel_ratio)),
                       int(std::lround(logical.height() * pixel_ratio)));
    return device.width() > natural.width() || device.height() > natural.height() ? natural : device;
}

file_identity identify(const QString& path)
{
    struct stat st {};
    // Any stat failure returns the default identity, whose size of -1 makes it invalid.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    file_identity id;
    id.size = std::int64_t(st.st_size);
    // Seconds and nanoseconds are combined, so two writes within one second still differ.
    id.mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = std::uint64_t(st.st_ino);
    id.device = std::uint64_t(st.st_dev);
    return id;
}

} // namespace pictures
