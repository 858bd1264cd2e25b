/*
 * Runs decodes on a shared thread pool for the windows' thread. request serves the cache first;
 * otherwise it starts a job or takes over a running prefetch of the same picture. prefetch queues
 * paths that are decoded one at a time while no shown picture is decoding. Each job is shared by
 * the pool thread, its watcher and the loader; pool threads touch only its atomics and, under its
 * lock, owner. Results reach on_done through the watcher and previews reach on_preview through
 * queued calls, and tickets make results of older requests fall away.
 */
#include "picture_loader.h"

#include "picture_cache.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace pictures {

struct picture_loader::job {
    QString path;
    target where;
    decode_function decode;
    // A copy of the cache budget, so the decode thread can read it without touching the cache.
    qint64 budget = 0;
    std::atomic<bool> cancelled{false};     // by the loader: the result is not wanted
    std::atomic<bool> enough{false};        // by the decode: a prefetch got all it can keep
    std::atomic<bool> preview_only{false};  // a prefetch of a picture too large to keep stops at its preview
    std::mutex lock;
    picture_loader* owner = nullptr;        // null once the loader is gone; under lock
    // The windows' thread only:
    quint64 ticket = 0;
    bool prefetch = false;
    bool preview_shown = false;  // a kept preview went out already: the decode's own adds nothing
    // Kept so that a request taking over the job can show it at once, and so on_done can keep it
    // in the cache.
    picture last_preview;
};

namespace {

decode_function& default_decode()
{
    // Empty unless set_default_decode has been called; the constructor falls back on decode when
    // it is empty.
    static decode_function f;
    return f;
}

QThreadPool* pool()
{
    // Never destroyed: decodes still running at exit end with the process.
    static QThreadPool* p = [] {
        auto* tp = new QThreadPool;
        // At least two threads, even where idealThreadCount reports one.
        tp->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return tp;
    }();
    return p;
}

} // namespace

class job_progress final : public decode_progress {
public:
    explicit job_progress(std::shared_ptr<picture_loader::job> j) : j_(std::move(j)) {}
    // Either flag stops the decode. on_done tells them apart by looking at cancelled alone.
    bool cancelled() const override { return j_->cancelled.load() || j_->enough.load(); }
    void preview(const picture& p) override
    {
        {
            // The owner is read here, under the lock, and the call is queued on
            // it: Qt drops it if the loader goes before it runs.
            std::lock_guard<std::mutex> g(j_->lock);
            if (picture_loader* owner = j_->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, j = j_, p] { owner->on_preview(j, p); }, Qt::QueuedConnection);
        }
        // A prefetch stops after a preview when the preview's shown size at 3 bytes a pixel is
        // over the budget. With 48 MB, 4000 × 4500 × 3 is 54,000,000 bytes, more than 50,331,648,
        // so the whole picture could not be kept.
        if (j_->preview_only.load() && qint64(p.shown.width()) * p.shown.height() * 3 > j_->budget)
            j_->enough = true;
    }

private:
    std::shared_ptr<picture_loader::job> j_;
};

namespace {

// One decode on a pool thread; its result comes back through the job's watcher.
decoded run_job(const std::shared_ptr<picture_loader::job>& j)
{
    decoded d;
    // A job stopped before a pool thread picked it up never decodes.
    if (j->cancelled.load()) {
        d.error = {failure::cancelled, j->path, QString()};
        return d;
    }
    job_progress progress(j);
    d = j->decode(j->path, j->where, progress);
    release_free_memory();
    return d;
}

} // namespace

// Uses the function set by set_default_decode when there is one, otherwise the library's decode.
picture_loader::picture_loader(picture_cache& cache, QObject* parent)
    : picture_loader(default_decode() ? default_decode()
                                      : decode_function([](const QString& path, const target& where,
                                                           decode_progress& progress) {
                                            return decode(path, where, progress);
                                        }),
                     cache, parent)
{
}

void picture_loader::set_default_decode(decode_function decode) { default_decode() = std::move(decode); }

picture_loader::picture_loader(decode_function decode, picture_cache& cache, QObject* parent)
    : QObject(parent), decode_(std::move(decode)), cache_(&cache)
{
    // Registered so that these types can travel in queued calls and signals.
    qRegisterMetaType<pictures::picture>();
    qRegisterMetaType<pictures::picture_error>();
}

