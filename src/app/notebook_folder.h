#pragma once
#include <QString>

// The one place that decides which folder the program opens as its notebook:
// the folder asked for, else the program's own folder. Returned as app_dir,
// with "/" separators and ending in "/".
QString notebook_folder(const QString& requested = QString());
