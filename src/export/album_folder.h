#pragma once
#include <QString>

// The album's folder on disk: which folders may be written, the new album's
// staging folder beside the chosen one, and the swap that puts it in place.
namespace album_folder {

// Marks a folder as an album this program wrote; only such a folder is ever
// replaced.
inline const QString marker_name = QStringLiteral(".pelio-album");
// Marks a folder being built as this program's from its first moment, so
// that one a crash left behind is removed at the next export beside it.
inline const QString build_mark_name = QStringLiteral(".pelio-album-new");

enum class state { missing, empty, album, foreign, not_folder };
struct check {
    state kind = state::missing;
    QString folder;    // absolute; symbolic links resolved when it exists
    QString error;     // set for foreign and not_folder, and for an empty path
    bool usable() const { return error.isEmpty(); }
};
check check_folder(const QString& folder);

// Whether a path relative to an album's top is a name the album writer makes.
bool is_album_entry(const QString& relative);

// A new hidden folder beside target, on the same file system, with the build
// mark in it; build folders that a crash left there go first. Empty on failure.
QString make_staging(const QString& target, QString* error);
// Puts the finished staging folder at target in one rename. An album already
// there is swapped out and then removed, file by file, as far as its names are
// ones the writer makes. Returns an error message, empty on success.
QString swap_in(const QString& staging, const QString& target, QString* warning);
// Removes the album files in dir (and dir when nothing else is left). False
// when something that the writer does not make stays behind.
bool remove_album(const QString& dir);

} // namespace album_folder
