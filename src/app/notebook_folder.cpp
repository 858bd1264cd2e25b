/*
 * Resolves the notebook folder, defaulting to the program's folder.
 */
#include "app/notebook_folder.h"

#include <QCoreApplication>
#include <QDir>

QString program_folder()
{
    return QCoreApplication::applicationDirPath();
}

QString notebook_folder(const QString& requested)
{
    QString dir = QDir::fromNativeSeparators(requested.isEmpty() ? program_folder() : requested);
    // A slash is added only when absent, so a path that already ends in one is not doubled.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
