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
};

QTEST_GUILESS_MAIN(program_test)
#include "program_test.moc"
