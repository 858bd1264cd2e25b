/*
 * Keeps decoded pictures in a list ordered by last use, with bytes_ the sum of the entries' sizes.
 * After each insert bytes_ is at most budget_. Entries match on path and file identity. find
 * serves final pictures at an exact size, or scales a larger one down and inserts the copy.
 * find_preview serves previews only. insert drops entries of the path with another identity before
 * adding its own.
 */
#include "picture_cache.h"

namespace pictures {

picture_cache::picture_cache(qint64 budget_bytes) : budget_(budget_bytes) {}

std::optional<QSize> picture_cache::natural_size(const QString& path, const file_identity& id) const
{
    // The first entry that matches gives the natural size, whether it is a preview or a final
    // picture.
    for (const entry& e : entries_)
        if (e.path == path && e.id == id)
            return e.pic.natural;
    return std::nullopt;
}

picture_cache::list::iterator picture_cache::touch(list::iterator it)
{
    // splice moves the node to the front without copying it, so the iterator stays valid.
    entries_.splice(entries_.begin(), entries_, it);
    return entries_.begin();
}

std::optional<picture> picture_cache::find(const QString& path, const file_identity& id, QSize shown)
{
    auto larger = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // Previews are never scaled up into a final picture.
        if (it->path != path || it->id != id || it->pic.preview)
            continue;
        const QSize s = it->pic.image.size();
        if (s == shown)
            return touch(it)->pic;
        // The smallest one that covers the size scales fastest and best.
        if (s.width() >= shown.width() && s.height() >= shown.height() &&
            (larger == entries_.end() || qint64(s.width()) * s.height() <
                                             qint64(larger->pic.image.width()) * larger->pic.image.height()))
            larger = it;
    }
    if (larger == entries_.end())
        return std::nullopt;
    picture p = touch(larger)->pic;
    // shown is the exact target, so the aspect ratio is not kept a second time.
    p.image = p.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (p.image.isNull())
        return std::nullopt;
    p.shown = shown;
    // The scaled copy is kept as well; the larger one it came from stays too.
    insert(path, id, p);
    return p;
}

std::optional<picture> picture_cache::find_preview(const QString& path, const file_identity& id, QSize shown) const
{
    for (const entry& e : entries_)
        if (e.path == path && e.id == id && e.pic.preview && e.pic.shown == shown)
            return e.pic;
    return std::nullopt;
}

void picture_cache::drop_stale(const QString& path, const file_identity& id)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Same path with another identity means the file has changed since it was decoded.
        if (it->path == path && it->id != id) {
            bytes_ -= it->bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void picture_cache::insert(const QString& path, const file_identity& id, const picture& p)
{
    if (!id.valid() || !p.ok())
        return;
    drop_stale(path, id);
    const qint64 size = p.image.sizeInBytes();
    // Entries of an older file are already gone even when the new picture is too large to keep.
    if (size > budget_)
        return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // Only one entry is kept per path, kind and shown size; an older one is replaced.
        if (it->path == path && it->pic.preview == p.preview && it->pic.shown == p.shown) {
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    }
    entries_.push_front(entry{path, id, p, size});
    bytes_ += size;
    // The new entry alone fits the budget, so eviction from the back stops before reaching it.
    while (bytes_ > budget_ && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}

void picture_cache::clear()
{
    entries_.clear();
    bytes_ = 0;
}

} // namespace pictures
