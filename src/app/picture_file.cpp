#include "app/picture_file.h"

#include <QFileInfo>

namespace picture_file {

QString located(const QString& stored) { return stored; }

bool exists(const QString& stored)
{
    const QString path = located(stored);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace picture_file
