/*
 * Runs two Syncthing processes on the loopback address that share one folder, and waits until both
 * folders hold the same files. set_up must come before start. In it, generate runs syncthing
 * generate in each instance's own home, reads the device ID from the output and picks two free
 * ports; configure then writes each home's config.xml naming both devices and the shared folder.
 * start launches syncthing serve for each, appending its output to log.txt in its home. stop,
 * which the destructor also calls, terminates each process and kills it if need be. in_step polls
 * contents of both notebook folders, which leaves out Syncthing's own files.
 */
#include "common/syncthing_pair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace syncthing {
namespace {

// A port of the loopback address that nothing listens on now.
int free_port()
{
    // Binding to port 0 lets the kernel pick an unused port, which getsockname reads back; 0 is
    // returned when either call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A HOME of its own keeps each instance's state apart; the two variables turn off self-upgrade and
// the monitor's restarts.
QProcessEnvironment environment(const pair::instance& i)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), i.home);
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    return env;
}

QString generate(pair::instance& i, const QString& root, const QString& name)
{
    // notebook ends in "/" as instance requires, so file names can be appended to it.
    i.home = root + QStringLiteral("/home-") + name;
    i.notebook = root + QStringLiteral("/notebook-") + name + QLatin1Char('/');
    QDir().mkpath(i.notebook);
    QProcess p;
    p.setProcessEnvironment(environment(i));
    p.start(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + i.home,
                                          QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("syncthing generate did not end");
    // Both channels are searched for the device ID, and all the output becomes the error text when
    // it is missing.
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]+)")).match(said);
    if (!m.hasMatch())
        return said;
    i.id = m.captured(1);
    i.port = free_port();
    i.gui_port = free_port();
    return {};
}

QString configure(const pair::instance& self, const pair::instance& other)
{
    auto device = [](const pair::instance& i, const QString& name) {
        return QStringLiteral("<device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">"
                              "<address>tcp://127.0.0.1:%3</address><autoAcceptFolders>false</autoAcceptFolders>"
                              "</device>\n")
            .arg(i.id, name)
            .arg(i.port);
    };
    // The folder lists both device IDs so each side shares it with the other; the watcher reports
    // changes after a second, while a full rescan waits an hour.
    const QString xml =
        QStringLiteral(
            "<configuration version=\"36\">\n"
            "<folder id=\"pelio\" label=\"pelio\" path=\"%1\" type=\"sendreceive\" rescanIntervalS=\"3600\" "
            "fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">"
            "<filesystemType>basic</filesystemType><device id=\"%2\"></device><device id=\"%3\"></device>"
            "<minDiskFree unit=\"%\">0</minDiskFree><markerName>.stfolder</markerName><maxConflicts>-1</maxConflicts>"
            "</folder>\n")
            .arg(self.notebook, self.id, other.id) +
        device(self, QStringLiteral("self")) + device(other, QStringLiteral("other")) +
        QStringLiteral(
            "<gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%1</address>"
            "<apikey>pelio-test</apikey></gui>\n"
            "<options><listenAddress>tcp://127.0.0.1:%2</listenAddress>"
            "<globalAnnounceServer></globalAnnounceServer><globalAnnounceEnabled>false</globalAnnounceEnabled>"
            "<localAnnounceEnabled>false</localAnnounceEnabled><relaysEnabled>false</relaysEnabled>"
            "<natEnabled>false</natEnabled><stunServer></stunServer><stunKeepaliveStartS>0</stunKeepaliveStartS>"
            "<urAccepted>-1</urAccepted><urSeen>3</urSeen><crashReportingEnabled>false</crashReportingEnabled>"
            "<autoUpgradeIntervalH>0</autoUpgradeIntervalH><startBrowser>false</startBrowser>"
            "<reconnectionIntervalS>1</reconnectionIntervalS><announceLANAddresses>false</announceLANAddresses>"
            "<minHomeDiskFree unit=\"%\">0</minHomeDiskFree></options>\n"
            "</configuration>\n")
            .arg(self.gui_port)
            .arg(self.port);
    // Written as the whole config, replacing the one syncthing generate left in the home.
    QFile f(self.home + QStringLiteral("/config.xml"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + f.fileName();
    return {};
}

QString start_one(pair::instance& i)
{
    i.process = std::make_unique<QProcess>();
    i.process->setProcessEnvironment(environment(i));
    // Output and errors together are appended to log.txt, so a second start keeps the earlier log.
    i.process->setProcessChannelMode(QProcess::MergedChannels);
    i.process->setStandardOutputFile(i.home + QStringLiteral("/log.txt"), QIODevice::Append);
    i.process->start(QStringLiteral("syncthing"),
                     {QStringLiteral("serve"), QStringLiteral("--home=") + i.home, QStringLiteral("--no-browser"),
                      QStringLiteral("--no-restart"), QStringLiteral("--no-upgrade"),
                      QStringLiteral("--no-default-folder")});
    // Only checks that the process started, not that it is serving or connected.
    return i.process->waitForStarted(10000) ? QString() : QStringLiteral("syncthing did not start");
}

void stop_one(pair::instance& i)
{
    // Nothing to do for an instance never started or already ended.
    if (!i.process || i.process->state() == QProcess::NotRunning)
        return;
    // SIGTERM first; after 10 s without ending, SIGKILL and up to 5 s more.
    i.process->terminate();
    if (!i.process->waitForFinished(10000)) {
        i.process->kill();
        i.process->waitForFinished(5000);
    }
}

} // namespace

bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty(); }

QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // Skips top-level names starting ".st", such as the .stfolder marker, and names holding
        // ".syncthing.", which Syncthing uses for files still being received.
        if (name.startsWith(QLatin1String(".st")) || name.contains(QLatin1String(".syncthing.")))
            continue;
        QFile f(path);
        // An unreadable file is kept with empty bytes so it still counts as present.
        out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return out;
}

pair::pair(const QString& root) : root_(root) {}

pair::~pair() { stop(); }

QString pair::set_up()
{
    // Both generate calls run before any check, as the list is built first; a's error is returned
    // before b's.
    for (const QString& e : {generate(a, root_, QStringLiteral("a")), generate(b, root_, QStringLiteral("b"))})
        if (!e.isEmpty())
            return e;
    // Each config names both device IDs, so both must be generated first.
    const QString e = configure(a, b);
    return e.isEmpty() ? configure(b, a) : e;
}

QString pair::start()
{
    const QString e = start_one(a);
    // b is started only when a has started.
    return e.isEmpty() ? start_one(b) : e;
}

void pair::stop()
{
    stop_one(a);
    stop_one(b);
}

bool pair::in_step(int seconds, const std::function<bool(const files&)>& also, QString* why) const
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        const files left = contents(a.notebook);
        // pelio.dat must be there, so two folders still empty do not count as in step.
        if (left == contents(b.notebook) && left.contains(QStringLiteral("pelio.dat")) && (!also || also(left)))
            return true;
        // Polls every 250 ms until the deadline.
        QThread::msleep(250);
    }
    if (why) {
        const files left = contents(a.notebook), right = contents(b.notebook);
        QStringList differ;
        // Names from either side whose bytes differ; a name missing on one side compares against
        // empty bytes and is marked with the side that has it.
        for (const QString& name :
             QSet<QString>(left.keyBegin(), left.keyEnd()) + QSet<QString>(right.keyBegin(), right.keyEnd()))
            if (left.value(name) != right.value(name))
                differ.append(name + (left.contains(name) ? QString() : QStringLiteral(" (b only)")) +
                              (right.contains(name) ? QString() : QStringLiteral(" (a only)")));
        *why = QStringLiteral("differing: %1\nfiles of a: %2")
                   .arg(differ.join(QStringLiteral(", ")), QStringList(left.keys()).join(QStringLiteral(", ")));
    }
    return false;
}

} // namespace syncthing
