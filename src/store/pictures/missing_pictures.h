#pragma once
#include "store/pictures/missing_work.h"
#include "store/pictures/picture_paths.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

struct shared_state;

// Finding the pictures of a notebook that cannot be found: a scan of every
// memo's image list, the count a proposed map entry would find, and a search
// of a folder tree for the missing files by name. Safe to run off the window's
// thread: each call works on its own copies.
namespace store {

struct picture_scan {
    int memos = 0;            // memos whose image lists were read
    int entries = 0;          // picture entries read
    int found = 0;            // entries whose picture was found
    int located = 0;          // of those, found through the map or in another letter case
    std::vector<missing_folder> missing;   // ordered by folder, letter case ignored
    QStringList errors;       // image list files that could not be read
    bool stopped = false;
    int missing_pictures() const;
    int missing_entries() const;
};

// The memo numbers of the memo table, as the index file holds them.
QStringList memo_numbers(const shared_state& s);

// Reads the image list of each memo numbered in memo_numbers (under any
// letter case) and looks each picture up through map. threads 0: as many as
// the machine has cores, at most four.
picture_scan scan_pictures(const QString& app_dir, const QStringList& memo_numbers, const path_map& map,
                           work_control& control, int threads = 0);

// How many of the missing pictures in the stored folders that entry's folder
// holds are found once entry joins map.
struct mapping_count {
    int pictures = 0;   // missing pictures the entry's folder holds
    int found = 0;      // of those, found with the entry
    bool stopped = false;
};
mapping_count count_found(const std::vector<missing_folder>& missing, const path_map& map,
                          const path_map_entry& entry, work_control* control = nullptr);
// A stored folder typed short of a component ("C:\Photo" where the lists hold
// "C:\Photos\"): a message saying so, or empty.
QString partial_folder_problem(const std::vector<missing_folder>& missing, const QString& from);

// Searches the folder tree at root for files named like the missing pictures
// (letter case ignored) and proposes the map entries that explain the most of
// them, most first. Folders whose names start with "." are not entered below
// root; links are followed, each folder once.
tree_search propose_mappings(const std::vector<missing_folder>& missing, const QString& root,
                             work_control& control, int most = 20);

} // namespace store
