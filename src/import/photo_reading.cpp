#include "import/photo_reading.h"

#include "pictures/photo_head.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using store::import::scan_result;

store::import::head_facts read_head(const QString& path)
{
    const pictures::photo_head h = pictures::read_photo_head(path);
    return {h.readable, h.taken};
}

void read_photos(QPromise<scan_result>& promise, const QString& folder, bool subfolders, const QString& app_dir,
                 const QStringList& memo_numbers)
{
    auto stopped = [&promise] { return promise.isCanceled(); };
    store::import::known_pictures known = store::import::known_pictures::of_notebook(app_dir, memo_numbers, stopped);
    const QStringList files = store::import::photo_files(folder, subfolders);
    promise.setProgressRange(0, int(files.size()));
    scan_result r = store::import::scan_photos(files, read_head, known, [&](int done, int) {
        promise.setProgressValue(done);
        return !stopped();
    });
    if (!stopped())
        promise.addResult(std::move(r));
}

} // namespace

photo_reading::photo_reading(QObject* parent) : QObject(parent) {}

photo_reading::~photo_reading()
{
    if (watcher_) {
        watcher_->disconnect(this);
        watcher_->cancel();
        watcher_->waitForFinished();
    }
}

void photo_reading::start(const QString& folder, bool subfolders, const QString& app_dir,
                          const QStringList& memo_numbers)
{
    stop();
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
        const bool stopped = w->isCanceled() || w->future().resultCount() == 0;
        emit finished(stopped ? scan_result{} : w->result(), stopped);
    });
    w->setFuture(QtConcurrent::run(read_photos, folder, subfolders, app_dir, memo_numbers));
}

void photo_reading::stop()
{
    if (watcher_)
        watcher_->cancel();
}
