/*
 * Runs a photo-folder scan on worker threads. prepare gathers the notebook's known pictures in the
 * background, and start reads the folder's photo heads in batches across the thread pool, then
 * waits for that gathering and passes both to store::import::scan_photos. A QFutureWatcher brings
 * progress and the result back to the owner's thread, emitting finished with the result, or with
 * an empty one marked stopped. quit_gathering_ is shared with the gathering task so a new prepare
 * or the destructor can end it early. A watcher replaced by a later start is ignored through the w
 * == watcher_ checks.
 */
#include "import/photo_reading.h"

#include "pictures/photo_head.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using store::import::head_facts;
using store::import::known_pictures;
using store::import::scan_result;

head_facts read_head(const QString& path)
{
    // Only whether the head was readable and when the photo was taken are kept.
    const pictures::photo_head h = pictures::read_photo_head(path);
    return {h.readable, h.taken};
}

// Both halves of the memos at once: each picture is a stat, each memo a file.
known_pictures gather(const QString& app_dir, const QStringList& memo_numbers,
                      const std::shared_ptr<std::atomic<bool>>& quit)
{
    // The lambda holds its own copy of the shared flag, so the flag lives as long as the tasks
    // that read it.
    auto stop = [quit] { return quit->load(); };
    // For example, 7 numbers give half = 3: the first 3 are read on this thread and the last 4 on
    // another pool thread.
    const qsizetype half = memo_numbers.size() / 2;
    QFuture<known_pictures> second =
        QtConcurrent::run(known_pictures::of_notebook, app_dir, memo_numbers.mid(half), stop);
    known_pictures k = known_pictures::of_notebook(app_dir, memo_numbers.first(half), stop);
    k.merge(second.result());
    return k;
}

// The heads are read on every core, a batch at a time so that 中止 and the
// progress bar answer within a batch.
void read_photos(QPromise<scan_result>& promise, const QString& folder, bool subfolders,
                 QFuture<known_pictures> gathered)
{
    auto stopped = [&promise] { return promise.isCanceled(); };
    const QStringList files = store::import::photo_files(folder, subfolders);
    promise.setProgressRange(0, int(files.size()));
    // For example, 200 files are read as 64, 64, 64 and 8, with progress reaching 64, 128, 192 and
    // 200.
    constexpr qsizetype batch = 64;
    QHash<QString, head_facts> heads;
    heads.reserve(files.size());
    for (qsizetype from = 0; from < files.size(); from += batch) {
        if (stopped())
            return;
        const QStringList some = files.mid(from, batch);
        const QList<head_facts> read = QtConcurrent::blockingMapped<QList<head_facts>>(some, read_head);
        for (qsizetype i = 0; i < some.size(); ++i)
            heads.insert(some[i], read[i]);
        promise.setProgressValue(int(from + some.size()));
    }
    // Blocks until the gathering this scan was started with has finished.
    known_pictures known = gathered.result();
    scan_result r = store::import::scan_photos(
        files, [&heads](const QString& path) { return heads.value(path); }, known,
        [&](int, int) { return !stopped(); });
    // A cancelled scan adds no result, which the watcher's finished handler reads as stopped.
    if (!stopped())
        promise.addResult(std::move(r));
}

} // namespace

photo_reading::photo_reading(QObject* parent) : QObject(parent) {}

photo_reading::~photo_reading()
{
    if (watcher_) {
        // Disconnecting first keeps finished from being emitted into an object being destroyed.
        // Waiting keeps the task from outliving the object.
        watcher_->disconnect(this);
        watcher_->cancel();
        watcher_->waitForFinished();
    }
    end_gathering();
}

void photo_reading::end_gathering()
{
    if (!known_.isValid())
        return;
    quit_gathering_->store(true);
    known_.waitForFinished();
}

void photo_reading::prepare(const QString& app_dir, const QStringList& memo_numbers)
{
    // A scan under way waits for the gathering it started with, whole.
    if (known_.isValid() && !watcher_)
        quit_gathering_->store(true);
    // Each prepare gets a fresh flag, so quitting the old gathering cannot stop the new one.
    quit_gathering_ = std::make_shared<std::atomic<bool>>(false);
    known_ = QtConcurrent::run(gather, app_dir, memo_numbers, quit_gathering_);
}

void photo_reading::start(const QString& folder, bool subfolders, const QString& app_dir,
                          const QStringList& memo_numbers)
{
    // Cancels any earlier scan; its finished handler then sees w != watcher_ and only deletes its
    // watcher.
    stop();
    if (!known_.isValid())
        prepare(app_dir, memo_numbers);
    auto* w = new QFutureWatcher<scan_result>(this);
    watcher_ = w;
    connect(w, &QFutureWatcherBase::progressValueChanged, this, [this, w](int done) {
        if (w == watcher_)
            emit progress(done, w->progressMaximum());
    });
    connect(w, &QFutureWatcherBase::finished, this, [this, w] {
        w->deleteLater();
        if (w != watcher_)
            return;
        watcher_ = nullptr;
        // read_photos returns without a result when cancelled, so an empty result count also means
        // stopped.
        const bool stopped = w->isCanceled() || w->future().resultCount() == 0;
        emit finished(stopped ? scan_result{} : w->result(), stopped);
    });
    // known_ is passed as a future by value, so a later prepare does not change which gathering
    // this scan waits for.
    w->setFuture(QtConcurrent::run(read_photos, folder, subfolders, known_));
}

void photo_reading::stop()
{
    if (watcher_)
        watcher_->cancel();
}
