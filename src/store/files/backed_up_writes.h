#pragma once
#include "store/files/data_files.h"
#include "store/files/file_guard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The day's backup (backups.h) is taken by the operations that write the
// index or a category file, before the new file goes in place; putting it there
// (file_guard::replace) knows nothing of it.
namespace store {

// What a backup taken before a write leaves to tell once the write is done.
struct backup_before_write {
    std::optional<file_notice> failure;
    // A failed backup is told when the write went ahead. A write that failed
    // overwrote nothing and tells its own error: the backup is tried again
    // with the next write instead.
    void after_write(bool written) const;
};

// Takes today's backup of the notebook that holds path before `bytes` are
// written there; none for a file the backup does not hold, once the day's is
// made or tried, or when the write puts back the very bytes of a file nobody
// else changed.
backup_before_write back_up_before_writing(const QString& path, const QByteArray& bytes);

// write_bytes and write_line_file with the day's backup between the
// temporary file and putting it in place.
result write_backed_up(const QString& path, const QByteArray& bytes);
result write_backed_up_lines(const QString& path, const QStringList& lines);

} // namespace store
