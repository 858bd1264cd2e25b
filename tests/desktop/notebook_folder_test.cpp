// Which folder holds the notebook, and where the manual is found.
#include "common/files.h"
#include "store/files/notebook_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class notebook_folder_test : public QObject {
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("xdg_data_home");
        // An empty expected folder means a usage error. choice() checks usage_error against
        // expected.isEmpty() and also requires the returned folder to be empty.
        QTest::addColumn<QString>("expected");   // empty: a usage error

        const QStringList none;
        const QString prog = QStringLiteral("/opt/pelio/");
        const QString xdg_default = QStringLiteral("/home/hanako/.local/share/pelio/");
        // Without an argument.
        QTest::newRow("writable program folder") << none << true << false << QString() << prog;
        // With no argument, a read-only program folder and XDG_DATA_HOME unset, the notebook falls
        // back to .local/share under home, ending in a slash.
        QTest::newRow("read-only program folder") << none << false << false << QString() << xdg_default;
        // Being installed outweighs being writable, so a writable installed program folder is
        // still passed over, as when run by root.
        QTest::newRow("installed, even if writable (root)") << none << true << true << QString() << xdg_default;
        QTest::newRow("XDG_DATA_HOME set") << none << false << true << QStringLiteral("/data/xdg")
                                            << QStringLiteral("/data/xdg/pelio/");
        // The slash is not doubled: "/data/xdg/" still gives "/data/xdg/pelio/".
        QTest::newRow("XDG_DATA_HOME with trailing slash") << none << false << true << QStringLiteral("/data/xdg/")
                                                            << QStringLiteral("/data/xdg/pelio/");
        // A relative XDG_DATA_HOME such as "xdg" counts as unset, so the home-based default
        // applies.
        QTest::newRow("XDG_DATA_HOME relative is ignored") << none << false << true << QStringLiteral("xdg")
                                                            << xdg_default;
        // A writable program folder that is not installed wins even over a set XDG_DATA_HOME.
        QTest::newRow("XDG_DATA_HOME ignored for a usable program folder")
            << none << true << false << QStringLiteral("/data/xdg") << prog;
        // With a FOLDER argument, whatever the program's folder.
        QTest::newRow("absolute folder") << QStringList{QStringLiteral("/media/usb/旅行メモ")} << false << true
                                         << QString() << QStringLiteral("/media/usb/旅行メモ/");
        // A relative argument resolves against the working folder set in choice(), keeping exactly
        // one trailing slash.
        QTest::newRow("relative folder") << QStringList{QStringLiteral("notes/2024/")} << true << false
                                         << QString() << QStringLiteral("/home/hanako/documents/notes/2024/");
        // ".." is collapsed, so "../memo帳" from the documents folder lands directly under home.
        QTest::newRow("dot dot") << QStringList{QStringLiteral("../memo帳")} << true << false << QString()
                                 << QStringLiteral("/home/hanako/memo帳/");
        QTest::newRow("current folder") << QStringList{QStringLiteral(".")} << true << false << QString()
                                        << QStringLiteral("/home/hanako/documents/");
        // Spelled with "./", the argument is a path, not an option, unlike the "--help" row below.
        QTest::newRow("folder named like an option, spelled as a path")
            << QStringList{QStringLiteral("./-x")} << true << false << QString()
            << QStringLiteral("/home/hanako/documents/-x/");
        // Usage errors.
        QTest::newRow("two folders") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << true << false
                                     << QString() << QString();
        // An empty argument is a usage error, not the working folder.
        QTest::newRow("empty argument") << QStringList{QString()} << true << false << QString() << QString();
        QTest::newRow("an option") << QStringList{QStringLiteral("--help")} << true << false << QString()
                                   << QString();
    }

    void choice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QFETCH(QString, xdg_data_home);
        QFETCH(QString, expected);
        // Every row shares these paths, so relative rows resolve against the documents folder and
        // default rows against home.
        store::start_place p;
        p.arguments = arguments;
        p.working_folder = QStringLiteral("/home/hanako/documents");
        p.program_folder = QStringLiteral("/opt/pelio");
        p.program_folder_writable = writable;
        p.installed = installed;
        p.xdg_data_home = xdg_data_home;
        p.home = QStringLiteral("/home/hanako");
        const store::notebook_choice c = store::choose_notebook_folder(p);
        QCOMPARE(c.usage_error, expected.isEmpty());
        QCOMPARE(c.folder, expected);
    }

    // manual.wri beside the notebook wins, then beside the program, then in
    // the installed data folder; none at all is reported as none.
    void manual_lookup_order()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString r = root.path();
        const QString notebook = r + QStringLiteral("/notebook/");
        const QString bin = r + QStringLiteral("/usr/bin");
        const QString data = r + QStringLiteral("/usr/share/pelio/");
        // The layout mirrors an install: share/pelio sits beside bin under the same usr folder.
        QVERIFY(QDir().mkpath(notebook) && QDir().mkpath(bin) && QDir().mkpath(data));

        // With no manual.wri anywhere, the lookup returns an empty string.
        QCOMPARE(store::find_manual(notebook, bin), QString());
        // From ".../usr/bin" the data folder is ".../usr/share/pelio/" with a slash. The notebook
        // folder has no such sibling, so it yields empty.
        QCOMPARE(store::installed_data_folder(bin), data);
        QCOMPARE(store::installed_data_folder(notebook), QString());

        // Each step adds a higher-priority manual and expects the lookup to switch to it.
        testfiles::put(data + QStringLiteral("manual.wri"), "{\\rtf1 }");
        QCOMPARE(store::find_manual(notebook, bin), data + QStringLiteral("manual.wri"));
        testfiles::put(bin + QStringLiteral("/manual.wri"), "{\\rtf1 }");
        QCOMPARE(store::find_manual(notebook, bin), bin + QStringLiteral("/manual.wri"));
        testfiles::put(notebook + QStringLiteral("manual.wri"), "{\\rtf1 }");
        QCOMPARE(store::find_manual(notebook, bin), notebook + QStringLiteral("manual.wri"));

        // A folder by that name is no manual.
        QVERIFY(QFile::remove(notebook + QStringLiteral("manual.wri")));
        // A directory named manual.wri is skipped, so the lookup falls through to the program
        // folder's file.
        QVERIFY(QDir().mkpath(notebook + QStringLiteral("manual.wri")));
        QCOMPARE(store::find_manual(notebook, bin), bin + QStringLiteral("/manual.wri"));
    }
};

QTEST_GUILESS_MAIN(notebook_folder_test)
#include "notebook_folder_test.moc"
