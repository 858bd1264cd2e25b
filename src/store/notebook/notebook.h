#pragma once
#include "store/table/state.h"

#include <QString>
#include <QStringList>

// A notebook folder as a whole: opened at start-up, written back at the end.
namespace store {

// The main window's state (0 normal, 1 minimized, 2 maximized), its outer
// place and size, and the grid's height, in twips, as the settings file keeps them.
struct window_values {
    double state = 0;
    double top = 0;
    double left = 0;
    double height = 0;
    double width = 0;
    double grid_height = 0;
};

// What opening a notebook did.
struct notebook_report {
    QStringList errors;            // for the user, in the order they happened
    bool usable = true;            // false: a data file cannot be taken whole; the program ends
    bool restore_window = false;   // the settings give the window a place and size
};

// Start-up's work on the folder app_dir (ending in "/"): the memo folder, the
// settings (a first run writes them with the window's values), the welcome
// memo, the index and both category lists, each missing file written with its
// first-run contents. Stops at the first file that cannot be taken whole.
// Then the path map is read and every picture lookup goes through it.
notebook_report open_notebook(shared_state& s, const QString& app_dir, const window_values& window);

// Shut-down: takes the window's values into the settings, then writes the
// settings, the index and both category files. Returns the errors of the
// files that could not be written.
QStringList save_notebook(shared_state& s, const window_values& window);

} // namespace store
