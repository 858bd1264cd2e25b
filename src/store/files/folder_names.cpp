#include "store/files/folder_names.h"

#include <QFile>

#include <cstring>
#include <dirent.h>

namespace store {

QStringList names_in(const QString& folder, bool (*keep)(const char* name, std::size_t length))
{
    QStringList out;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir))
        if (keep(e->d_name, std::strlen(e->d_name)))
            out.append(QFile::decodeName(e->d_name));
    ::closedir(dir);
    return out;
}

} // namespace store
