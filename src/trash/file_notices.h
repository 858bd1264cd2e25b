#pragma once
#include "store/files/file_guard.h"
#include "store/table/table_files.h"

#include <functional>

class QWidget;

// The owner's taking of another program's index instead of ours: it reads the
// index again into its table, and says how that went.
using index_reloader = std::function<store::reload_outcome(const store::file_notice& n)>;

// Tells the user what the last writes of data files found besides writing:
// a file another program had changed (its version kept under a dated name),
// a file it had deleted, a backup that could not be made. For a changed index
// it offers, when a reloader is given, to take the other program's version
// instead; true when the index was read again, so the caller refreshes its
// grid and caption.
bool show_file_notices(QWidget* parent, const index_reloader& reload);
