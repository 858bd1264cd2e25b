#pragma once
#include <QString>
#include <QStringList>

// Whether the desktop has an application for a document. The desktop's open
// (xdg-open) reports success as soon as it starts, even when it then finds
// nothing to open the document with; so GIO is asked first, which reads the
// XDG folders of the environment (mimeapps.list, the desktop entries and
// their MIME cache).
namespace desktop_apps {

// The types GIO takes the document for: by its name and by its content.
QStringList document_types(const QString& path);

// An application registered for one of the types itself: the default or a
// recommended one. An application only for a parent type does not count: a
// text editor would show an RTF document as markup.
bool has_application(const QStringList& types);

inline bool can_open(const QString& path) { return has_application(document_types(path)); }

} // namespace desktop_apps
