/*
 * Shared store helpers: native path text, the current time, and writing a whole buffer to a
 * descriptor, synced and always closed.
 */
#include "store/files/file_basics.h"

#include <QDir>
#include <cerrno>
#include <unistd.h>

namespace store {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }
QDateTime now() { return QDateTime::currentDateTime(); }

int write_flush_close(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes counts as a full disk, so the loop cannot spin forever.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace store
