#pragma once
#include <QString>
#include <QStringList>

// Whether the desktop has an application for a document. The desktop's open
// (xdg-open) reports success as soon as it starts, even when it then finds
// nothing to open the document with; this looks the association up first,
// in the folders the XDG rules name (mimeapps.list and the desktop entries).
namespace desktop_apps {

struct folders {
    QStringList config;     // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    QStringList data;       // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    QStringList desktops;   // $XDG_CURRENT_DESKTOP, lower case
};
folders from_environment();

// An application registered for one of the MIME types itself (default,
// added or listed in its desktop entry, and not removed), whose entry is not
// hidden and whose program exists. A parent type does not count: a text
// editor would show an RTF document as markup.
bool has_application(const QStringList& mime_types, const folders& where);

// The types the document is known by: from its name and from its content,
// with their aliases.
QStringList document_types(const QString& path);

inline bool can_open(const QString& path) { return has_application(document_types(path), from_environment()); }

} // namespace desktop_apps