picture_loader::~picture_loader()
{
    // Clearing owner under the lock stops a pool thread from queuing a preview on this loader. The
    // watchers are children, so no result arrives after this.
    for (const auto& j : running_) {
        j->cancelled = true;
        std::lock_guard<std::mutex> g(j->lock);
        j->owner = nullptr;
    }
}

// The pool is shared, so this also waits for decodes started by other loaders.
bool picture_loader::wait_for_idle(int msecs) { return pool()->waitForDone(msecs); }

std::shared_ptr<picture_loader::job> picture_loader::start(const QString& path, const target& where, quint64 ticket,
                                                           bool prefetch)
{
    auto j = std::make_shared<job>();
    j->path = path;
    j->where = where;
    j->decode = decode_;
    j->budget = cache_->budget();
    j->owner = this;
    j->ticket = ticket;
    j->prefetch = prefetch;
    // A prefetch starts limited to its preview; request clears the flag when it takes the job
    // over.
    j->preview_only = prefetch;
    running_.push_back(j);
    ++decodes_started_;
    // The watcher is the loader's child: once the loader is gone, no result comes.
    auto* watcher = new QFutureWatcher<decoded>(this);
    // finished arrives on the windows' thread. The watcher is deleted later because it is still
    // emitting.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, j, watcher] {
        watcher->deleteLater();
        on_done(j, watcher->result());
    });
    watcher->setFuture(QtConcurrent::task([j] { return run_job(j); })
                           .onThreadPool(*pool())
                           .withPriority(prefetch ? 0 : 1)
                           .spawn());
    return j;
}

void picture_loader::stop(const std::shared_ptr<job>& j)
{
    // Only sets the flag; the job ends on its own and its result still passes through on_done.
    if (j)
        j->cancelled = true;
}

std::optional<QSize> picture_loader::known_natural_size(const QString& path) const
{
    const file_identity id = identify(path);
    if (!id.valid())
        return std::nullopt;
    return cache_->natural_size(path, id);
}

bool picture_loader::cached(const QString& path, const target& where) const
{
    const file_identity id = identify(path);
    if (!id.valid())
        return false;
    const std::optional<QSize> natural = cache_->natural_size(path, id);
    if (!natural)
        return false;
    const QSize shown = where.shown_size(*natural);
    // find may scale a larger entry and insert the copy, so this check can add to the cache.
    return cache_->find(path, id, shown) || cache_->find_preview(path, id, shown);
}

quint64 picture_loader::request(const QString& path, const target& where)
{
    stop(current_job_);
    current_job_.reset();
    // A new ticket makes every queued delivery and late signal of earlier requests fall away.
    const quint64 ticket = ++last_ticket_;
    current_ticket_ = ticket;
    delivering_ = 0;

    bool preview_shown = false;
    const file_identity id = identify(path);
    if (id.valid()) {
        if (const std::optional<QSize> natural = cache_->natural_size(path, id)) {
            const QSize shown = where.shown_size(*natural);
            if (const std::optional<picture> hit = cache_->find(path, id, shown)) {
                // Even a cache hit is delivered through the event loop, so the caller has the
                // ticket before the signal arrives.
                deliver_later(ticket, *hit);
                return ticket;
            }
            // A kept preview goes out now and the decode still runs; preview_shown keeps
            // on_preview from sending another.
            if (const std::optional<picture> quick = cache_->find_preview(path, id, shown)) {
                deliver_later(ticket, *quick);
                preview_shown = true;
            }
        }
    }

    if (prefetch_job_ && prefetch_job_->path == path && prefetch_job_->where == where) {
        // A prefetch of this very picture: let it finish the picture for us.
        prefetch_job_->preview_only = false;
        // A prefetch that has already stopped at its preview, or was cancelled, is not taken over;
        // it is queued again and a new job starts.
        if (!prefetch_job_->enough.load() && !prefetch_job_->cancelled.load()) {
            current_job_ = std::move(prefetch_job_);
            current_job_->ticket = ticket;
            current_job_->prefetch = false;
            if (current_job_->last_preview.ok())
                deliver_later(ticket, current_job_->last_preview);
            return ticket;
        }
    }
    if (prefetch_job_) {
        // The shown picture comes first; the prefetch starts again later.
        prefetch_queue_.prepend(prefetch_job_->path);
        stop(prefetch_job_);
        prefetch_job_.reset();
    }
    current_job_ = start(path, where, ticket, false);
    current_job_->preview_shown = preview_shown;
    return ticket;
}

