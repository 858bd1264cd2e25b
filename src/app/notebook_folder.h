#pragma once
#include <QString>

// The folder the program itself was started from.
QString program_folder();

// The one place that turns the notebook folder chosen at start into app_dir:
// the folder asked for, else the program's own folder, with "/" separators
// and ending in "/".
QString notebook_folder(const QString& requested = QString());
