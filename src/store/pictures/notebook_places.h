#pragma once
#include "store/files/data_files.h"

#include <QString>
#include <QStringList>

// The folders the notebook has been in when it wrote an image list. Pictures
// kept inside the notebook are stored by full path; once the folder is moved,
// renamed or synced to another machine, a path under one of these folders is
// looked for under the notebook's folder of today.
namespace store {

inline const QString places_file = QStringLiteral("basho.dat");

struct places_read {
    QStringList folders;   // each ending in "/", in the order first recorded
    QString error;         // a file that exists but cannot be read
};
places_read load_places(const QString& app_dir);

// Adds app_dir to the file when it is not there yet (one read when it is).
// A folder the file cannot hold is left out; the image list is written anyway.
result record_place(const QString& app_dir);

// The recorded folders other than app_dir, for the picture lookup.
QStringList earlier_places(const QString& app_dir);

} // namespace store
