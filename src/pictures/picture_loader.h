#pragma once
#include "decoder.h"
#include "picture.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictures {

class picture_cache;

// How a loader decodes; the default is pictures::decode. Runs on a worker
// thread: it gets copies and must touch nothing shared.
using decode_function = std::function<decoded(const QString& path, const target& where, decode_progress& progress)>;

// Loads pictures for one view (a picture area, a preview, the viewer) off the
// windows' thread. Each request() gets a ticket and supersedes the one before:
// signals carry the ticket, and only the latest request's results are ever
// emitted, so a view never shows a picture it no longer wants. A picture comes
// as zero or more previews, then one picture_ready or picture_failed.
// Live on the windows' thread; destroying the loader while decodes run is safe
// (they are told to stop and their results are dropped).
class picture_loader : public QObject {
    Q_OBJECT
public:
    // Decodes with the default decode (pictures::decode) into `cache`, which
    // outlives the loader.
    explicit picture_loader(picture_cache& cache, QObject* parent = nullptr);
    picture_loader(decode_function decode, picture_cache& cache, QObject* parent = nullptr);
    ~picture_loader() override;

    // What loaders made from now on with the first constructor decode with;
    // an empty function brings pictures::decode back. Lets a test slow a
    // window's decodes down without reaching into the window.
    static void set_default_decode(decode_function decode);

    // Asks for the picture at `path` at the size `where` gives. A picture in
    // the cache is delivered from the event loop without decoding.
    quint64 request(const QString& path, const target& where);
    // Drops the current request: nothing more is emitted for it.
    void cancel();
    // Decodes these pictures in the background while no request is running,
    // into the cache (a picture too large for it keeps its preview there).
    // Replaces the previous list; a later request for one of them takes over
    // its decode if it is still running.
    void prefetch(const QStringList& paths, const target& where);

    quint64 current_ticket() const { return current_ticket_; }
    // True from a request until its picture_ready or picture_failed.
    bool busy() const { return current_job_ != nullptr || delivering_ != 0; }
    // The natural size of a picture decoded before, if its file has not changed since.
    std::optional<QSize> known_natural_size(const QString& path) const;
    // Decodes this loader has started (cache hits start none).
    int decodes_started() const { return decodes_started_; }

    // Waits until no decode of any loader runs; for tests and the end of the program.
    static bool wait_for_idle(int msecs = -1);

    struct job;   // one decode, shared with the worker that runs it

signals:
    void preview_ready(quint64 ticket, const pictures::picture& picture);
    void picture_ready(quint64 ticket, const pictures::picture& picture);
    void picture_failed(quint64 ticket, const pictures::picture_error& error);

private:
    friend class job_progress;

    std::shared_ptr<job> start(const QString& path, const target& where, quint64 ticket, bool prefetch);
    void stop(const std::shared_ptr<job>& j);
    void on_preview(const std::shared_ptr<job>& j, const picture& p);
    void on_done(const std::shared_ptr<job>& j, const decoded& d);
    void deliver_later(quint64 ticket, const picture& p);
    void start_next_prefetch();
    bool cached(const QString& path, const target& where) const;

    decode_function decode_;
    picture_cache* cache_;
    quint64 last_ticket_ = 0;
    quint64 current_ticket_ = 0;
    quint64 delivering_ = 0;   // the ticket whose picture comes from the cache on the event loop
    std::shared_ptr<job> current_job_;
    std::shared_ptr<job> prefetch_job_;
    std::vector<std::shared_ptr<job>> running_;
    QStringList prefetch_queue_;
    target prefetch_target_;
    int decodes_started_ = 0;
};

} // namespace pictures
