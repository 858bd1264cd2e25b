#pragma once
#include <QString>
#include <QStringList>

// Where the notebook lives and where the user manual is found.
namespace store {

// What the program knows at its start about where it runs.
struct start_place {
    QStringList arguments;          // command-line arguments after the program's name
    QString working_folder;         // a relative FOLDER argument is taken from here
    QString program_folder;         // the folder of the program file
    bool program_folder_writable = false;
    bool installed = false;         // the program sits in an installed layout (see installed_data_folder)
    QString xdg_data_home;          // $XDG_DATA_HOME as set; empty when unset
    QString home;                   // the user's home folder
};

struct notebook_choice {
    QString folder;                 // absolute, with '/' separators, ending in '/'
    bool usage_error = false;       // the arguments name no folder: more than one, empty, or an option
};

// The notebook folder: the one FOLDER argument; without one, the program's
// folder when it can be written and the program is not installed; otherwise
// $XDG_DATA_HOME/pelio (~/.local/share/pelio when that variable is unset,
// empty or not an absolute path).
notebook_choice choose_notebook_folder(const start_place& p);

// The start place of this process: QCoreApplication's arguments and folder,
// the environment, and whether the program's folder can be written.
start_place this_start_place();

// The installed program's data folder (bin/../share/pelio/) when the program
// sits in such a layout; empty otherwise.
QString installed_data_folder(const QString& program_folder);

// The user manual "manual.wri": in the notebook folder, else beside the
// program, else in the installed data folder. Empty when there is none.
QString find_manual(const QString& app_dir, const QString& program_folder);

inline const QString manual_file = QStringLiteral("manual.wri");

} // namespace store
