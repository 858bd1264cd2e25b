#pragma once
#include "store/pictures/missing_work.h"
#include "store/pictures/picture_paths.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One pass over folder trees for files with wanted names, shared by the two
// searches for missing pictures. Read with readdir: a tree of a few hundred
// thousand photos should not cost a QFileInfo a file, nor a stat a file whose
// size decides nothing.
namespace store {

struct found_file {
    int folder = 0;      // index into tree_walk::folders
    qint64 size = -1;    // -1: not read (read_sizes), or not readable
    std::string name;    // the bytes on disk: a short name costs no allocation
};

struct tree_walk {
    // name key (name_key) -> where it was found, the files of one folder
    // together; filled in only for the keys present before the walk.
    QHash<QString, std::vector<found_file>> found;
    std::vector<QString> folders;   // read, absolute, without a trailing "/" (but "/")
    int folders_read = 0;

    QString path_of(const found_file& f) const;
};

// A name found in more folders than this says nothing about where a picture went.
constexpr size_t most_places = 256;

// Walks every root (links followed, each folder once, none starting with "."
// below a root), counting folders read in control.done. False when stopped.
// threads 0: as many as the machine has cores, at most four.
bool walk_trees(tree_walk& walk, const QStringList& roots, work_control& control, int threads = 0);

// Reads the sizes of files found by the walk, a folder at a time, on the
// pool as the walk does. False when stopped.
bool read_sizes(const tree_walk& walk, std::vector<found_file*> files, work_control& control, int threads = 0);

// The map entry that takes a stored folder onto a folder here holding its
// pictures: the two paths agree from the end, up to the entry's two folders.
// Nothing when they agree beyond what the stored path's start may lose (the
// drive, the share).
std::optional<path_map_entry> entry_between(const path_parts& stored, const QString& found);

// Makes the names of the missing pictures the ones looked for; false when
// there are none.
bool want_names(tree_walk& walk, const std::vector<missing_folder>& missing);

// For each stored folder, the folders here (indexes into tree_walk::folders)
// with how many of its missing pictures each resolves.
using folder_counts = std::vector<std::pair<const missing_folder*, QHash<int, int>>>;
// The map entries these counts suggest, summed over the stored folders, most
// pictures first and of those the shortest stored folder; at most `most`.
std::vector<mapping_proposal> ranked_proposals(const folder_counts& counts, const tree_walk& walk, int most);

// Walks the roots for the missing pictures' names and proposes the map
// entries that `count` makes of the walk; count gives nothing when it was
// stopped.
using walk_counter = std::function<std::optional<folder_counts>(tree_walk&)>;
tree_search search_by_names(const std::vector<missing_folder>& missing, const QStringList& roots,
                            work_control& control, int most, const walk_counter& count);

// A stored folder compared whole without regard to letter case.
QString folder_key(const QString& folder);

} // namespace store
