#pragma once
#include "store/table/state.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

// The web album: index.html, one page per memo, a page per category name, one
// style sheet, reduced pictures and thumbnails, optionally the originals.
namespace album {

inline constexpr int picture_max_side = 1600;
inline constexpr int thumbnail_max_side = 120;

struct request {
    QString app_dir;               // the notebook folder, ending with the separator
    std::vector<memo_rec> memos;   // the memos to export, in the grid's order
    QString folder;                // where the album goes
    bool originals = false;        // also copy each picture file at natural size
    int threads = 0;               // 0: one for each core
};

struct progress {
    int done = 0;
    int total = 0;
    QString memo;                  // date and title of the memo just written
};

struct outcome {
    bool ok = false;               // an album is in place (also after a stop)
    bool stopped = false;
    int pages = 0;                 // memo pages in the album
    QString folder;
    QString index_path;
    QString error;                 // why nothing was written
    QStringList warnings;          // memo files that could not be read, leftovers
};

// Empty when the folder may take an album; otherwise the message for the user.
QString folder_problem(const QString& folder);

// Writes the album into a staging folder beside request.folder and swaps it in
// at the end. Runs on the caller's thread and uses a pool of workers for the
// pages; on_progress is called on the caller's thread. When stop becomes true
// the memos being written are finished or dropped and the album holds the
// pages done so far; when none was done, the folder is left as it was (not
// ok, stopped, with a message).
outcome write(const request& r, const std::function<void(const progress&)>& on_progress,
              const std::atomic<bool>& stop);

} // namespace album
