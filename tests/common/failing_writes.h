#pragma once
// Writes that fail as on a read-only folder or a full disk, and a snapshot of
// a program folder to show that a failed operation changed nothing.
#include "common/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace failing {

// Makes a file or folder unwritable even for root, who ignores permission
// bits: the immutable attribute. Other users get the permission bits.
inline bool set_unwritable(const QString& path, bool on)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(path, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A full disk: no file may grow beyond `limit` bytes while it lives.
struct full_disk {
    rlimit saved{};
    explicit full_disk(rlim_t limit)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~full_disk() { setrlimit(RLIMIT_FSIZE, &saved); }
};

// Every file under the folder by its relative path, with its bytes.
inline QMap<QString, QByteArray> folder_bytes(const QString& app)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(app, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files[p.mid(app.size())] = testfiles::bytes(p);
    }
    return files;
}

} // namespace failing
