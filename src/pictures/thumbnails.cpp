/*
 * Makes small thumbnails from a photo's embedded JPEG thumbnail, or else from a reduced full
 * decode, then caches and loads them in the background. thumbnail_cache holds them under a mutex,
 * keyed by path and checked against the file's identity and side, and evicts by insertion age to
 * stay within a byte budget. thumbnail_loader runs the cache's get over a list of paths with
 * QtConcurrent::mapped and forwards each result through a watcher. A new request or cancel
 * replaces current_, and every lambda compares its watcher with current_, so results from a
 * superseded request are dropped.
 */
#include "thumbnails.h"

#include "decoder.h"
#include "jpeg_decoder.h"
#include "photo_head.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace pictures {
namespace {

// Nobody looks at a thumbnail before it is whole.
class without_previews : public decode_progress {
public:
    bool wants_previews() const override { return false; }
};

} // namespace

QImage make_thumbnail(const QString& path, int side)
{
    // An unreadable head ends the attempt with a null image, without trying a full decode.
    const photo_head head = read_photo_head(path);
    if (!head.readable)
        return {};
    QImage image;
    if (!head.thumbnail.isEmpty())
        image = detail::decode_small_jpeg(head.thumbnail, side, head.orientation);
    // Reached when the file has no embedded thumbnail or it failed to decode.
    if (image.isNull()) {
        // The decoder reduces a JPEG while it decodes it, so a large photo costs little.
        constexpr double twips_per_pixel = 15;
        without_previews quiet;
        // The box is given in twips at 15 a pixel, so side 96 asks for 1440 by 1440 twips, that is
        // 96 by 96 pixels.
        image = decode(path, target::fit(side * twips_per_pixel, side * twips_per_pixel, twips_per_pixel), quiet)
                    .result.image;
    }
    if (image.isNull())
        return {};
    // Only shrinks, keeping the aspect: a 160×120 embedded thumbnail at side 96 becomes 96×72, and
    // a smaller one keeps its size.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> thumbnail_cache::find(const QString& path, const file_identity& id, int side) const
{
    QMutexLocker lock(&mutex_);
    const auto it = entries_.constFind(path);
    // A changed file has another identity and misses, as does a thumbnail kept at another side;
    // insert later replaces that entry.
    if (it == entries_.cend() || it->id != id || it->side != side)
        return std::nullopt;
    return it->image;
}

void thumbnail_cache::insert(const QString& path, const file_identity& id, const QImage& image, int side)
{
    QMutexLocker lock(&mutex_);
    // A replaced entry keeps its place in order_, so eviction age counts from the path's first
    // insertion.
    if (const auto old = entries_.constFind(path); old != entries_.cend())
        bytes_ -= old->image.sizeInBytes();
    else
        order_.push_back(path);
    entries_.insert(path, {id, image, side});
    bytes_ += image.sizeInBytes();
    // Evicts oldest first; a single image larger than the budget evicts even itself.
    while (bytes_ > budget_ && !order_.empty()) {
        const auto it = entries_.find(order_.front());
        if (it != entries_.end()) {
            bytes_ -= it->image.sizeInBytes();
            entries_.erase(it);
        }
        order_.pop_front();
    }
}

QImage thumbnail_cache::get(const QString& path, int side)
{
    const file_identity id = identify(path);
    if (const std::optional<QImage> kept = find(path, id, side))
        return *kept;
    const QImage made = make_thumbnail(path, side);
    ++made_;
    // Without a valid identity nothing is kept, so such a file is made again on every call; null
    // thumbnails of valid files are kept.
    if (id.valid())
        insert(path, id, made, side);
    return made;
}

thumbnail_loader::thumbnail_loader(thumbnail_cache& cache, QObject* parent) : QObject(parent), cache_(cache) {}

thumbnail_loader::~thumbnail_loader()
{
    // Each watcher is disconnected first so no signal reaches the loader being destroyed, then
    // waited for so no worker runs afterwards.
    for (QFutureWatcherBase* w : findChildren<QFutureWatcherBase*>()) {
        w->disconnect(this);
        w->cancel();
        w->waitForFinished();
    }
}

void thumbnail_loader::request(const QStringList& paths, double pixel_ratio)
{
    cancel();
    auto* w = new QFutureWatcher<made_thumbnail>(this);
    current_ = w;
    connect(w, &QFutureWatcherBase::resultReadyAt, this, [this, w](int i) {
        if (w == current_) {
            const made_thumbnail t = w->resultAt(i);
            emit thumbnail_ready(t.path, t.image);
        }
    });
    connect(w, &QFutureWatcherBase::finished, this, [this, w] {
        // Every watcher, superseded ones included, deletes itself here; only the current one emits
        // finished.
        w->deleteLater();
        if (w != current_)
            return;
        current_ = nullptr;
        emit finished();
    });
    // On every core; the results come back in the order asked.
    thumbnail_cache* cache = &cache_;
    // A ratio of 1.5 gives 144; ratios below 1 are clamped, so the side is never below 96.
    const int side = int(std::lround(thumbnail_side * std::max(1.0, pixel_ratio)));
    w->setFuture(QtConcurrent::mapped(paths, [cache, side](const QString& path) {
        // The workers capture only the cache pointer and side, never the loader.
        return made_thumbnail{path, cache->get(path, side)};
    }));
}

void thumbnail_loader::cancel()
{
    // Clearing current_ makes busy false at once and silences results the cancelled watcher still
    // delivers.
    if (!current_)
        return;
    current_->cancel();
    current_ = nullptr;
}

} // namespace pictures