void picture_loader::cancel()
{
    stop(current_job_);
    current_job_.reset();
    current_ticket_ = 0;
    delivering_ = 0;
    // With no shown decode running, a prefetch may start.
    start_next_prefetch();
}

void picture_loader::prefetch(const QStringList& paths, const target& where)
{
    prefetch_queue_ = paths;
    prefetch_target_ = where;
    // The running prefetch is kept only while its path is still listed and its target is
    // unchanged, and its path is taken off the queue so it is not decoded twice.
    if (prefetch_job_ && (!paths.contains(prefetch_job_->path) || prefetch_job_->where != where)) {
        stop(prefetch_job_);
        prefetch_job_.reset();
    }
    if (prefetch_job_)
        prefetch_queue_.removeAll(prefetch_job_->path);
    start_next_prefetch();
}

void picture_loader::start_next_prefetch()
{
    // One decode at a time: a prefetch never slows the shown picture down nor
    // adds its buffers to the shown picture's.
    if (current_job_ || prefetch_job_)
        return;
    while (!prefetch_queue_.isEmpty()) {
        const QString path = prefetch_queue_.takeFirst();
        // Pictures already in the cache for this target are skipped.
        if (cached(path, prefetch_target_))
            continue;
        prefetch_job_ = start(path, prefetch_target_, 0, true);
        return;
    }
}

void picture_loader::deliver_later(quint64 ticket, const picture& p)
{
    if (!p.preview)
        delivering_ = ticket;
    QMetaObject::invokeMethod(
        this,
        [this, ticket, p] {
            // A delivery for a request that has since been replaced or cancelled is dropped.
            if (ticket != current_ticket_)
                return;
            if (p.preview) {
                emit preview_ready(ticket, p);
                return;
            }
            delivering_ = 0;
            // A slot may delete the loader, so it is checked before the next prefetch starts.
            QPointer<picture_loader> alive(this);
            emit picture_ready(ticket, p);
            if (alive)
                start_next_prefetch();
        },
        Qt::QueuedConnection);
}

void picture_loader::on_preview(const std::shared_ptr<job>& j, const picture& p)
{
    j->last_preview = p;
    // Previews of a prefetch are stored but not sent out, and none are sent after a cached preview
    // has gone out.
    if (j == current_job_ && j->ticket == current_ticket_ && !j->cancelled.load() && !j->preview_shown)
        emit preview_ready(j->ticket, p);
}

void picture_loader::on_done(const std::shared_ptr<job>& j, const decoded& d)
{
    running_.erase(std::remove(running_.begin(), running_.end(), j), running_.end());
    // Kept under the identity the decode reports, not one read here.
    if (d.ok())
        cache_->insert(j->path, d.identity, d.result);
    // The preview is cached when the final picture failed or is larger than the whole budget, so
    // find_preview can serve it next time.
    if (j->last_preview.ok() && (!d.ok() || d.result.image.sizeInBytes() > cache_->budget()))
        cache_->insert(j->path, d.identity, j->last_preview);
    if (j == prefetch_job_)
        prefetch_job_.reset();

    if (j == current_job_) {
        current_job_.reset();
        // Stopped by its own enough flag rather than by the loader: a prefetch taken over just as
        // it stopped at its preview is started again as a full decode with the same ticket.
        if (!d.ok() && d.error.kind == failure::cancelled && !j->cancelled.load()) {
            // A prefetch taken over just as it stopped at its preview.
            current_job_ = start(j->path, j->where, j->ticket, false);
            return;
        }
        QPointer<picture_loader> alive(this);
        if (d.ok())
            emit picture_ready(j->ticket, d.result);
        else if (d.error.kind != failure::cancelled)
            emit picture_failed(j->ticket, d.error);
        if (!alive)
            return;
    }
    // Any finished job frees the single decode slot for the next prefetch.
    start_next_prefetch();
}

} // namespace pictures
