#pragma once
#include "store/import/photo_scan.h"

#include <QObject>
#include <QString>
#include <QStringList>

template <typename T> class QFutureWatcher;

// Reads a folder of photos off the windows' thread: the notebook's pictures
// first, then each photo's date, with progress and a stop.
class photo_reading : public QObject {
    Q_OBJECT
public:
    explicit photo_reading(QObject* parent = nullptr);
    ~photo_reading() override;   // stops and waits for the reading

    // memo_numbers: the notebook's memos, whose pictures count as known.
    void start(const QString& folder, bool subfolders, const QString& app_dir, const QStringList& memo_numbers);
    void stop();
    bool running() const { return watcher_ != nullptr; }

signals:
    void progress(int done, int total);
    // stopped: 中止 ended the reading; the result is then empty.
    void finished(const store::import::scan_result& result, bool stopped);

private:
    QFutureWatcher<store::import::scan_result>* watcher_ = nullptr;
};
