#pragma once
// Two Syncthing instances on the loopback address sharing one folder, for the
// round trip test and the two-machine tool. Loopback only: each instance's
// config turns off global and local discovery, relays, NAT traversal, usage
// and crash reports and upgrade checks.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

namespace syncthing {

bool installed();

// A folder's files and their bytes, without the sync engine's own.
QMap<QString, QByteArray> contents(const QString& folder);

class pair {
public:
    struct instance {
        QString home;
        QString notebook;   // ends in "/"
        QString id;
        int port = 0;
        int gui_port = 0;
        std::unique_ptr<QProcess> process;
    };

    // Homes and notebook folders notebook-a/ and notebook-b/ under root.
    explicit pair(const QString& root);
    ~pair();
    pair(const pair&) = delete;
    pair& operator=(const pair&) = delete;

    // Generates both devices and writes their configs; an error text or "".
    QString set_up();
    QString start();
    // Bounded: a stop that is not heeded in 10 s kills.
    void stop();

    // Until both folders hold the same files with pelio.dat among them (and
    // `also` holds), within the time given. On failure *why names the differences.
    using files = QMap<QString, QByteArray>;
    bool in_step(int seconds, const std::function<bool(const files&)>& also = {}, QString* why = nullptr) const;

    instance a, b;

private:
    QString root_;
};

} // namespace syncthing
