// Pictures kept inside the notebook folder: found after the folder moved,
// without a path map entry, and copied there once.
#include "common/files.h"
#include "store/files/data_files.h"
#include "store/import/photo_days.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/path_map.h"
#include "store/pictures/picture_copies.h"
#include "store/pictures/picture_paths.h"
#include "store/table/state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// Makes every missing parent folder before writing, so a test can name a nested path under an
// empty root, such as book/pictures/2026/12/a.jpg. The path is returned so a call can stand inside
// a picture list.
QString made(const QString& path, const QByteArray& content = "picture")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    put(path, content);
    return path;
}

// The date is fixed at 2026/12/13, so a copy made during a save lands in pictures/2026/12/, which
// the copy tests compare against. Only the picture list differs between callers.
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
        // A fresh state on each call, so the second of two saves opens the notebook again from its
        // files instead of reusing what the first save left in memory.
        shared_state s;
        // A failing QVERIFY or QVERIFY2 here returns from this helper only. The calling test keeps
        // running, but the failure is already recorded.
        QVERIFY(store::open_notebook(s, app, {}).usable);
        // Every save in this file runs under edit_mode::sinki, with row 0 passed to save_memo.
        s.edit_mode = edit_mode::sinki;
        const store::save_result r = store::save_memo(s, memo_with(pictures), 0);
        QVERIFY2(r.ok, qPrintable(r.message));
    }

