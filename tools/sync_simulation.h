#pragma once
// Two notebook folders brought into step as Syncthing does it, without the
// engine: a file changed on one side only goes to the other, a deletion too;
// a file changed on both sides keeps the newer version under its name and the
// older beside it as name.sync-conflict-YYYYMMDD-HHMMSS-DEVICE7.ext (DEVICE7:
// the first seven letters of the id of the device that made the older one);
// a change wins over a deletion. Modification times travel with the files.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace sync_simulation {

struct file_state {
    QByteArray bytes;
    QDateTime modified;
};
// Relative path -> file, without the sync engine's own files.
using snapshot = QMap<QString, file_state>;
snapshot take(const QString& folder);

struct device {
    QString folder;   // ends in "/"
    QString id;       // seven letters or digits
};

// Brings a and b into step; base is what both held after the last sync and
// becomes what both hold now. `now` names the conflict copies. Returns how
// many conflict copies were made.
int sync(const device& a, const device& b, snapshot& base, const QDateTime& now);

// Makes b a copy of a (the first sync); base is what both hold then.
void copy_whole(const device& a, const device& b, snapshot& base);

} // namespace sync_simulation
