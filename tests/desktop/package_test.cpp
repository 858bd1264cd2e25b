// The Debian package as a user gets it: unpacked with dpkg-deb into a
// folder of its own, its program started offscreen with a fresh home.
#include "common/files.h"
#include "desktop/identity.h"
#include "desktop/run_program.h"
#include "store/files/notebook_folder.h"

#include <QTemporaryDir>
#include <QtTest>

// initTestCase unpacks the single built package once into root and fills deb and usr. Every later
// test reads only those, never a system install.
class package_test : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Full path of the package file, passed to dpkg-deb -f to read control fields.
    QString deb;
    // The unpacked usr folder ends in a slash, so relative paths are appended directly.
    QString usr;

    // Runs a command and returns its trimmed standard output. A timeout after 60 seconds, a crash
    // or a nonzero exit ends the whole run through qFatal, printing the command's standard error.
    static QString output_of(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        const QStringList debs = QDir(QStringLiteral(PACKAGE_DIR)).entryList({QStringLiteral("pelio_*.deb")});
        // Exactly one matching package must be present; none or several would leave it unclear
        // which is tested.
        QCOMPARE(debs.size(), 1);
        deb = QStringLiteral(PACKAGE_DIR "/") + debs.first();
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/unpacked")));
        // dpkg-deb -x only extracts the files into the unpacked folder, with no installation.
        output_of(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path() + QStringLiteral("/unpacked")});
        usr = root.path() + QStringLiteral("/unpacked/usr/");
    }

    void the_package_installs_its_files_in_their_places()
    {
        const QString id = identity::desktop_file_name();
        // The list is complete: any extra or missing regular file fails the comparison.
        QStringList expected = {QStringLiteral("bin/pelio"),
                                QStringLiteral("share/pelio/manual.wri"),
                                QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"),
                                QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml"),
                                QStringLiteral("share/icons/hicolor/scalable/apps/") + id + QStringLiteral(".svg"),
                                QStringLiteral("share/man/man1/pelio.1.gz"),
                                QStringLiteral("share/doc/pelio/copyright"),
                                QStringLiteral("share/doc/pelio/changelog.gz")};
        // Seven PNG icons. Size 48, for example, gives share/icons/hicolor/48x48/apps/<id>.png.
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
        QStringList files;
        // Folders listed by entries_under are dropped, so only regular files are compared.
        for (const QString& e : run_program::entries_under(usr))
            if (QFileInfo(usr + e).isFile())
                files << e;
        // Sorting makes the expected list independent of the order it was built in.
        expected.sort();
        QCOMPARE(files, expected);
        QVERIFY(QFileInfo(usr + QStringLiteral("bin/pelio")).isExecutable());
        // The packaged manual must be byte for byte the source manual.
        QCOMPARE(testfiles::bytes(usr + QStringLiteral("share/pelio/manual.wri")),
                 testfiles::bytes(QStringLiteral(MANUAL_WRI)));
        // The surrounding newlines make this match a whole line, so the Icon key must equal the id
        // exactly.
        QVERIFY(testfiles::bytes(usr + QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"))
                    .contains("\nIcon=" + id.toUtf8() + "\n"));
    }

    void the_package_depends_on_qt_gio_the_font_and_the_translations()
    {
        const QString depends = output_of(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        // Only substrings are checked, so version constraints and order are free. On failure the
        // whole field is printed.
        for (const char* p : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libglib2.0-0", "libc6", "libstdc++6",
                              "fonts-ipafont-gothic", "qt6-translations-l10n"})
            QVERIFY2(depends.contains(QLatin1String(p)), qPrintable(depends));
    }

    // One licence for the whole tree, named alike in the copyright file and
    // in the AppStream metadata, and no made-up home page.
    void the_package_names_one_licence()
    {
        const QByteArray copyright = testfiles::bytes(usr + QStringLiteral("share/doc/pelio/copyright"));
        QVERIFY2(copyright.contains("\nFiles: *\nCopyright: 2026 ペリオ maintainers\nLicense: GPL-3.0-or-later\n"),
                 copyright.constData());
        QVERIFY(copyright.contains("/usr/share/common-licenses/GPL-3"));
        const QByteArray metainfo = testfiles::bytes(usr + QStringLiteral("share/metainfo/") +
                                                     identity::desktop_file_name() + QStringLiteral(".metainfo.xml"));
        QVERIFY2(metainfo.contains("<project_license>GPL-3.0-or-later</project_license>"), metainfo.constData());
        // No home page may be named in either place: the metainfo has no homepage url and the
        // control field must come out empty.
        QVERIFY(!metainfo.contains("<url type=\"homepage\">"));
        QCOMPARE(output_of(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Homepage")}),
                 QString());
    }

    // The unpacked program keeps its notebook in the home's XDG data folder,
    // finds its manual in the installed data folder, and ends cleanly.
    void the_unpacked_program_opens_a_notebook_in_the_home()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString program = usr + QStringLiteral("bin/pelio");
        // Started with no argument and a fresh home, so the notebook's place follows only from
        // that home.
        auto p = run_program::start(program, {}, run_program::environment(home.path()));
        QVERIFY2(run_program::wait_until_open(*p), "the program did not open its notebook");
        const QString notebook = home.path() + QStringLiteral("/.local/share/pelio/");
        // Only the first line, with its CRLF ending, is compared: 0 right after opening.
        QCOMPARE(testfiles::bytes(notebook + QStringLiteral("pelio.ini")).left(5), QByteArray(" 0 \r\n"));
        QVERIFY2(run_program::end_cleanly(*p), "the program did not end cleanly");
        // The exit wrote the settings again, with the welcome memo counted.
        QCOMPARE(testfiles::bytes(notebook + QStringLiteral("pelio.ini")).left(5), QByteArray(" 1 \r\n"));

        QStringList expected = run_program::folders_of(QStringLiteral(".local/share/pelio/")) +
                               run_program::first_run_files(QStringLiteral(".local/share/pelio/"));
        expected.sort();
        // Home may hold only the notebook's folders and first-run files, nothing else.
        QCOMPARE(run_program::entries_under(home.path()), expected);
        // The unpacked bin folder must get no index written beside the program.
        QVERIFY(!QFileInfo::exists(usr + QStringLiteral("bin/pelio.dat")));

        // With no manual in the notebook or in bin, the lookup reaches share/pelio under usr.
        QCOMPARE(store::find_manual(notebook, usr + QStringLiteral("bin")),
                 usr + QStringLiteral("share/pelio/manual.wri"));
    }
};

QTEST_GUILESS_MAIN(package_test)
#include "package_test.moc"
