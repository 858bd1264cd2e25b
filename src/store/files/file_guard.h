#pragma once
#include "store/files/data_file_names.h"
#include "store/files/file_basics.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Changes made to the data files by another program while ペリオ runs (a sync
// tool, a second computer) are never overwritten blindly. What was last read
// or written of the index, both category files and the settings is kept
// (size, times, identity and a hash of the bytes); every write of one of them
// swaps the new file in atomically, and if what it replaced was not that, the
// other program's version is kept beside it under a dated name and a notice
// says so. Nothing is ever lost: not our version, not theirs.
namespace store {

struct file_notice {
    enum class kind {
        changed_elsewhere,   // the other version is kept in `copy`, ours is at `path`
        deleted_elsewhere,   // the file was gone; ours was written again
        backup_failed,       // the day's backup could not be made; the write went ahead
    };
    kind what = kind::changed_elsewhere;
    QString path;
    QString copy;
    QString message;   // for a message box; names the files
};

// A notice an operation found itself (a backup that failed), told with the guard's.
void tell_file_notice(file_notice n);
// Notices gathered since the last call, oldest first. The window that made a
// change shows them after it.
std::vector<file_notice> take_file_notices();
// An index changed by another program: the window may offer to take that
// version instead of ours (reload_index_from_disk).
bool offers_reload(const file_notice& n);
QString reload_question(const file_notice& n);


// The dated name a conflict copy of `path` gets: pelio.dat -> pelio-20240315-142233.dat.
QString conflict_copy_name(const QString& path, const QDateTime& when);

namespace file_guard {

// Hooks of the data-file reader and writer.
bool watched(const QString& path);
void note_read(const QString& path, int fd, const QByteArray& bytes);
void note_missing(const QString& path);
// Puts the finished temporary file in place of path; returns 0 or an errno.
int replace(const QString& path, const QByteArray& temp, const QByteArray& bytes);
// A dated name for a copy of path that no file has yet.
QString unused_dated_name(const QString& path);
// Whether writing `bytes` at path leaves it as this run last read or wrote
// it: the same bytes over a file nobody else changed.
bool rewrites_same(const QString& path, const QByteArray& bytes);
// Whether path on disk is still what this run last read or wrote of it.
bool unchanged_since_known(const QString& path);
// Forgets everything remembered (a test's fresh run).
void forget_all();

} // namespace file_guard
} // namespace store
