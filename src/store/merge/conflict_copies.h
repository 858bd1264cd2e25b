#pragma once
#include "store/files/data_files.h"

#include <QString>
#include <optional>
#include <vector>

// Other versions of the notebook's data files left beside them: by a sync
// engine when two machines changed a file (Syncthing, Nextcloud, Dropbox), or
// by ペリオ itself when another program had changed a file it was writing.
namespace store {

enum class copy_kind { index, bunrui1, bunrui2, settings, memo_text, image_list, trash_index };

struct conflict_copy {
    QString path;        // the copy itself
    QString original;    // the data file it is a version of
    copy_kind kind = copy_kind::index;
    qint64 memo_no = 0;  // memo files: the memo's number
};

// The data file a file name in the notebook folder (folder ""), its memo
// folder ("memo") or its trash folder ("gomi") is a conflict copy of, if it
// is one.
std::optional<conflict_copy> recognise_conflict_copy(const QString& app_dir, const QString& folder,
                                                     const QString& name);

// Every conflict copy in the notebook folder, its memo folder and its trash
// folder, the index's first, then by name.
std::vector<conflict_copy> find_conflict_copies(const QString& app_dir);

// Moves a copy into the notebook's trash folder under its own name (a number
// added on a clash), never replacing a file there. A copy of the trash's own
// index, in that folder already, takes settled_prefix before its name, which
// no copy's name matches. Returns the new path.
inline const QString settled_prefix = QStringLiteral("tougouzumi-");
struct kept_in_trash {
    result r;
    QString path;
};
kept_in_trash move_copy_to_trash(const QString& app_dir, const QString& path);

} // namespace store
