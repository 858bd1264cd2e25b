#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// What every writer of the notebook's files shares, below the data files, the
// change guard and the backups.
namespace store {

// What a store operation that can fail reports: ok, or a message for the user
// that names the file.
struct result {
    bool ok = true;
    QString error;
    static result failure(const QString& message) { return {false, message}; }
};

QString native(const QString& path);
QDateTime now();
// Writes every byte to the open file, flushes it to the disk and closes it;
// 0 or the errno of the first failure (a full disk is ENOSPC).
int write_flush_close(int fd, const QByteArray& bytes);

} // namespace store
