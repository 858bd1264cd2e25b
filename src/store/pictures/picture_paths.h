#pragma once
#include "store/files/folder_names.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Finding a picture whose stored path does not exist as written: a notebook
// brought from Windows stores paths such as "C:\Users\user\Pictures\a.JPG".
// Nothing here changes an image list; only the path to open is worked out.
namespace store {

// One entry of the notebook's path map: the pictures stored under the folder
// `from` now live in the folder `to` on this machine.
struct path_map_entry {
    QString from;   // a stored folder, ending in its separator ("C:\Users\user\Pictures\")
    QString to;     // an absolute folder here, ending in "/"
};
using path_map = std::vector<path_map_entry>;
inline bool operator==(const path_map_entry& a, const path_map_entry& b) { return a.from == b.from && a.to == b.to; }

// A stored path taken apart as Windows reads it. Behind a drive letter, a UNC
// start or a leading backslash both "\" and "/" separate folders; a path of
// this machine ("/...") is split at "/" only, since "\" is a letter in its names.
// "." is dropped and ".." takes back the folder before it, never the root.
struct path_parts {
    QString root;        // "C:" (as written), "\\" (UNC), "\" (root of the current drive), "/" or "" (relative)
    QStringList parts;   // the components after the root, as written
};
path_parts split_path(const QString& path);
// The path put together again, with the separator its root uses.
QString join_path(const path_parts& p);
// The folder part of a stored path as stored, ending in its separator, and the
// file name after it.
QString stored_folder(const QString& path);
QString stored_name(const QString& path);
// Whether the stored folder `prefix` holds `path`, comparing whole components
// without regard to case: "C:\Photo" holds "C:\photo\a.jpg" but not "C:\Photos\a.jpg".
bool folder_holds(const QString& prefix, const QString& path);
// The prefix with its separator added when it has none.
QString with_trailing_separator(const QString& folder);

struct located_picture {
    QString path;      // the file to open; empty when none was found
    QString problem;   // set when the map led round in a circle
    bool found() const { return !path.isEmpty(); }
};

// Looks pictures up: a stored path that exists as written costs one stat and
// is returned unchanged; otherwise the longest map entry whose folder holds it
// is applied (and again on the result, each entry at most once), and each
// component is matched without regard to case when the exact name is missing.
// Folder listings are kept between lookups, so many lookups stay cheap.
class picture_locator {
public:
    enum class listings {
        checked,    // a kept listing is used only while its folder is unchanged
        snapshot,   // kept listings are trusted: one pass over many paths
    };
    explicit picture_locator(path_map map = {}, listings mode = listings::checked);
    ~picture_locator();
    picture_locator(const picture_locator&) = delete;
    picture_locator& operator=(const picture_locator&) = delete;

    located_picture locate(const QString& stored);
    // The folder here that a stored folder maps to or is found at; empty when none.
    QString locate_folder(const QString& stored);
    const path_map& map() const;
    // Folders the notebook was in before (each ending in "/"): a stored path
    // under one of them is looked for under here first, ahead of the map.
    void set_places(const QStringList& earlier, const QString& here);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// The run-wide locator every window shares, set from the notebook's path map
// when the notebook is opened. Safe to call from any thread.
void set_picture_map(const path_map& map);
path_map picture_map();
// Kept across set_picture_map; set when the notebook is opened.
void set_notebook_places(const QStringList& earlier, const QString& here);
located_picture locate_picture(const QString& stored);

} // namespace store
