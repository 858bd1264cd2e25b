#pragma once
#include "picture.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <optional>

template <typename T> class QFutureWatcher;

// Thumbnails for the windows that choose pictures: the camera's EXIF
// thumbnail where the file has one, else a reduced decode, made off the
// windows' thread and kept in memory (never in the notebook).
namespace pictures {

constexpr int thumbnail_side = 96;   // pixels, the longer side at most

// Null when the file cannot be read as a picture.
QImage make_thumbnail(const QString& path, int side = thumbnail_side);

// Thumbnails made before, by path and the file's identity, bounded by the
// bytes of their pixels. Safe to use from any thread.
class thumbnail_cache {
public:
    explicit thumbnail_cache(qint64 budget_bytes = qint64(32) * 1024 * 1024) : budget_(budget_bytes) {}

    // `side` is the thumbnail's longer side at most, in device pixels: one
    // kept at another side is not found.
    std::optional<QImage> find(const QString& path, const file_identity& id, int side = thumbnail_side) const;
    void insert(const QString& path, const file_identity& id, const QImage& image, int side = thumbnail_side);
    // The thumbnail from the cache, or made now and kept.
    QImage get(const QString& path, int side = thumbnail_side);
    // Thumbnails made (not found) through get.
    int made() const { return made_; }

private:
    struct entry {
        file_identity id;
        QImage image;
        int side = thumbnail_side;
    };
    mutable QMutex mutex_;
    QHash<QString, entry> entries_;
    std::deque<QString> order_;   // oldest first
    qint64 bytes_ = 0;
    qint64 budget_;
    std::atomic<int> made_{0};
};

struct made_thumbnail {
    QString path;
    QImage image;   // null: not a picture
};

// Makes the thumbnails of a list of files in the background, in the list's
// order. A new request drops the one before: nothing more comes of it.
class thumbnail_loader : public QObject {
    Q_OBJECT
public:
    explicit thumbnail_loader(thumbnail_cache& cache, QObject* parent = nullptr);
    ~thumbnail_loader() override;   // stops and waits for its work

    // On a screen of pixel_ratio device pixels to a logical one, the
    // thumbnails have as many more pixels, to be shown at the logical side.
    void request(const QStringList& paths, double pixel_ratio = 1);
    void cancel();
    bool busy() const { return current_ != nullptr; }

signals:
    void thumbnail_ready(const QString& path, const QImage& image);
    void finished();

private:
    thumbnail_cache& cache_;
    QFutureWatcher<made_thumbnail>* current_ = nullptr;
};

} // namespace pictures
