#pragma once
#include <QString>

namespace store {

// Removes what safe writes cut by a crash left beside the notebook's files:
// their temporary files ("pathmap.dat.Ab12Cd") in the notebook folder, memo/
// and gomi/, and pictures' copies cut short in pictures/yyyy/mm/. A
// temporary file that a cut swap left holding the version it replaced, older
// than the data file and maybe another program's, stays.
// Run at start-up, under the single-instance lock, before any file is read.
void remove_write_leftovers(const QString& app_dir);

} // namespace store
