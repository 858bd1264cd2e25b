#pragma once
#include "store/pictures/picture_paths.h"
#include "store/table/memo_records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Gathering the pictures of chosen memos into the notebook folder: each
// picture outside it is copied into pictures/yyyy/mm/ (copy_into_notebook)
// and the memo's image list is rewritten to name the copy, titles and order
// kept. The originals are only read. One memo at a time, each image list
// replaced whole, so a stop or a crash between memos leaves every list as it
// was or as it is meant to be.
namespace store {

struct consolidation {
    int memos = 0;           // memos whose image lists were looked at
    int memos_changed = 0;   // image lists rewritten
    int copied = 0;          // pictures copied into the notebook
    int reused = 0;          // pictures whose content the notebook held already
    int inside = 0;          // pictures already inside the notebook, left as they are
    QStringList missing;     // stored paths of pictures not found, left as they are
    QStringList failures;    // messages: pictures not copied, image lists not read (left as they are)
    QString backup_error;    // the day's backup could not be made; the run went ahead
    QString error;           // an image list could not be written: the run ended there
    bool stopped = false;    // ended on request before the last memo
};

struct consolidation_hooks {
    std::function<bool()> stop;              // asked before each memo and each picture
    std::function<void(int done)> progress;  // memos done so far, after each one
};

// memos: the memos to gather, by number and date (the date picks the month
// folder); map: the path map in use, to find pictures stored as on another
// machine. Makes the day's backup first and records the notebook's folder
// (basho.dat) before the first image list is written.
consolidation consolidate_pictures(const QString& app_dir, const std::vector<memo_rec>& memos, const path_map& map,
                                   const consolidation_hooks& hooks = {}, const QDate& today = QDate::currentDate());

} // namespace store
