#include "app/desktop_apps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

namespace desktop_apps {
namespace {

QStringList path_list(const char* variable, const QString& fallback)
{
    QStringList out;
    for (const QString& p : qEnvironmentVariable(variable, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(p))
            out << p;
    return out;
}

QString home_folder(const char* variable, const QString& under_home)
{
    const QString v = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(v) ? v : QDir::homePath() + under_home;
}

// The keys of one group of an XDG key file ("[Desktop Entry]", "[Default Applications]").
QHash<QString, QString> read_group(const QString& path, const QString& group)
{
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    bool inside = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inside = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inside || line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

QStringList list_value(const QString& v) { return v.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Desktop entry id -> file; an id found earlier hides the same id later.
QHash<QString, QString> desktop_entries(const QStringList& data)
{
    QHash<QString, QString> entries;
    for (const QString& d : data) {
        const QString root = d + QStringLiteral("/applications/");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QString id = file.mid(root.size());
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!entries.contains(id))
                entries.insert(id, file);
        }
    }
    return entries;
}

bool program_exists(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (QDir::isAbsolutePath(program))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool usable(const QString& file)
{
    const QHash<QString, QString> e = read_group(file, QStringLiteral("Desktop Entry"));
    if (e.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    if (e.value(QStringLiteral("Type"), QStringLiteral("Application")) != QLatin1String("Application"))
        return false;
    const QString exec = e.value(QStringLiteral("Exec"));
    if (exec.isEmpty())
        return false;
    const QString try_exec = e.value(QStringLiteral("TryExec"));
    return try_exec.isEmpty() || program_exists(try_exec);
}

} // namespace

folders from_environment()
{
    folders f;
    f.config << home_folder("XDG_CONFIG_HOME", QStringLiteral("/.config"))
             << path_list("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    f.data << home_folder("XDG_DATA_HOME", QStringLiteral("/.local/share"))
           << path_list("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        f.desktops << d.toLower();
    return f;
}

bool has_application(const QStringList& mime_types, const folders& where)
{
    if (mime_types.isEmpty())
        return false;
    // mimeapps.list files, the most important first.
    QStringList lists;
    auto add_lists = [&](const QString& folder) {
        for (const QString& d : where.desktops)
            lists << folder + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    };
    for (const QString& c : where.config)
        add_lists(c);
    for (const QString& d : where.data)
        add_lists(d + QStringLiteral("/applications"));

    QStringList named;      // defaults and added associations
    QSet<QString> removed;
    for (const QString& list : lists) {
        const auto defaults = read_group(list, QStringLiteral("Default Applications"));
        const auto added = read_group(list, QStringLiteral("Added Associations"));
        const auto gone = read_group(list, QStringLiteral("Removed Associations"));
        for (const QString& t : mime_types) {
            for (const QString& id : list_value(defaults.value(t)) + list_value(added.value(t)))
                if (!removed.contains(id))
                    named << id;
            for (const QString& id : list_value(gone.value(t)))
                removed.insert(id);
        }
    }

    const QHash<QString, QString> entries = desktop_entries(where.data);
    for (const QString& id : named)
        if (entries.contains(id) && usable(entries.value(id)))
            return true;
    const QSet<QString> types(mime_types.begin(), mime_types.end());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (removed.contains(it.key()))
            continue;
        const auto e = read_group(it.value(), QStringLiteral("Desktop Entry"));
        bool listed = false;
        for (const QString& t : list_value(e.value(QStringLiteral("MimeType"))))
            listed = listed || types.contains(t);
        if (listed && usable(it.value()))
            return true;
    }
    return false;
}

QStringList document_types(const QString& path)
{
    QMimeDatabase db;
    QStringList out;
    for (const QMimeType& t : {db.mimeTypeForFile(path), db.mimeTypeForFile(path, QMimeDatabase::MatchContent)}) {
        if (!t.isValid() || t.isDefault())
            continue;
        for (const QString& name : QStringList{t.name()} + t.aliases())
            if (!out.contains(name))
                out << name;
    }
    return out;
}

} // namespace desktop_apps
