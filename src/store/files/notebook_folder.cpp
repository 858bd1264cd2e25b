/*
 * Decides the notebook folder from the start arguments and environment, and finds the user manual.
 * this_start_place gathers the process's facts into a start_place, and choose_notebook_folder
 * turns one into a folder using nothing but those fields. Every folder these functions return goes
 * through as_folder: cleaned, with '/' separators and a trailing '/'.
 */
#include "store/files/notebook_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PELIO_INSTALLED_DATA
// Can be set at build time; it is appended to the program folder, so a relative value is taken
// from there.
#define PELIO_INSTALLED_DATA "../share/pelio"
#endif

namespace store {
namespace {

QString as_folder(const QString& path)
{
    // cleanPath drops a trailing slash, so "/a/b/../c/" and "/a/c" both become "/a/c/"; "/" stays
    // "/".
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

} // namespace

notebook_choice choose_notebook_folder(const start_place& p)
{
    notebook_choice c;
    if (!p.arguments.isEmpty()) {
        const QString& a = p.arguments.first();
        // A second argument, an empty one, or one starting with '-' ("-" alone too) is a usage
        // error and leaves folder empty.
        if (p.arguments.size() > 1 || a.isEmpty() || a.startsWith(QLatin1Char('-'))) {
            c.usage_error = true;
            return c;
        }
        // A relative argument is resolved from working_folder; an absolute one is kept as it is.
        c.folder = as_folder(QDir(p.working_folder).absoluteFilePath(a));
        return c;
    }
    if (p.program_folder_writable && !p.installed) {
        c.folder = as_folder(p.program_folder);
        return c;
    }
    // The XDG rule: a relative value is no value.
    const QString data_home = QDir::isAbsolutePath(p.xdg_data_home)
                                  ? p.xdg_data_home
                                  : p.home + QStringLiteral("/.local/share");
    c.folder = as_folder(data_home + QStringLiteral("/pelio"));
    return c;
}

start_place this_start_place()
{
    start_place p;
    p.arguments = QCoreApplication::arguments().mid(1);
    p.working_folder = QDir::currentPath();
    p.program_folder = QCoreApplication::applicationDirPath();
    p.program_folder_writable = QFileInfo(p.program_folder).isWritable();
    p.installed = !installed_data_folder(p.program_folder).isEmpty();
    p.xdg_data_home = qEnvironmentVariable("XDG_DATA_HOME");
    p.home = QDir::homePath();
    return p;
}

QString installed_data_folder(const QString& program_folder)
{
    // With the default value and program folder "/usr/bin" this is "/usr/share/pelio/", kept only
    // if it is a folder.
    const QString folder = as_folder(program_folder + QLatin1Char('/') + QStringLiteral(PELIO_INSTALLED_DATA));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString find_manual(const QString& app_dir, const QString& program_folder)
{
    // Tried in this order, and the first existing manual wins.
    QStringList folders = {as_folder(app_dir), as_folder(program_folder)};
    const QString data = installed_data_folder(program_folder);
    if (!data.isEmpty())
        folders << data;
    for (const QString& f : folders)
        if (QFileInfo(f + manual_file).isFile())
            return f + manual_file;
    return QString();
}

} // namespace store
