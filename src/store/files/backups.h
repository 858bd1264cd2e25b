#pragma once
#include "store/files/data_file_names.h"
#include "store/files/file_basics.h"

#include <QDateTime>
#include <QString>
#include <functional>

// Rolling daily backups: before the first write of the day of the index or a
// category file (the writers take it, backed_up_writes.h), the three files as they stand are copied into
// hikae/yyyymmdd/ under their own names. The folder is built under a
// temporary name and renamed when whole, so a backup is either complete or
// absent; the newest backup_days_kept days are kept.
namespace store {

inline const QString backup_folder = QStringLiteral("hikae");
constexpr int backup_days_kept = 14;

// The clock of backup days and of the dated names of conflict copies.
QDateTime file_clock_now();
void set_file_clock(std::function<QDateTime()> clock);   // tests; empty restores the real one

// Makes today's backup of the notebook in app_dir unless it exists, then
// removes the oldest beyond backup_days_kept. The message names the file or
// folder that could not be written.
result make_daily_backup(const QString& app_dir);
// Whether today's backup of app_dir was made or tried in this run: later
// writes of the day need no other look.
bool backup_tried_today(const QString& app_dir);
// A backup that failed before a write that failed too is tried again with the
// next write: its failure is told only with a write that went ahead.
void try_backup_again(const QString& app_dir);
// Whether a write of this data file makes the day's backup first.
bool is_backed_up_file(const QString& path);
// Folder of the backup of `day` (yyyymmdd) in app_dir.
QString backup_path(const QString& app_dir, const QString& day);

} // namespace store