private slots:
    // The QTemporaryDir lives as long as the class, so each test empties it. The folder is removed
    // whole and made again, which leaves root existing and empty.
    void init()
    {
        QVERIFY(dir.isValid());
        root = dir.path() + QStringLiteral("/");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }

    // Empties the process-wide places that open_notebook registers and locate_picture reads.
    // Without this, a later test would still rewrite paths into the folder of a finished test.
    void cleanup() { store::set_notebook_places({}, {}); }

    void writing_an_image_list_records_the_folder_once()
    {
        const QString app = root + QStringLiteral("帳面/");
        QDir().mkpath(app);
        const QString picture = made(app + QStringLiteral("pictures/2026/12/a.jpg"));
        save_new_memo(app, {{picture, QStringLiteral("a")}});
        // The same folder saved a second time must add no second line: the places file is compared
        // against exactly one line.
        save_new_memo(app, {{picture, QStringLiteral("a")}});
        QCOMPARE(bytes(app + store::places_file), lines({app}));
    }

    void a_memo_without_pictures_records_nothing()
    {
        const QString app = root + QStringLiteral("book/");
        QDir().mkpath(app);
        // An empty picture list writes no places file at all, not even an empty one.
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
        // Never created, so it is found in no folder, earlier or current.
        const QString gone = root + QStringLiteral("book2/c.jpg");
        save_new_memo(before, {{inside, {}}, {outside, {}}, {gone, {}}});
        // The picture list of the memo just saved. The first memo saved after opening gets
        // g0000002 in every save test of this file.
        const QString list = before + QStringLiteral("memo/g0000002.txt");
        const QByteArray list_bytes = bytes(list);
        QVERIFY(!list_bytes.isEmpty());

        // The whole notebook folder moves; nothing inside it is rewritten.
        QVERIFY(QDir().rename(before, after));
        shared_state s;
        QVERIFY(store::open_notebook(s, after, {}).usable);
        // The stored path still names book/, but after reopening at moved/ it resolves under the
        // new folder.
        QCOMPARE(store::locate_picture(inside).path, after + QStringLiteral("pictures/2026/12/a.jpg"));
        // A path outside the old notebook folder is not rewritten, and it still exists, so it
        // comes back as written.
        QCOMPARE(store::locate_picture(outside).path, outside);
        QVERIFY(!store::locate_picture(gone).found());
        // The move is handled through the registered places alone; no path map file appears.
        QVERIFY(!QFile::exists(after + store::path_map_file));
        // Looking pictures up leaves the image list on disk byte for byte as saved.
        QCOMPARE(bytes(after + QStringLiteral("memo/g0000002.txt")), list_bytes);
    }

    // The lookup through earlier folders, on a locator of its own.
    void earlier_folders_are_looked_in_first_data()
    {
        // Each listed file is created under root before the lookup.
        QTest::addColumn<QStringList>("files");    // made under root
        QTest::addColumn<QString>("stored");       // under root
        QTest::addColumn<QString>("expected");     // under root; empty: not found
        // A stored path under old/ is tried under now/ first; the file exists only there.
        QTest::newRow("moved") << QStringList{"now/p/a.jpg"} << "old/p/a.jpg" << "now/p/a.jpg";
        QTest::newRow("both exist: today's folder wins")
            << QStringList{"now/p/a.jpg", "old/p/a.jpg"} << "old/p/a.jpg" << "now/p/a.jpg";
        QTest::newRow("only the old one: as written")
            << QStringList{"old/p/a.jpg"} << "old/p/a.jpg" << "old/p/a.jpg";
        // older/ shares its first letters with old/ but is not that folder, so the path is not
        // rewritten. older/p/a.jpg does not exist, so nothing is found.
        QTest::newRow("a folder whose name only begins alike")
            << QStringList{"now/p/a.jpg"} << "older/p/a.jpg" << "";
        QTest::newRow("the second earlier folder") << QStringList{"now/b.jpg"} << "first/b.jpg"
                                                   << "now/b.jpg";
        // The stored name is a.jpg, but the expected result carries the name as it is on disk,
        // A.JPG.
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
        // Each row runs under both listings modes, each on a fresh locator, and both must give the
        // same path.
        for (auto mode : {store::picture_locator::listings::checked, store::picture_locator::listings::snapshot}) {
            store::picture_locator locator({}, mode);
            // Two earlier folders, old/ and first/, and one current folder, now/.
            locator.set_places({root + QStringLiteral("old/"), root + QStringLiteral("first/")},
                               root + QStringLiteral("now/"));
            const store::located_picture at = locator.locate(root + stored);
            // An empty expected column means not found, compared as a null path.
            QCOMPARE(at.path, expected.isEmpty() ? QString() : root + expected);
        }
    }

    // ---- Copies into the notebook ----

    void the_copy_folder_follows_the_memo_date_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("folder");
        QTest::newRow("as written") << "2026/12/13" << "pictures/2026/12/";
        // A one-digit month is padded: 2024/3/5 goes to pictures/2024/03/.
        QTest::newRow("one-digit month") << "2024/3/5" << "pictures/2024/03/";
        // Text that is no date falls back to the given day, 2025-07-20, which gives
        // pictures/2025/07/.
        QTest::newRow("not a date: today") << "きのう" << "pictures/2025/07/";
        QTest::newRow("month 13: today") << "2026/13/01" << "pictures/2025/07/";
    }
    void the_copy_folder_follows_the_memo_date()
    {
        QFETCH(QString, date);
        QFETCH(QString, folder);
        // The day is passed in rather than read from the clock, so the fallback rows give the same
        // folder on any day.
        QCOMPARE(store::month_folder(root, date, QDate(2025, 7, 20)), root + folder);
    }

    // The same picture twice is one file; another picture of the same name
    // gets a number; the originals keep their bytes and their time.
    void copies_are_made_once_and_numbered_on_a_clash()
    {
        const QString app = root + QStringLiteral("book/");
        const QString month = app + QStringLiteral("pictures/2026/12/");
        const QString first = made(root + QStringLiteral("camera/写真.jpg"), "first picture");
        const QString other = made(root + QStringLiteral("phone/写真.jpg"), "other picture");
        const QString third = made(root + QStringLiteral("scan/写真.jpg"), "third picture");
        // Taken before any copy, to show that neither the original nor its copy has its time
        // changed.
        const QDateTime first_time = QFileInfo(first).lastModified();
        const QByteArray first_hash = QCryptographicHash::hash(bytes(first), QCryptographicHash::Sha256);
        const QString date = QStringLiteral("2026/12/13");

        const store::copied_picture a = store::copy_into_notebook(app, first, date);
        QVERIFY2(a.ok(), qPrintable(a.error));
        QCOMPARE(a.path, month + QStringLiteral("写真.jpg"));
        // The same source again returns the existing copy and writes no second file.
        QCOMPARE(store::copy_into_notebook(app, first, date).path, a.path);
        // Same name, different bytes: the next free number in the form " (2)" goes before the
        // extension.
        QCOMPARE(store::copy_into_notebook(app, other, date).path, month + QStringLiteral("写真 (2).jpg"));
        QCOMPARE(store::copy_into_notebook(app, third, date).path, month + QStringLiteral("写真 (3).jpg"));
        // Asked again, the second source maps to its existing numbered copy instead of getting "
        // (4)".
        QCOMPARE(store::copy_into_notebook(app, other, date).path, month + QStringLiteral("写真 (2).jpg"));
        // A copy of the notebook is never copied again.
        QCOMPARE(store::copy_into_notebook(app, a.path, QStringLiteral("2020/01/01")).path, a.path);

        // Hidden files are counted too, so a stray hidden leftover of a copy would also push the
        // count past three.
        QCOMPARE(QDir(month).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QCOMPARE(bytes(a.path), QByteArray("first picture"));
        QCOMPARE(bytes(month + QStringLiteral("写真 (2).jpg")), QByteArray("other picture"));
        QCOMPARE(QCryptographicHash::hash(bytes(first), QCryptographicHash::Sha256), first_hash);
        QCOMPARE(QFileInfo(first).lastModified(), first_time);
        // The copy takes the original's modification time.
        QCOMPARE(QFileInfo(a.path).lastModified(), first_time);
        QCOMPARE(bytes(other), QByteArray("other picture"));
    }

    // A temporary file left by a copy cut short holds part of a picture: it
    // is never taken for the picture, and the copy is made whole beside it.
    void a_cut_copy_is_never_taken_for_the_picture()
    {
        const QString app = root + QStringLiteral("book/");
        const QString month = app + QStringLiteral("pictures/2026/12/");
        const QString source = made(root + QStringLiteral("camera/a.jpg"), "abcdef");
        // A leftover with the same bytes as the source, named as a cut-short copy of a.jpg.
        made(month + QStringLiteral("a.jpg.Xy12Zw.part"), "abcdef");
        const store::copied_picture c = store::copy_into_notebook(app, source, QStringLiteral("2026/12/01"));
        // The copy is written to a.jpg itself; the .part file next to it is neither returned nor
        // counted as a match.
        QCOMPARE(c.path, month + QStringLiteral("a.jpg"));
        QCOMPARE(bytes(c.path), QByteArray("abcdef"));
    }

    void a_missing_picture_is_not_copied()
    {
        const QString app = root + QStringLiteral("book/");
        const store::copied_picture c =
            store::copy_into_notebook(app, root + QStringLiteral("gone.jpg"), QStringLiteral("2026/12/01"));
        // A missing source gives an error that names the missing path.
        QVERIFY(!c.ok());
        QVERIFY(c.error.contains(root + QStringLiteral("gone.jpg")));
    }
    // The save copies only the pictures added, and only with the setting on;
    // the image list names the copies.
    void saving_copies_the_added_pictures_when_asked_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("setting on") << true;
        QTest::newRow("setting off") << false;
    }
    void saving_copies_the_added_pictures_when_asked()
    {
        QFETCH(bool, on);
        const QString app = root + QStringLiteral("book/");
        QDir().mkpath(app);
        QVERIFY(store::save_copy_setting(app, on).ok);
        // The setting file holds one line, " 1 " or " 0 ", ending in CRLF.
        QCOMPARE(bytes(app + store::copy_setting_file), on ? QByteArray(" 1 \r\n") : QByteArray(" 0 \r\n"));
        QCOMPARE(store::load_copy_setting(app), on);
        const QString added = made(root + QStringLiteral("camera/new.jpg"), "new");
        const QString kept = made(root + QStringLiteral("camera/kept.jpg"), "kept");
        shared_state s;
        QVERIFY(store::open_notebook(s, app, {}).usable);
        s.edit_mode = edit_mode::sinki;
        store::memo_fields f = memo_with({{kept, QStringLiteral("kept")}, {added, QStringLiteral("new")}});
        // Only new.jpg is listed as added, so kept.jpg is never copied, even with the setting on.
        f.added_pictures = {added};
        const store::save_result r = store::save_memo(s, f, 0);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QString copy = app + QStringLiteral("pictures/2026/12/new.jpg");
        QCOMPARE(bytes(app + QStringLiteral("memo/g0000002.txt")),
                 lines({kept, QStringLiteral("kept"), on ? copy : added, QStringLiteral("new")}));
        QCOMPARE(QFile::exists(copy), on);
        // The source keeps its bytes whether or not a copy is made.
        QCOMPARE(bytes(added), QByteArray("new"));
    }

    void an_import_copies_its_photos_when_asked()
    {
        const QString app = root + QStringLiteral("book/");
        QDir().mkpath(app);
        QVERIFY(store::save_copy_setting(app, true).ok);
        const QString photo = made(root + QStringLiteral("DCIM/IMG_0001.JPG"), "photo");
        shared_state s;
        QVERIFY(store::open_notebook(s, app, {}).usable);
        store::import::proposal p;
        p.date = QStringLiteral("2025/05/04");
        p.title = QStringLiteral("旅行");
        p.bunrui1 = QStringLiteral("旅行");
        p.bunrui2 = QStringLiteral("家族");
        // One photo whose first field is its source path under DCIM.
        p.photos.push_back({photo, {}, false, 5, false, true});
        QVERIFY(store::import::register_proposal(s, p).ok);
        // The copy goes to the month of the proposal date, 2025/05. The file name without its
        // extension becomes the picture title.
        QCOMPARE(bytes(app + QStringLiteral("memo/g0000002.txt")),
                 lines({app + QStringLiteral("pictures/2025/05/IMG_0001.JPG"), QStringLiteral("IMG_0001")}));
    }
};

// These tests open no window, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(notebook_pictures_test)
#include "notebook_pictures_test.moc"
