#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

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

// The general date-and-time text of a Japanese desktop: 2023/04/05 2:07:08.
QString general_date_time(const QDateTime& t);

enum class register_refusal {
    none,
    no_title,           // the title box is empty
    no_picture,         // no file with a picture name is chosen
    list_full,          // the memo holds image_capacity pictures already
    missing,            // the chosen file is gone since the list was read
    not_a_picture,      // the file only carries a picture's name
    line_break,         // the image list keeps one path a line
    unmappable_path,    // code page 932 cannot hold the path...
    unmappable_title,   // ...or the title
};
struct register_check {
    register_refusal refusal = register_refusal::none;
    QString unmappable;   // the characters, for the two code-page refusals
};
// Every check of 登録 in its order, for the chosen file folder + name with
// title, while the editor lists `listed` pictures. readable tells whether a
// file can be read as a picture, which needs the windows' picture decoder.
register_check check_register(const QString& title, const QString& folder, const QString& chosen_name, int listed,
                              const std::function<bool(const QString&)>& readable);

enum class delete_outcome { deleted, refused, failed };
// Deletes a picture file. A read-only file or a path that cannot be unlinked is
// refused; a file that is already gone is a plain failure.
delete_outcome delete_picture_file(const QString& path);

} // namespace store
