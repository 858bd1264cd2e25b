#include "common/files.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testfiles::bytes;
using testfiles::put;

namespace {

// A port of the loopback address that nothing listens on now.
int free_port()
{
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

// The folder's files and their bytes, without the sync engine's own.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!name.startsWith(QLatin1String(".st")) && !name.contains(QLatin1String(".syncthing.")))
            out.insert(name, bytes(path));
    }
    return out;
}

QStringList titles_in(const QString& notebook)
{
    shared_state s;
    store::open_notebook(s, notebook, {});
    QStringList titles;
    for (int i = 1; i <= s.memo_total; ++i)
        titles.append(s.memo_table[size_t(i)].title);
    titles.sort();
    return titles;
}

store::memo_fields fields(const QString& title)
{
    store::memo_fields f;
    f.date = QStringLiteral("2026/12/13");
    f.bunrui1 = QStringLiteral("旅行");
    f.bunrui2 = QStringLiteral("その他");
    f.title = title;
    f.text = title + QStringLiteral("の本文");
    return f;
}

} // namespace

class sync_round_trip_test : public QObject {
    Q_OBJECT

    struct instance {
        QString home;
        QString notebook;
        QString id;
        int port = 0;
        int gui_port = 0;
        std::unique_ptr<QProcess> process;
    };
    QTemporaryDir root;
    instance a, b;

