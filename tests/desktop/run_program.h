#pragma once
// Runs the real program as a user would: its own process, offscreen, with a
// home folder of the test's own; ended with SIGTERM as a session's end does.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <memory>

namespace run_program {

inline QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

inline std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& env, const QString& working_folder = QString())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!working_folder.isEmpty())
        p->setWorkingDirectory(working_folder);
    p->start(program, arguments);
    return p;
}

// The program catches SIGTERM once its notebook is open and its window is
// about to be shown; before that a signal would simply end it.
inline bool catches_sigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

inline bool wait_until_open(QProcess& p, int ms = 60000)
{
    if (!p.waitForStarted(ms))
        return false;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (p.state() != QProcess::Running)
            return false;
        if (catches_sigterm(p.processId()))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// SIGTERM, then the program must end by itself with exit code 0.
inline bool end_cleanly(QProcess& p, int ms = 60000)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Every file and folder under root, relative to it, sorted.
inline QStringList entries_under(const QString& root)
{
    QStringList out;
    const QString prefix = QDir(root).absolutePath() + QLatin1Char('/');
    QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(prefix.size());
    out.sort();
    return out;
}

// What a first start leaves in a new notebook folder, under the given prefix.
inline QStringList first_run_files(const QString& prefix = QString())
{
    QStringList out;
    for (const char* f : {"bunrui1.dat", "bunrui2.dat", "memo", "memo/m0000001.txt", "pelio.dat", "pelio.ini"})
        out << prefix + QLatin1String(f);
    out.sort();
    return out;
}

// The folders leading to prefix ("a/b/" gives "a", "a/b").
inline QStringList folders_of(const QString& prefix)
{
    QStringList out;
    QString at;
    for (const QString& part : prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += (at.isEmpty() ? QString() : QStringLiteral("/")) + part;
        out << at;
    }
    return out;
}

} // namespace run_program
