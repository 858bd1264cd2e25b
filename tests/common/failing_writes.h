#pragma once
// Writes that fail as on a read-only folder or a full disk, and a snapshot of
// a program folder to show that a failed operation changed nothing.
#include "common/files.h"
#include "common/unwritable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace failing {

using testfiles::set_unwritable;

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