    void generate(instance& i, const QString& name)
    {
        i.home = root.path() + QStringLiteral("/home-") + name;
        i.notebook = root.path() + QStringLiteral("/notebook-") + name + QLatin1Char('/');
        QDir().mkpath(i.notebook);
        QProcess p;
        p.setProcessEnvironment(environment(i));
        p.start(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + i.home,
                                              QStringLiteral("--no-default-folder"),
                                              QStringLiteral("--skip-port-probing")});
        QVERIFY(p.waitForFinished(30000));
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]+)")).match(said);
        QVERIFY2(m.hasMatch(), qPrintable(said));
        i.id = m.captured(1);
        i.port = free_port();
        i.gui_port = free_port();
    }

    QProcessEnvironment environment(const instance& i) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), i.home);
        env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        return env;
    }

    // Loopback only: no discovery, relays, NAT traversal, reports or upgrades.
    void configure(const instance& self, const instance& other)
    {
        auto device = [](const instance& i, const QString& name) {
            return QStringLiteral("<device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">"
                                  "<address>tcp://127.0.0.1:%3</address><autoAcceptFolders>false</autoAcceptFolders>"
                                  "</device>\n")
                .arg(i.id, name)
                .arg(i.port);
        };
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
        put(self.home + QStringLiteral("/config.xml"), xml.toUtf8());
    }

    void start(instance& i)
    {
        i.process = std::make_unique<QProcess>();
        i.process->setProcessEnvironment(environment(i));
        i.process->setProcessChannelMode(QProcess::MergedChannels);
        i.process->setStandardOutputFile(i.home + QStringLiteral("/log.txt"), QIODevice::Append);
        i.process->start(QStringLiteral("syncthing"),
                         {QStringLiteral("serve"), QStringLiteral("--home=") + i.home, QStringLiteral("--no-browser"),
                          QStringLiteral("--no-restart"), QStringLiteral("--no-upgrade"),
                          QStringLiteral("--no-default-folder")});
        QVERIFY(i.process->waitForStarted(10000));
    }

    static void stop(instance& i)
    {
        if (!i.process || i.process->state() == QProcess::NotRunning)
            return;
        i.process->terminate();
        if (!i.process->waitForFinished(10000)) {
            i.process->kill();
            i.process->waitForFinished(5000);
        }
    }

    // Until both folders hold the same files (and `also` holds), within the time given.
    bool in_step(int seconds, const std::function<bool(const QMap<QString, QByteArray>&)>& also = {})
    {
        const QDeadlineTimer deadline(seconds * 1000);
        while (!deadline.hasExpired()) {
            const auto left = contents(a.notebook);
            if (left == contents(b.notebook) && left.contains(QStringLiteral("pelio.dat")) && (!also || also(left)))
                return true;
            QThread::msleep(250);
        }
        const auto left = contents(a.notebook), right = contents(b.notebook);
        QStringList differ;
        for (const QString& name : QSet<QString>(left.keyBegin(), left.keyEnd()) + QSet<QString>(right.keyBegin(), right.keyEnd()))
            if (left.value(name) != right.value(name))
                differ.append(name + (left.contains(name) ? QString() : QStringLiteral(" (b only)")) +
                              (right.contains(name) ? QString() : QStringLiteral(" (a only)")));
        qWarning("differing: %s\nfiles of a: %s", qPrintable(differ.join(QStringLiteral(", "))),
                 qPrintable(QStringList(left.keys()).join(QStringLiteral(", "))));
        return false;
    }

    static void save_new(shared_state& s, const QString& title)
    {
        s.edit_mode = edit_mode::sinki;
        QVERIFY(store::save_memo(s, fields(title), 0).ok);
    }

    static void correct(shared_state& s, const QString& old_title, const QString& title)
    {
        for (int i = 1; i <= s.memo_total; ++i)
            if (s.memo_table[size_t(i)].title == old_title) {
                s.edit_mode = edit_mode::teisei;
                QVERIFY(store::save_memo(s, fields(title), i).ok);
                return;
            }
        QFAIL("no such memo");
    }

    static void merge(const QString& notebook)
    {
        store::file_guard::forget_all();
        shared_state s;
        QVERIFY(store::open_notebook(s, notebook, {}).usable);
        const store::merge_plan p = store::plan_merge(s, store::find_conflict_copies(notebook));
        QVERIFY2(p.refused.isEmpty(), qPrintable(p.refused.join(QLatin1Char('\n'))));
        const std::vector<store::merge_choice> both(p.items.size(), store::merge_choice::keep_both);
        QVERIFY2(store::apply_merge(s, p, both).r.ok, "merge failed");
        QVERIFY(store::save_notebook(s, {}).isEmpty());
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
            QSKIP("syncthing is not installed: the round trip through a real sync engine is skipped");
        QVERIFY(root.isValid());
        generate(a, QStringLiteral("a"));
        generate(b, QStringLiteral("b"));
        configure(a, b);
        configure(b, a);
    }
    void cleanupTestCase()
    {
        stop(a);
        stop(b);
    }

    void both_machines_change_the_notebook_and_no_memo_is_lost()
    {
        // One notebook, synced to the second machine.
        shared_state sa;
        QVERIFY(store::open_notebook(sa, a.notebook, {}).usable);
        save_new(sa, QStringLiteral("共通"));
        QVERIFY(store::save_notebook(sa, {}).isEmpty());
        start(a);
        start(b);
        QVERIFY2(in_step(40, [](const auto& files) { return files.contains(QStringLiteral("memo/m0000002.txt")); }),
                 "the notebook did not reach the second machine");
        stop(a);
        stop(b);

        // Both change it apart: a new memo each under the same number, the same memo corrected on both.
        store::file_guard::forget_all();
        save_new(sa, QStringLiteral("Aの新規"));
        correct(sa, QStringLiteral("共通"), QStringLiteral("共通A"));
        QVERIFY(store::save_notebook(sa, {}).isEmpty());
        QThread::sleep(1);
        store::file_guard::forget_all();
        shared_state sb;
        QVERIFY(store::open_notebook(sb, b.notebook, {}).usable);
        save_new(sb, QStringLiteral("Bの新規"));
        correct(sb, QStringLiteral("共通"), QStringLiteral("共通B"));
        QVERIFY(store::save_notebook(sb, {}).isEmpty());

        start(a);
        start(b);
        auto has_conflict = [](const QMap<QString, QByteArray>& files) {
            for (auto it = files.begin(); it != files.end(); ++it)
                if (it.key().startsWith(QLatin1String("pelio.sync-conflict-")) && it.key().endsWith(QLatin1String(".dat")))
                    return true;
            return false;
        };
        QVERIFY2(in_step(40, has_conflict), "no conflict copy of the index reached both machines");

        // ペリオ on the first machine merges; the result reaches the second, which finds nothing left.
        merge(a.notebook);
        QVERIFY2(in_step(40, [&](const auto& files) { return !has_conflict(files); }), "the merge did not reach b");
        merge(b.notebook);
        QVERIFY(in_step(40));
        stop(a);
        stop(b);

        const QStringList every = {"Aの新規", "Bの新規", "【ペリオ】ご利用のお礼", "共通A", "共通B"};
        QCOMPARE(titles_in(a.notebook), every);
        QCOMPARE(titles_in(b.notebook), every);
        QCOMPARE(store::find_conflict_copies(a.notebook).size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(sync_round_trip_test)
#include "sync_round_trip_test.moc"
