#pragma once
#include "picture.h"

#include <QString>

#include <list>
#include <optional>

// Decoded pictures kept for a title clicked again, a refit or 前 back to the
// last picture, bounded by the bytes of their pixels. Lives on the windows'
// thread; the loaders of a run share the one it was handed (picture_caches).
namespace pictures {

class picture_cache {
public:
    static constexpr qint64 default_budget = qint64(48) * 1024 * 1024;

    explicit picture_cache(qint64 budget_bytes = default_budget);

    // The natural size of a file decoded before, if it has not changed since.
    std::optional<QSize> natural_size(const QString& path, const file_identity& id) const;
    // The final picture at exactly `shown`: as kept, or scaled down from a
    // larger one of the same file (and then kept too).
    std::optional<picture> find(const QString& path, const file_identity& id, QSize shown);
    // A preview kept for a picture too large to keep whole.
    std::optional<picture> find_preview(const QString& path, const file_identity& id, QSize shown) const;

    // Keeps a picture unless it alone is larger than the budget; the least
    // recently used go first. Entries of the path with another identity go.
    void insert(const QString& path, const file_identity& id, const picture& p);
    void clear();

    qint64 bytes() const { return bytes_; }
    qint64 budget() const { return budget_; }

private:
    struct entry {
        QString path;
        file_identity id;
        picture pic;
        qint64 bytes;
    };
    using list = std::list<entry>;
    list::iterator touch(list::iterator it);
    void drop_stale(const QString& path, const file_identity& id);

    list entries_;   // most recently used first
    qint64 bytes_ = 0;
    qint64 budget_;
};

} // namespace pictures
