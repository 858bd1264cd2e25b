#include "store/files/backed_up_writes.h"

#include "store/files/backups.h"

#include <QFileInfo>

namespace store {
namespace {

QString folder_of(const QString& path) { return QFileInfo(path).path() + QLatin1Char('/'); }

} // namespace

void backup_before_write::after_write(bool written) const
{
    if (!failure)
        return;
    if (written)
        tell_file_notice(*failure);
    else
        try_backup_again(folder_of(failure->path));
}

backup_before_write back_up_before_writing(const QString& path, const QByteArray& bytes)
{
    if (!is_backed_up_file(path))
        return {};
    const QString app_dir = folder_of(path);
    // Cheap checks first: the bytes are hashed only before the day's backup.
    if (backup_tried_today(app_dir) || !QFileInfo::exists(path) || file_guard::rewrites_same(path, bytes))
        return {};
    const result b = make_daily_backup(app_dir);
    if (b.ok)
        return {};
    return {file_notice{file_notice::kind::backup_failed, path, QString(), b.error}};
}

result write_backed_up(const QString& path, const QByteArray& bytes)
{
    // The new file is whole on the disk before the backup takes room there:
    // on a nearly full disk the backup is what fails, not the write.
    const prepared_write w = prepare_write(path, bytes);
    if (!w.r.ok)
        return w.r;
    const backup_before_write backup = back_up_before_writing(path, bytes);
    const result r = finish_write(w);
    backup.after_write(r.ok);
    return r;
}

result write_backed_up_lines(const QString& path, const QStringList& lines)
{
    const line_bytes b = line_file_bytes(path, lines);
    return b.r.ok ? write_backed_up(path, b.bytes) : b.r;
}

} // namespace store
