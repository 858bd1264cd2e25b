#include "app/picture_file.h"

#include "store/pictures/picture_paths.h"

#include <QFileInfo>

namespace picture_file {

// A notebook brought from Windows stores paths that exist nowhere here: they
// are found through the notebook's path map or in another letter case.
QString located(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    return store::locate_picture(stored).path;
}

bool exists(const QString& stored)
{
    const QString path = located(stored);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace picture_file
