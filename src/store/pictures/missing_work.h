#pragma once
#include "store/pictures/picture_paths.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

// What the scan for missing pictures finds and the searches for them take.
namespace store {

// Shared with the thread that runs a scan or a search: how far it got, and a
// request to stop at the next memo or folder.
struct work_control {
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
};

struct missing_folder {
    QString folder;      // as an image list stores it (the first spelling met), with its separator
    QStringList names;   // file names of its missing pictures, each once (letter case ignored)
    int entries = 0;     // image list entries that name them
    int pictures() const { return int(names.size()); }
};

// A map entry proposed by a search, with the missing pictures it finds.
struct mapping_proposal {
    path_map_entry entry;
    int pictures = 0;   // missing pictures found under entry.to by their stored layout
};

// What a search of folder trees for missing pictures proposes.
struct tree_search {
    std::vector<mapping_proposal> proposals;
    int folders = 0;     // folders read
    bool stopped = false;
};

} // namespace store
