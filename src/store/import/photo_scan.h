#pragma once
#include "store/import/photo_days.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Reading a folder of photos for an import: which files are pictures, when
// each was taken, and which the notebook holds already. Runs off the windows'
// thread on copies; nothing here touches the notebook's tables.
namespace store::import {

// The picture files under folder (picture names only, as the picker takes
// them), in the sub-folders too when asked, hidden entries left out, sorted.
QStringList photo_files(const QString& folder, bool subfolders);

// The pictures the notebook holds: their stored paths, and their sizes for
// telling a copy elsewhere by its size and content.
class known_pictures {
public:
    // stop: polled between memos; true ends the reading early.
    static known_pictures of_notebook(const QString& app_dir, const QStringList& memo_numbers,
                                      const std::function<bool()>& stop = {});
    void add(const QString& stored_path);
    // Takes in what another reading of other memos found.
    void merge(const known_pictures& other);
    // The same path, or a file of the same size and content as one the notebook holds.
    bool holds(const QString& path, qint64 size);
    int count() const { return int(paths_.size()); }

private:
    QSet<QString> paths_;
    QMultiHash<qint64, QString> by_size_;   // files found on disk by size
    QHash<QString, QByteArray> hashes_;     // content hashes worked out so far
};

// What the head of a photo file tells (pictures::read_photo_head).
struct head_facts {
    bool readable = false;
    QByteArray taken;   // EXIF date text, or empty
};
using head_reader = std::function<head_facts(const QString& path)>;

struct scan_result {
    std::vector<photo> photos;
    QStringList damaged;   // files with a picture's name that cannot be read as one
    bool stopped = false;
};

// Dates every file; progress(done, total) after each, returning false to stop.
scan_result scan_photos(const QStringList& files, const head_reader& read_head, known_pictures& known,
                        const std::function<bool(int done, int total)>& progress = {});

// The message naming the files an import leaves out as damaged.
QString damaged_message(const QStringList& damaged);

} // namespace store::import
