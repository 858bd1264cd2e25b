#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct shared_state;

// The picture picker's logic: the drives it offers, the folders it walks, the
// values it remembers for the rest of the run and the registration of a picture.
namespace store {

// The run-wide values of the picker; never saved to a file.
struct picker_values {
    QString picker_folder;               // folder now shown, ending in "/"
    QString picker_saved_folder;         // folder to return to at the next opening
    std::optional<int> picker_saved_drive;   // drive-list position to return to
};
picker_values& picker_run();
void reset_picker_run();

// A drive of the drive list: the root of the file system, each mounted volume
// a user can browse, and the home folder.
struct drive {
    QString name;   // as listed
    QString root;   // folder, without a trailing "/" except for "/" itself
};

// Whether a mount point of the given file-system type is a volume a user
// browses (not a kernel or system pseudo file system).
bool is_user_volume(const QString& root, const QByteArray& fs_type);
std::vector<drive> list_drives();
// Position (0-based) of the drive that holds folder: the one whose root is the
// longest prefix of it; -1 when none does.
int drive_of(const QString& folder, const std::vector<drive>& drives);
// The folder a drive opens at: the current folder of the process when it lies
// on that drive, else the drive's root.
QString drive_folder(int position, const std::vector<drive>& drives, const QString& current_folder);

// The path with "/" appended unless it ends in one already.
QString with_separator(const QString& folder);
// Folders from root down to folder, both included; just folder when it is not under root.
QStringList folder_chain(const QString& root, const QString& folder);
// Sub-folders and files of a folder as the lists show them: no hidden entries, sorted by name.
QStringList sub_folders(const QString& folder);
QStringList folder_files(const QString& folder);
// The nearest folder that exists, going up from folder; empty when none does.
QString nearest_existing_folder(const QString& folder);
bool folder_can_be_opened(const QString& folder);

// The platform's general date-and-time text.
QString general_date_time(const QDateTime& t);

enum class register_refusal { none, no_title, no_picture, list_full };
// Checks of 登録 in their order: the title, the chosen name, then room in the list.
register_refusal check_register(const QString& title, const QString& chosen_name, int listed);
// Stores picture listed (the number of titles now in the editor's list) and its
// path and title. False, and nothing written, beyond the list's capacity.
bool store_registered(shared_state& s, int listed, const QString& path, const QString& title);

enum class delete_outcome { deleted, refused, failed };
// Deletes a picture file. A read-only file or a path that cannot be unlinked is
// refused; a file that is already gone is a plain failure.
delete_outcome delete_picture_file(const QString& path);

} // namespace store
