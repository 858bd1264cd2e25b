#pragma once
#include <QString>
#include <QStringList>

#include <cstddef>

namespace store {

// The names in a folder that `keep` lets through, judged on their bytes
// before any is decoded. Read with readdir: the memo folder holds tens of
// thousands of files, and a look for a few odd names among them should not
// make a QFileInfo of each. Unsorted; empty when the folder cannot be read.
QStringList names_in(const QString& folder, bool (*keep)(const char* name, std::size_t length));

// How Windows compares two names: letter case ignored, trailing spaces and
// dots dropped ("IMG_0001.JPG " and "img_0001.jpg" are one name).
QString name_key(QStringView name);

} // namespace store
