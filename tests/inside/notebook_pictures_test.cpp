// Pictures kept inside the notebook folder: found after the folder moved,
// without a path map entry.
#include "common/files.h"
#include "store/files/data_files.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/path_map.h"
#include "store/pictures/picture_paths.h"
#include "store/table/state.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

QString made(const QString& path, const QByteArray& content = "picture")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    put(path, content);
    return path;
}

store::memo_fields memo_with(const store::image_list& pictures)
{
    store::memo_fields f;
    f.date = QStringLiteral("2026/12/13");
    f.bunrui1 = QStringLiteral("旅行");
    f.bunrui2 = QStringLiteral("家族");
    f.title = QStringLiteral("京都");
    f.pictures = pictures;
    return f;
}

} // namespace

class notebook_pictures_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString root;   // ending in "/"

    // Opens the notebook at app and saves one new memo with pictures.
    void save_new_memo(const QString& app, const store::image_list& pictures)
    {
        shared_state s;
        QVERIFY(store::open_notebook(s, app, {}).usable);
        s.edit_mode = edit_mode::sinki;
        const store::save_result r = store::save_memo(s, memo_with(pictures), 0);
        QVERIFY2(r.ok, qPrintable(r.message));
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        root = dir.path() + QStringLiteral("/");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }

    void cleanup() { store::set_notebook_places({}, {}); }

    void writing_an_image_list_records_the_folder_once()
    {
        const QString app = root + QStringLiteral("帳面/");
        QDir().mkpath(app);
        const QString picture = made(app + QStringLiteral("pictures/2026/12/a.jpg"));
        save_new_memo(app, {{picture, QStringLiteral("a")}});
        save_new_memo(app, {{picture, QStringLiteral("a")}});
        QCOMPARE(bytes(app + store::places_file), lines({app}));
    }

    void a_memo_without_pictures_records_nothing()
    {
        const QString app = root + QStringLiteral("book/");
        QDir().mkpath(app);
        save_new_memo(app, {});
        QVERIFY(!QFile::exists(app + store::places_file));
    }

    // The notebook is renamed: its own pictures come from the new folder, a
    // picture outside the old folder is looked up as before, and the image
    // list keeps the paths as written.
    void a_moved_notebook_finds_its_pictures_without_a_map()
    {
        const QString before = root + QStringLiteral("book/");
        const QString after = root + QStringLiteral("moved/");
        QDir().mkpath(before);
        const QString inside = made(before + QStringLiteral("pictures/2026/12/a.jpg"));
        const QString outside = made(root + QStringLiteral("bookshelf/b.jpg"));
        const QString gone = root + QStringLiteral("book2/c.jpg");
        save_new_memo(before, {{inside, {}}, {outside, {}}, {gone, {}}});
        const QString list = before + QStringLiteral("memo/g0000002.txt");
        const QByteArray list_bytes = bytes(list);
        QVERIFY(!list_bytes.isEmpty());

        QVERIFY(QDir().rename(before, after));
        shared_state s;
        QVERIFY(store::open_notebook(s, after, {}).usable);
        QCOMPARE(store::locate_picture(inside).path, after + QStringLiteral("pictures/2026/12/a.jpg"));
        QCOMPARE(store::locate_picture(outside).path, outside);
        QVERIFY(!store::locate_picture(gone).found());
        QVERIFY(!QFile::exists(after + store::path_map_file));
        QCOMPARE(bytes(after + QStringLiteral("memo/g0000002.txt")), list_bytes);
    }

    // The lookup through earlier folders, on a locator of its own.
    void earlier_folders_are_looked_in_first_data()
    {
        QTest::addColumn<QStringList>("files");    // made under root
        QTest::addColumn<QString>("stored");       // under root
        QTest::addColumn<QString>("expected");     // under root; empty: not found
        QTest::newRow("moved") << QStringList{"now/p/a.jpg"} << "old/p/a.jpg" << "now/p/a.jpg";
        QTest::newRow("both exist: today's folder wins")
            << QStringList{"now/p/a.jpg", "old/p/a.jpg"} << "old/p/a.jpg" << "now/p/a.jpg";
        QTest::newRow("only the old one: as written")
            << QStringList{"old/p/a.jpg"} << "old/p/a.jpg" << "old/p/a.jpg";
        QTest::newRow("a folder whose name only begins alike")
            << QStringList{"now/p/a.jpg"} << "older/p/a.jpg" << "";
        QTest::newRow("the second earlier folder") << QStringList{"now/b.jpg"} << "first/b.jpg"
                                                   << "now/b.jpg";
        QTest::newRow("letter case of the file") << QStringList{"now/p/A.JPG"} << "old/p/a.jpg"
                                                 << "now/p/A.JPG";
    }
    void earlier_folders_are_looked_in_first()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        for (const QString& f : files)
            made(root + f);
        for (auto mode : {store::picture_locator::listings::checked, store::picture_locator::listings::snapshot}) {
            store::picture_locator locator({}, mode);
            locator.set_places({root + QStringLiteral("old/"), root + QStringLiteral("first/")},
                               root + QStringLiteral("now/"));
            const store::located_picture at = locator.locate(root + stored);
            QCOMPARE(at.path, expected.isEmpty() ? QString() : root + expected);
        }
    }
};

QTEST_GUILESS_MAIN(notebook_pictures_test)
#include "notebook_pictures_test.moc"
