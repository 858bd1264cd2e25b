#include "store/pictures/notebook_places.h"

#include "store/files/cp932.h"
#include "store/pictures/picture_paths.h"

#include <QDir>
#include <QFileInfo>

namespace store {
namespace {

// The notebook folder as a stored path may begin: as it was opened, and
// through its links, since a picker may hand out either spelling.
QStringList spellings(const QString& app_dir)
{
    QStringList out{with_trailing_separator(QDir::cleanPath(QFileInfo(app_dir).absoluteFilePath()))};
    const QString canonical = QFileInfo(app_dir).canonicalFilePath();
    if (!canonical.isEmpty() && !out.contains(with_trailing_separator(canonical)))
        out.append(with_trailing_separator(canonical));
    return out;
}

} // namespace

places_read load_places(const QString& app_dir)
{
    places_read r;
    const lines_read l = read_line_file(path_of(app_dir, places_file));
    r.error = l.error;
    // A byte outside the code page never comes from record_place, and written
    // back before a separator it could merge with it into another character.
    for (const QString& line : l.lines)
        if (line.startsWith(QLatin1Char('/')) && !cp932::has_raw_bytes(line) &&
            !r.folders.contains(with_trailing_separator(line)))
            r.folders.append(with_trailing_separator(line));
    return r;
}

result record_place(const QString& app_dir)
{
    const places_read kept = load_places(app_dir);
    if (!kept.error.isEmpty())
        return result::failure(kept.error);
    QStringList folders = kept.folders;
    for (const QString& s : spellings(app_dir))
        if (!folders.contains(s) && cp932::unmappable_chars(s).isEmpty() && !s.contains(QLatin1Char('\n')) &&
            !s.contains(QLatin1Char('\r')))
            folders.append(s);
    if (folders == kept.folders)
        return {};
    return write_line_file(path_of(app_dir, places_file), folders);
}

QStringList earlier_places(const QString& app_dir)
{
    const QStringList today = spellings(app_dir);
    QStringList out;
    for (const QString& f : load_places(app_dir).folders)
        if (!today.contains(f))
            out.append(f);
    return out;
}

} // namespace store
