#include "app/notebook_folder.h"

#include <QCoreApplication>
#include <QDir>

QString notebook_folder(const QString& requested)
{
    QString dir = QDir::fromNativeSeparators(requested.isEmpty() ? QCoreApplication::applicationDirPath() : requested);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
