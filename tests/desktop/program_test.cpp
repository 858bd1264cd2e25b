// Where the real program keeps its notebook: the folder given on the command
// line, the program's own folder, or the XDG data folder when the program's
// folder cannot be written. Each start writes its first-run files there and
// nowhere else.
#include "common/unwritable.h"
#include "desktop/run_program.h"

#include <QTemporaryDir>
#include <QtTest>

class program_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QString home;
    QString program_folder;   // a copy of the program with its manual
    QString program;
    QStringList unwritable;

    QStringList program_files() const
    {
        return {QStringLiteral("manual.wri"), QStringLiteral("pelio")};
    }

    void run(const QStringList& arguments, const QProcessEnvironment& env, const QString& working = QString())
    {
        auto p = run_program::start(program, arguments, env, working);
        QVERIFY2(run_program::wait_until_open(*p), "the program did not open its notebook");
        QVERIFY2(run_program::end_cleanly(*p), "the program did not end cleanly");
    }

    // Reads the program's output until it says `line`.
    static bool wait_for_line(QProcess& p, const QByteArray& line, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            while (p.canReadLine())
                if (p.readLine().trimmed() == line)
                    return true;
        }
        return false;
    }

    static QList<QByteArray> settings_lines(const QString& notebook)
    {
        QFile f(notebook + QStringLiteral("/pelio.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    }

private slots:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        home = root->path() + QStringLiteral("/home");
        program_folder = root->path() + QStringLiteral("/program");
        program = program_folder + QStringLiteral("/pelio");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(program_folder));
        QVERIFY(QFile::copy(QStringLiteral(PELIO_PROGRAM), program));
        QVERIFY(QFile::copy(QStringLiteral(MANUAL_WRI), program_folder + QStringLiteral("/manual.wri")));
    }

    void cleanup()
    {
        for (const QString& p : unwritable)
            testfiles::set_unwritable(p, false);
        unwritable.clear();
        root.reset();
    }

    void a_folder_argument_holds_the_notebook_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("working");   // relative to the test's root
        QTest::addColumn<QString>("notebook");  // relative to the test's root
        QTest::addColumn<bool>("exists");
        QTest::newRow("new folder, two levels") << QStringLiteral("%1/notes/旅行 2024") << QString()
                                                << QStringLiteral("notes/旅行 2024") << false;
        QTest::newRow("existing empty folder") << QStringLiteral("%1/notes") << QString()
                                               << QStringLiteral("notes") << true;
        QTest::newRow("relative to the working folder") << QStringLiteral("../notes/") << QStringLiteral("work")
                                                        << QStringLiteral("notes") << false;
    }

    void a_folder_argument_holds_the_notebook()
    {
        QFETCH(QString, argument);
        QFETCH(QString, working);
        QFETCH(QString, notebook);
        QFETCH(bool, exists);
        const QString r = root->path();
        if (exists)
            QVERIFY(QDir().mkpath(r + QLatin1Char('/') + notebook));
        const QString work = r + QLatin1Char('/') + working;
        QVERIFY(QDir().mkpath(work));
        run({argument.contains(QLatin1String("%1")) ? argument.arg(r) : argument}, run_program::environment(home),
            work);

        QCOMPARE(run_program::entries_under(r + QLatin1Char('/') + notebook), run_program::first_run_files());
        QCOMPARE(run_program::entries_under(home), QStringList());
        QCOMPARE(run_program::entries_under(program_folder), program_files());
    }

    void a_writable_program_folder_holds_the_notebook()
    {
        run({}, run_program::environment(home));
        QStringList expected = run_program::first_run_files() + program_files();
        expected.sort();
        QCOMPARE(run_program::entries_under(program_folder), expected);
        QCOMPARE(run_program::entries_under(home), QStringList());
    }

    void a_read_only_program_folder_sends_the_notebook_to_the_data_folder_data()
    {
        QTest::addColumn<QString>("xdg_data_home");   // relative to the test's root; empty: unset
        QTest::addColumn<QString>("notebook");
        QTest::newRow("XDG_DATA_HOME unset") << QString() << QStringLiteral("home/.local/share/pelio");
        QTest::newRow("XDG_DATA_HOME set") << QStringLiteral("xdg") << QStringLiteral("xdg/pelio");
    }

    void a_read_only_program_folder_sends_the_notebook_to_the_data_folder()
    {
        QFETCH(QString, xdg_data_home);
        QFETCH(QString, notebook);
        if (!testfiles::set_unwritable(program_folder, true))
            QSKIP("this file system cannot make a folder unwritable for this user");
        unwritable << program_folder;
        QProcessEnvironment env = run_program::environment(home);
        if (!xdg_data_home.isEmpty())
            env.insert(QStringLiteral("XDG_DATA_HOME"), root->path() + QLatin1Char('/') + xdg_data_home);
        run({}, env);

        const QString r = root->path() + QLatin1Char('/');
        QCOMPARE(run_program::entries_under(r + notebook), run_program::first_run_files());
        QCOMPARE(run_program::entries_under(program_folder), program_files());
        if (xdg_data_home.isEmpty()) {
            QStringList expected = run_program::folders_of(QStringLiteral(".local/share/pelio/")) +
                                   run_program::first_run_files(QStringLiteral(".local/share/pelio/"));
            expected.sort();
            QCOMPARE(run_program::entries_under(home), expected);
        } else {
            QCOMPARE(run_program::entries_under(home), QStringList());
        }
    }

    // The single-instance rule holds per notebook: two new folders are two
    // notebooks, open side by side.
    void two_notebooks_open_side_by_side()
    {
        const QString a = root->path() + QStringLiteral("/a");
        const QString b = root->path() + QStringLiteral("/b");
        const QProcessEnvironment env = run_program::environment(home);
        auto first = run_program::start(program, {a}, env);
        QVERIFY(run_program::wait_until_open(*first));
        auto second = run_program::start(program, {b}, env);
        QVERIFY2(run_program::wait_until_open(*second), "the second notebook was refused");
        QVERIFY(run_program::end_cleanly(*second));
        QVERIFY(run_program::end_cleanly(*first));
        QCOMPARE(run_program::entries_under(a), run_program::first_run_files());
        QCOMPARE(run_program::entries_under(b), run_program::first_run_files());
    }

    void a_termination_signal_is_obeyed_while_a_message_is_open_data()
    {
        QTest::addColumn<QString>("worker");       // what the worker does: see signal_worker.cpp
        QTest::addColumn<bool>("index_folder");    // a folder stands in the index's place
        QTest::addColumn<bool>("closes");          // the first signal ends the program
        QTest::addColumn<QStringList>("entries");  // the notebook's files after it
        QTest::newRow("a message box open") << QStringLiteral("box") << false << true << run_program::first_run_files();
        QTest::newRow("a message shown by the closing")
            << QString() << true << true
            << QStringList{"bunrui1.dat", "bunrui2.dat", "hikae", "memo", "pelio.dat", "pelio.ini"};
        QTest::newRow("the close refused: a second signal")
            << QStringLiteral("box,refuse") << false << false << QStringList();
    }

    // A session's end (SIGTERM) is obeyed while a message box is open, or
    // while one that the closing itself shows is (the index, a folder, cannot
    // be written): the box is answered as by its Esc key, and the program
    // ends as from its close box, its settings written. Should the closing
    // not end it, a second signal does at once.
    void a_termination_signal_is_obeyed_while_a_message_is_open()
    {
        QFETCH(QString, worker);
        QFETCH(bool, index_folder);
        QFETCH(bool, closes);
        QFETCH(QStringList, entries);
        const QString notebook = root->path() + QStringLiteral("/notes");
        if (index_folder)
            QVERIFY(QDir().mkpath(notebook + QStringLiteral("/pelio.dat")));
        QProcessEnvironment env = run_program::environment(home);
        env.insert(QStringLiteral("SIGNAL_WORKER"), worker);
        auto p = run_program::start(QStringLiteral(SIGNAL_WORKER), {notebook}, env);
        QVERIFY(run_program::wait_until_open(*p));
        if (worker.contains(QLatin1String("box")))
            QVERIFY2(wait_for_line(*p, "box"), "the message box did not show");
        const QList<QByteArray> started = settings_lines(notebook);
        QCOMPARE(started.size(), 8);

        ::kill(pid_t(p->processId()), SIGTERM);
        if (!closes) {
            QVERIFY2(wait_for_line(*p, "refused", 20000), "the signal did not close the window");
            ::kill(pid_t(p->processId()), SIGTERM);
        }
        const bool ended = p->waitForFinished(20000);
        if (!ended) {
            p->kill();
            p->waitForFinished();
        }
        QVERIFY2(ended, "the program still waited 20 seconds after the signal");
        if (!closes) {
            // By the signal's own action.
            QCOMPARE(p->exitStatus(), QProcess::CrashExit);
            return;
        }
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        // Written at the close: the window's left edge 20 pixels (300 twips) further right.
        const QList<QByteArray> ended_with = settings_lines(notebook);
        QCOMPARE(ended_with.size(), started.size());
        QCOMPARE(ended_with.at(3).trimmed().toInt(), started.at(3).trimmed().toInt() + 300);
        QCOMPARE(QFileInfo(notebook + QStringLiteral("/pelio.dat")).isDir(), index_folder);
        QCOMPARE(run_program::entries_under(notebook), entries);
    }
};

QTEST_GUILESS_MAIN(program_test)
#include "program_test.moc"
