/*
 * Lists a folder's entries with readdir, filtering them on their raw bytes before any is decoded,
 * and folds a name into the key two names must share to count as one.
 */
#include "store/files/folder_names.h"

#include <QFile>

#include <cstring>
#include <dirent.h>

namespace store {

QStringList names_in(const QString& folder, bool (*keep)(const char* name, std::size_t length))
{
    QStringList out;
    // An opendir failure gives an empty list; "." and ".." reach keep like any other entry.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir))
        if (keep(e->d_name, std::strlen(e->d_name)))
            out.append(QFile::decodeName(e->d_name));
    ::closedir(dir);
    return out;
}

QString name_key(QStringView name)
{
    qsizetype n = name.size();
    // Only trailing spaces and dots go, so "a. b." keeps its inner dot and space.
    while (n > 0 && (name.at(n - 1) == QLatin1Char(' ') || name.at(n - 1) == QLatin1Char('.')))
        --n;
    return name.left(n).toString().toCaseFolded();
}

} // namespace store
