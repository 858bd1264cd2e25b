#pragma once
#include "store/import/photo_scan.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

template <typename T> class QFutureWatcher;

// Reads a folder of photos off the windows' thread: each photo's date, and
// which of them the notebook holds, with progress and a stop.
class photo_reading : public QObject {
    Q_OBJECT
public:
    explicit photo_reading(QObject* parent = nullptr);
    ~photo_reading() override;   // stops and waits for the reading

    // Starts gathering the pictures the memos hold, which takes the longest
    // in a large notebook, so that it is done while the user picks a folder.
    // Called again when the memos change.
    void prepare(const QString& app_dir, const QStringList& memo_numbers);
    // memo_numbers: the notebook's memos, whose pictures count as known;
    // the gathering of prepare() is used when there was one.
    void start(const QString& folder, bool subfolders, const QString& app_dir, const QStringList& memo_numbers);
    void stop();
    bool running() const { return watcher_ != nullptr; }
    bool prepared() const { return known_.isValid() && known_.isFinished(); }

signals:
    void progress(int done, int total);
    // stopped: 中止 ended the reading; the result is then empty.
    void finished(const store::import::scan_result& result, bool stopped);

private:
    void end_gathering();

    QFutureWatcher<store::import::scan_result>* watcher_ = nullptr;
    QFuture<store::import::known_pictures> known_;
    std::shared_ptr<std::atomic<bool>> quit_gathering_;
};
