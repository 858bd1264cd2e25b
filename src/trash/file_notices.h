#pragma once
#include "store/table/state.h"

class QWidget;

// Tells the user what the last writes of data files found besides writing:
// a file another program had changed (its version kept under a dated name),
// a file it had deleted, a backup that could not be made. For a changed index
// it offers, when offer_reload is set, to take the other program's version
// instead; true when memo_table was reloaded, so the caller refreshes its grid
// and caption.
bool show_file_notices(QWidget* parent, shared_state& s, bool offer_reload);
