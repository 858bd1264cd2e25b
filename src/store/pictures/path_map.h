#pragma once
#include "store/files/data_files.h"
#include "store/pictures/picture_paths.h"

#include <QString>
#include <QStringList>

// The notebook's path map file: where the folders its image lists name now
// live on this machine. Two lines an entry, the stored folder and then the
// folder here, in code page 932 with CR LF like every data file.
namespace store {

inline const QString path_map_file = QStringLiteral("pathmap.dat");

struct path_map_read {
    bool exists = false;
    path_map map;      // empty when the file is missing or damaged
    QString error;     // a damaged or unreadable file, named for the user
};
// A damaged file never stops the notebook from opening: it is named in the
// error and taken as empty.
path_map_read load_path_map(const QString& app_dir);
// Through the safe write; refuses folders that the file cannot hold.
result save_path_map(const QString& app_dir, const path_map& map);

// The map with the entry added; an entry for the same stored folder (letter
// case ignored) is replaced in its place.
path_map with_entry(const path_map& map, const path_map_entry& entry);

// What stands against keeping an entry: an empty or partial folder, a folder
// here that does not exist, a loop with the other entries, characters the
// file cannot hold. Empty when it can be kept.
QString entry_problem(const path_map& map, const path_map_entry& entry);
// Entries of a kept map that point nowhere or lead round in a circle, one
// message each, for the user to see.
QStringList map_problems(const path_map& map);

} // namespace store
