// Picture paths of a notebook brought from Windows: the path map file, the
// lookup through it and without regard to letter case, the scan for missing
// pictures, and memo files copied in another letter case.
#include "common/files.h"
#include "common/tables.h"
#include "paths/windows_notebook.h"
#include "store/table/table_files.h"
#include "store/notebook/delete_memo.h"
#include "store/pictures/image_list.h"
#include "store/notebook/memo_display.h"
#include "store/files/memo_files.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/path_map.h"
#include "store/pictures/picture_paths.h"
#include "store/notebook/save_memo.h"
#include "store/table/state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

using windows_notebook::touch;
const QStringList& windows_list_12 = windows_notebook::list_12;
const QStringList& windows_list_13 = windows_notebook::list_13;

// Returns a pointer into scan.missing, so it is valid only while that scan lives. Folders are
// matched by exact string, letter case included, and nullptr comes back when none matches.
const store::missing_folder* folder_in(const store::picture_scan& scan, const QString& folder)
{
    for (const store::missing_folder& f : scan.missing)
        if (f.folder == folder)
            return &f;
    return nullptr;
}

} // namespace

// Qt Test calls init before each private slot, so each test starts from an empty temporary
// notebook, fresh tables and no picture map. A slot named X_data feeds rows to the slot X.
class paths_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString app;    // the notebook folder, ending in "/"
    QString here;   // where the pictures now are, ending in "/"
    // Shared program tables. They are replaced in init so counters and memo rows written by one
    // test never reach the next.
    std::unique_ptr<shared_state> state = testtables::fresh();
    shared_state& tables() { return *state; }

    // Writes MEMO/G0000012.TXT, MEMO/M0000012.TXT and MEMO/G0000013.TXT under app, and five of the
    // six listed pictures under here in other letter cases. Nothing is written for gone.jpg.
    void make_windows_notebook() { windows_notebook::make(app, here); }
    // Three entries: the C: pictures folder, the D: folder and the UNC share, each leading to its
    // copy under here.
    store::path_map windows_map() const { return windows_notebook::map(here); }

private slots:
    // dir itself is removed and then recreated through mkpath. This leaves files from an earlier
    // test nowhere in the notebook or picture folders.
    void init()
    {
        state = testtables::fresh();
        QVERIFY(dir.isValid());
        QDir(dir.path()).removeRecursively();
        app = dir.path() + QStringLiteral("/notebook/");
        here = dir.path() + QStringLiteral("/here/");
        QDir().mkpath(app);
        QDir().mkpath(here);
        tables().app_dir = app;
        // The picture map is process-wide: the first test sets it before locate_picture. Clearing
        // it here keeps later tests from resolving through that map.
        store::set_picture_map({});
    }

    void windows_notebook_finds_every_picture_once_mapped_and_keeps_its_files()
    {
        make_windows_notebook();
        const QByteArray list12 = bytes(app + QStringLiteral("MEMO/G0000012.TXT"));
        const QByteArray list13 = bytes(app + QStringLiteral("MEMO/G0000013.TXT"));

        // Without a map nothing is found, and every folder is listed with its count.
        store::work_control control;
        // The numbers carry spaces, as the Windows program stores them. Six entries: four in list
        // 12 and two in list 13. With an empty map all three stored folders stay missing: C:, D:
        // and the share.
        store::picture_scan before = store::scan_pictures(app, {QStringLiteral(" 12 "), QStringLiteral(" 13 ")}, {}, control);
        QCOMPARE(before.memos, 2);
        QCOMPARE(before.entries, 6);
        QCOMPARE(before.found, 0);
        QCOMPARE(int(before.missing.size()), 3);
        const store::missing_folder* c = folder_in(before, QStringLiteral("C:\\Users\\user\\Pictures\\2004\\"));
        QVERIFY(c);
        QCOMPARE(c->pictures(), 4);   // the two spellings of one folder are one
        QCOMPARE(c->entries, 4);

        // Saving and loading again must give back an equal map, entry order included.
        QVERIFY(store::save_path_map(app, windows_map()).ok);
        const store::path_map_read map = store::load_path_map(app);
        QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
        QCOMPARE(map.map, windows_map());

        store::work_control again;
        // The same scan with the map and two workers. Five of six pictures resolve despite case
        // and the trailing space; only gone.jpg remains, alone in its folder's list.
        const store::picture_scan after = store::scan_pictures(app, {QStringLiteral(" 12 "), QStringLiteral(" 13 ")},
                                                               map.map, again, 2);
        QCOMPARE(after.found, 5);
        QCOMPARE(after.located, 5);
        QCOMPARE(int(after.missing.size()), 1);
        QCOMPARE(after.missing[0].names, QStringList{QStringLiteral("gone.jpg")});

        // The editor and the view pane read the list through the store, then
        // look each picture up; the stored paths stay as they were.
        store::set_picture_map(map.map);
        // The memo number is again the spaced text form. Four pictures come back in list order;
        // the third keeps its trailing space in path, because resolving happens only in
        // locate_picture.
        const store::memo_display memo = store::load_memo_for_display(app, vvalue::from_text(QStringLiteral(" 12 ")));
        QVERIFY(memo.list_exists);
        QCOMPARE(memo.text, QStringLiteral("京都へ行った。"));
        QCOMPARE(int(memo.pictures.size()), 4);
        QCOMPARE(memo.pictures[2].path, windows_list_12.at(4));
        // IMG_0001.JPG resolves to img_0001.jpg. Each folder level and the file name are matched
        // apart from letter case, against the spellings actually on disk.
        QCOMPARE(store::locate_picture(memo.pictures[0].path).path,
                 here + QStringLiteral("c/users/User/PICTURES/2004/img_0001.jpg"));
        QCOMPARE(store::locate_picture(memo.pictures[1].path).path,
                 here + QStringLiteral("c/users/User/PICTURES/2004/IMG_0002.JPG"));
        // Here the stored name has a trailing space, which is dropped before matching.
        // img_0003.jpg is found.
        QCOMPARE(store::locate_picture(memo.pictures[2].path).path,
                 here + QStringLiteral("c/users/User/PICTURES/2004/img_0003.jpg"));
        QCOMPARE(store::locate_picture(windows_list_13.at(0)).path, here + QStringLiteral("d/写真/旅行/京都.JPG"));
        // A UNC path goes through the share entry: \\server\share\x.jpg becomes nas/X.JPG.
        QCOMPARE(store::locate_picture(windows_list_13.at(2)).path, here + QStringLiteral("nas/X.JPG"));
        // The missing one is still reported by its stored path.
        QVERIFY(!store::locate_picture(memo.pictures[3].path).found());
        QCOMPARE(memo.pictures[3].path, QStringLiteral("C:\\Users\\user\\Pictures\\2004\\gone.jpg"));

        // The scan, the display load and every lookup leave both image lists byte for byte as the
        // Windows program wrote them.
        QCOMPARE(bytes(app + QStringLiteral("MEMO/G0000012.TXT")), list12);
        QCOMPARE(bytes(app + QStringLiteral("MEMO/G0000013.TXT")), list13);
        // Three files, as make wrote them: nothing was added to the memo folder by these reads.
        QCOMPARE(QDir(app + QStringLiteral("MEMO")).entryList(QDir::Files).size(), 3);
    }

    void lookup_data()
    {
        QTest::addColumn<QStringList>("map");       // from, to (relative to here), ...
        QTest::addColumn<QStringList>("files");     // relative to here
        QTest::addColumn<QString>("stored");        // "~/" stands for here
        QTest::addColumn<QString>("expected");      // relative to here; empty: not found

        const QStringList photos = {QStringLiteral("C:\\Photos\\"), QStringLiteral("p/")};
        QTest::newRow("exists as written") << QStringList() << QStringList{"a/b.jpg"} << "~/a/b.jpg" << "a/b.jpg";
        QTest::newRow("drive letter and folders in another case")
            << photos << QStringList{"p/Trip/a.JPG"} << "c:\\photos\\TRIP\\a.jpg" << "p/Trip/a.JPG";
        // The stored folder is C:\Photos, not C:\Photo. An entry matches only at whole folder
        // names, so no file is found.
        QTest::newRow("half a folder name never matches")
            << QStringList{"C:\\Photo\\", "p/"} << QStringList{"p/s/a.jpg"} << "C:\\Photos\\s\\a.jpg" << "";
        QTest::newRow("prefix typed without its separator still ends at a boundary")
            << QStringList{"C:\\Photo", "p/"} << QStringList{"p/a.jpg", "s/a.jpg"} << "C:\\Photos\\a.jpg" << "";
        // Both entries apply and p/2004/a.jpg exists too. The entry with the longer stored folder
        // is chosen, giving q/a.jpg.
        QTest::newRow("the longest prefix wins")
            << QStringList{"C:\\Photos\\", "p/", "C:\\Photos\\2004\\", "q/"} << QStringList{"p/2004/a.jpg", "q/a.jpg"}
            << "C:\\Photos\\2004\\a.jpg" << "q/a.jpg";
        QTest::newRow("forward slashes in a Windows path") << photos << QStringList{"p/a.jpg"} << "C:/Photos/a.jpg"
                                                           << "p/a.jpg";
        // As on Windows, a trailing dot or space on a folder or file name is dropped. "dir. "
        // becomes dir, and "a.jpg. " becomes a.jpg.
        QTest::newRow("trailing space and dot dropped as Windows does")
            << photos << QStringList{"p/dir/a.jpg"} << "C:\\Photos\\dir. \\a.jpg. " << "p/dir/a.jpg";
        QTest::newRow("dot-dot taken back") << photos << QStringList{"p/a.jpg"} << "C:\\Photos\\x\\..\\a.jpg"
                                            << "p/a.jpg";
        // When both spellings exist, a name equal to the stored one is preferred over a
        // case-insensitive match.
        QTest::newRow("exact name preferred over another case")
            << photos << QStringList{"p/A.jpg", "p/a.jpg"} << "C:\\Photos\\a.jpg" << "p/a.jpg";
        QTest::newRow("folder of that name is no picture") << photos << QStringList{"p/a.jpg/x"}
                                                           << "C:\\Photos\\a.jpg" << "";
        QTest::newRow("UNC share") << QStringList{"\\\\nas\\photo\\", "n/"} << QStringList{"n/x.jpg"}
                                   << "\\\\NAS\\Photo\\x.jpg" << "n/x.jpg";
        QTest::newRow("UNC of another share") << QStringList{"\\\\nas\\photo\\", "n/"} << QStringList{"n/x.jpg"}
                                              << "\\\\nas\\photo2\\x.jpg" << "";
        // No map here. A path on this machine still resolves apart from letter case: pics/img.jpg
        // becomes Pics/IMG.JPG.
        QTest::newRow("path of this machine in another case") << QStringList() << QStringList{"Pics/IMG.JPG"}
                                                              << "~/pics/img.jpg" << "Pics/IMG.JPG";
        // In a path of this machine a backslash is part of the name, not a separator, so a\b.jpg
        // never matches a/b.jpg.
        QTest::newRow("backslash is a letter in a path of this machine")
            << QStringList() << QStringList{"a/b.jpg"} << "~/a\\b.jpg" << "";
        // The result of the first entry, old/a.jpg, matches the second entry's stored folder, so
        // the lookup goes on to new/a.jpg.
        QTest::newRow("moved twice: one entry leads to the next")
            << QStringList{"C:\\Photos\\", "old/", "~/old/", "new/"} << QStringList{"new/a.jpg"}
            << "C:\\Photos\\a.jpg" << "new/a.jpg";
        QTest::newRow("entry pointing nowhere") << QStringList{"C:\\Photos\\", "nowhere/"} << QStringList{"p/a.jpg"}
                                                << "C:\\Photos\\a.jpg" << "";
        // The target lies inside the entry's own stored folder. The expected answer is
        // pics/old/a.jpg, not a loop report.
        QTest::newRow("entry into a folder of its own source")
            << QStringList{"~/pics/", "pics/old/"} << QStringList{"pics/old/a.jpg"} << "~/pics/a.jpg"
            << "pics/old/a.jpg";
    }
    // Each row runs with both listing modes. checked and snapshot must agree on every row.
    void lookup()
    {
        QFETCH(QStringList, map);
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        for (const QString& f : files)
            touch(here + f);
        // Only a leading "~/" is expanded. Windows paths and targets given relative to here pass
        // through unchanged.
        auto expand = [&](QString s) { return s.startsWith(QLatin1String("~/")) ? here + s.mid(2) : s; };
        store::path_map m;
        // The list is read in from, to pairs. A trailing odd item would be ignored.
        for (int i = 0; i + 1 < map.size(); i += 2)
            m.push_back({expand(map.at(i)), here + map.at(i + 1)});
        for (auto mode : {store::picture_locator::listings::checked, store::picture_locator::listings::snapshot}) {
            store::picture_locator locator(m, mode);
            const store::located_picture r = locator.locate(expand(stored));
            // An empty expected value stands for not found: the located path must then be empty.
            QCOMPARE(r.path, expected.isEmpty() ? QString() : here + expected);
        }
    }

    void loop_in_the_map_is_reported_and_ends()
    {
        QDir().mkpath(here + QStringLiteral("a"));
        QDir().mkpath(here + QStringLiteral("b"));
        const store::path_map m = {{QStringLiteral("C:\\Photos\\"), here + QStringLiteral("a/")},
                                   {here + QStringLiteral("a/"), here + QStringLiteral("b/")},
                                   {here + QStringLiteral("b/"), here + QStringLiteral("a/")}};
        store::picture_locator locator(m);
        const store::located_picture r = locator.locate(QStringLiteral("C:\\Photos\\a.jpg"));
        QVERIFY(!r.found());
        // This is the same message part that map_entry_problems expects for its loop row.
        QVERIFY2(r.problem.contains(QStringLiteral("循環")), qPrintable(r.problem));
        // map_problems returns one message for each of the three entries.
        QCOMPARE(store::map_problems(m).size(), 3);
        QDir(here + QStringLiteral("a")).removeRecursively();
        // With folder a removed, the first message is the one that map_entry_problems expects for
        // a target pointing nowhere.
        QVERIFY(store::map_problems(m).first().contains(QStringLiteral("が見つかりません")));
    }

    // One locator is used throughout, so its listing of p taken in the first lookup is reused.
    // Folders added after that lookup must still be seen.
    void a_kept_listing_sees_pictures_copied_in_later()
    {
        const store::path_map m = {{QStringLiteral("C:\\Photos\\"), here + QStringLiteral("p/")}};
        touch(here + QStringLiteral("p/other.jpg"));
        store::picture_locator locator(m);
        // Only other.jpg exists yet, so this lookup fails and leaves a listing of p without trip.
        QVERIFY(!locator.locate(QStringLiteral("C:\\Photos\\Trip\\A.JPG")).found());
        QTest::qSleep(10);   // a new modification time for the folders
        touch(here + QStringLiteral("p/trip/a.jpg"));
        QCOMPARE(locator.locate(QStringLiteral("C:\\Photos\\Trip\\A.JPG")).path, here + QStringLiteral("p/trip/a.jpg"));
        QDir(here + QStringLiteral("p/trip")).removeRecursively();
        // The folder comes back under another spelling. The same locator must follow the new TRIP
        // spelling rather than the trip it saw before.
        touch(here + QStringLiteral("p/TRIP/a.jpg"));
        QCOMPARE(locator.locate(QStringLiteral("C:\\Photos\\Trip\\A.JPG")).path, here + QStringLiteral("p/TRIP/a.jpg"));
    }

    // Each stored path differs from its file only in letter case: d5\img.jpg against D5/IMG.JPG.
    void a_run_wide_locator_through_many_folders_finds_each_picture()
    {
        // More folders than one locator keeps listings for.
        const store::path_map m = {{QStringLiteral("C:\\Photos\\"), here}};
        for (int i = 0; i < 300; ++i)
            touch(here + QStringLiteral("D%1/IMG.JPG").arg(i));
        store::picture_locator locator(m);
        // A second round runs over the same 300 folders. Every lookup must still resolve after the
        // locator has had to drop earlier listings.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 300; ++i)
                QCOMPARE(locator.locate(QStringLiteral("C:\\Photos\\d%1\\img.jpg").arg(i)).path,
                         here + QStringLiteral("D%1/IMG.JPG").arg(i));
    }

    void map_entry_problems_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");           // relative to here unless absolute or empty
        QTest::addColumn<QString>("problem");      // a part of the message; empty: accepted

        // Every row is checked against one kept entry from a to b. The folders p, a, b, p/café and
        // p/a\nb exist, so only the named fault can cause a message.
        QTest::newRow("accepted") << "C:\\Photos\\" << "p/" << "";
        QTest::newRow("no stored folder") << "" << "p/" << "元のフォルダを入力";
        QTest::newRow("no folder here") << "C:\\Photos\\" << "" << "今の場所のフォルダを選んで";
        QTest::newRow("pointing nowhere") << "C:\\Photos\\" << "nowhere/" << "が見つかりません";
        QTest::newRow("not absolute") << "C:\\Photos\\" << "relative/p/" << "「/」で始まる";
        // A UNC stored folder must name its share, not just the server.
        QTest::newRow("UNC without its share") << "\\\\server\\" << "p/" << "共有フォルダ名まで";
        // These rows are about characters that the map file cannot hold, either in the target or
        // in the stored folder.
        QTest::newRow("unmappable in the folder here") << "C:\\Photos\\" << "p/café/" << "保存できない文字";
        QTest::newRow("unmappable in the stored folder") << "C:\\Phötos\\" << "p/" << "保存できない文字";
        QTest::newRow("line break") << "C:\\Photos\\" << "p/a\nb/" << "改行";
        // The new entry sends b to a while the kept one sends a to b. Together they form a loop.
        QTest::newRow("loop through another entry") << "~/b/" << "a/" << "循環";
        QTest::newRow("same folder") << "~/p/" << "p/" << "同じです";
    }
    // entry_problem checks one new entry against the kept map. It returns an empty string when the
    // entry is accepted, otherwise a message that must contain the row's part.
    void map_entry_problems()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, problem);
        // The folders are created first, so that pointing-nowhere and loop rows are told apart
        // from plain missing folders.
        for (const char* d : {"p", "a", "b", "p/café", "p/a\nb"})
            QDir().mkpath(here + QString::fromUtf8(d));
        // Targets starting with relative/ are kept as they are to test the rule that a target must
        // be absolute. Empty ones are kept to test the no-folder row.
        auto expand = [&](const QString& s) {
            return s.isEmpty() || s.startsWith(QLatin1String("relative/")) ? s : here + s;
        };
        const store::path_map kept = {{here + QStringLiteral("a/"), here + QStringLiteral("b/")}};
        // A leading "~/" makes the stored folder a path of this machine, which the loop and
        // same-folder rows need.
        const QString stored = from.startsWith(QLatin1String("~/")) ? here + from.mid(2) : from;
        const QString got = store::entry_problem(kept, {stored, expand(to)});
        if (problem.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(problem), qPrintable(got));
    }

    // One missing folder, C:\Photos\2004\, holds one picture.
    void half_a_folder_name_is_named_in_a_message()
    {
        const std::vector<store::missing_folder> missing = {
            {QStringLiteral("C:\\Photos\\2004\\"), {QStringLiteral("a.jpg")}, 1}};
        const QString m = store::partial_folder_problem(missing, QStringLiteral("C:\\Photo"));
        QVERIFY2(m.contains(QStringLiteral("「C:\\Photos\\」")), qPrintable(m));
        // A whole folder name gives no message, in another letter case or without its trailing
        // separator, and so does the full stored folder.
        QVERIFY(store::partial_folder_problem(missing, QStringLiteral("c:\\photos")).isEmpty());
        QVERIFY(store::partial_folder_problem(missing, QStringLiteral("C:\\Photos\\2004\\")).isEmpty());
    }

    void map_file_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("error");   // a part of the message; empty: read without one
        QTest::addColumn<bool>("same_bytes"); // written back as it was read

        // Each pair of lines is one entry. A file that loads without error is saved back identical
        // unless separators had to be added.
        QTest::newRow("two entries")
            << lines({"C:\\写真\\", "/home/u/写真/", "\\\\nas\\photo\\", "/mnt/photo/"}) << 2 << "" << true;
        QTest::newRow("separators added") << lines({"\\\\nas\\photo", "/mnt/photo"}) << 1 << "" << false;
        QTest::newRow("empty file") << QByteArray() << 0 << "" << true;
        // Any read error leaves the map empty, even with whole pairs before the fault. The message
        // also names the file path and, for per-line faults, the line.
        QTest::newRow("odd line count") << lines({"C:\\写真\\", "/home/u/写真/", "D:\\"}) << 0 << "奇数" << true;
        QTest::newRow("folder here not absolute") << lines({"C:\\写真\\", "写真/"}) << 0 << "2行目" << true;
        QTest::newRow("empty stored folder") << lines({"", "/home/u/"}) << 0 << "1行目" << true;
        // A byte outside the code page still gives one entry. A read followed by a save keeps that
        // byte unchanged.
        QTest::newRow("bytes of no code page") << QByteArray("C:\\\x80\\\r\n/home/\r\n") << 1 << "" << true;
    }
    void map_file()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, entries);
        QFETCH(QString, error);
        QFETCH(bool, same_bytes);
        // The map file lives in the notebook folder, not among the pictures.
        const QString path = app + store::path_map_file;
        put(path, content);
        const store::path_map_read r = store::load_path_map(app);
        QVERIFY(r.exists);
        QCOMPARE(int(r.map.size()), entries);
        if (error.isEmpty()) {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            // Written back byte for byte, separators added where they were missing.
            QVERIFY(store::save_path_map(app, r.map).ok);
            // same_bytes true means the saved file equals the file read. It is false only for the
            // row whose separators were added.
            QCOMPARE(bytes(path) == content, same_bytes);
        } else {
            QVERIFY2(r.error.contains(error), qPrintable(r.error));
            QVERIFY2(r.error.contains(QDir::toNativeSeparators(path)), qPrintable(r.error));
            QCOMPARE(bytes(path), content);   // nothing is written by reading
        }
    }

    void map_file_that_cannot_be_read_is_named()
    {
        const QString path = app + store::path_map_file;
        // A named pipe makes the path exist without being a regular file. This is POSIX only, so
        // the test needs a system with mkfifo.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        const store::path_map_read r = store::load_path_map(app);
        // A file that cannot be read gives an empty map and an error with the native path. A
        // folder without the file reports that no file exists.
        QVERIFY(r.map.empty());
        QVERIFY2(r.error.contains(QDir::toNativeSeparators(path)), qPrintable(r.error));
        QVERIFY(!store::load_path_map(here).exists);
    }

    void map_that_the_file_cannot_hold_is_not_written()
    {
        const QString path = app + store::path_map_file;
        put(path, lines({"C:\\a\\", "/a/"}));
        // The target holds a character the file cannot store. The save fails, its message names
        // the character, and the old file is left untouched.
        const store::result r = store::save_path_map(app, {{QStringLiteral("C:\\a\\"), QStringLiteral("/home/😀/")}});
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("😀")), qPrintable(r.error));
        QCOMPARE(bytes(path), lines({"C:\\a\\", "/a/"}));
    }

    void entry_for_the_same_folder_replaces_the_old_one()
    {
        store::path_map m = {{QStringLiteral("C:\\Photos\\"), QStringLiteral("/a/")},
                             {QStringLiteral("D:\\"), QStringLiteral("/d/")}};
        // The stored folder equals the first entry apart from letter case. It replaces that entry
        // in place, keeping the count at 2 and the order.
        m = store::with_entry(m, {QStringLiteral("c:\\PHOTOS\\"), QStringLiteral("/b/")});
        QCOMPARE(int(m.size()), 2);
        QCOMPARE(m[0].to, QStringLiteral("/b/"));
        m = store::with_entry(m, {QStringLiteral("C:\\Photos\\2004\\"), QStringLiteral("/c/")});
        QCOMPARE(int(m.size()), 3);
    }

    void scan_on_two_threads_equals_one_and_stops_when_asked()
    {
        QDir().mkpath(app + store::memo_folder);
        QStringList numbers;
        // 300 memos with five pictures each, spread over folders f0 to f6 by n % 7. Picture 3 of
        // each memo is never created: for n = 12 that is f5/p123.jpg. So 1500 entries and 1200
        // found.
        for (int n = 1; n <= 300; ++n) {
            QStringList l;
            for (int p = 0; p < 5; ++p) {
                const QString rel = QStringLiteral("f%1/p%2.jpg").arg(n % 7).arg(n * 10 + p);
                if (p != 3)
                    touch(here + rel.toUpper());
                // Each stored path is followed by an empty caption line.
                l << QStringLiteral("E:\\Old\\") + QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'))
                  << QString();
            }
            put(store::image_list_path(app, vvalue::from_number(n)), lines(l));
            numbers << QString::number(n);
        }
        const store::path_map m = {{QStringLiteral("E:\\Old\\"), here}};
        store::work_control c1, c2;
        const store::picture_scan one = store::scan_pictures(app, numbers, m, c1, 1);
        const store::picture_scan two = store::scan_pictures(app, numbers, m, c2, 2);
        QCOMPARE(one.entries, 1500);
        QCOMPARE(one.found, 1200);
        QCOMPARE(two.found, one.found);
        // Every one of the seven folders loses a picture, so seven are missing. With one worker or
        // two, the folders and their names must come back in the same order.
        QCOMPARE(int(two.missing.size()), 7);
        for (size_t i = 0; i < one.missing.size(); ++i) {
            QCOMPARE(two.missing[i].folder, one.missing[i].folder);
            QCOMPARE(two.missing[i].names, one.missing[i].names);
        }
        // done counts memos finished, so it ends at 300 once all lists are read.
        QCOMPARE(c2.done.load(), 300);

        store::work_control stopped;
        // stop is set before the scan starts, so no memo is read and the result is marked stopped.
        stopped.stop = true;
        const store::picture_scan none = store::scan_pictures(app, numbers, m, stopped, 2);
        QVERIFY(none.stopped);
        QCOMPARE(none.memos, 0);
    }

    void count_and_tree_search_propose_the_mapping_that_explains_most()
    {
        make_windows_notebook();
        store::work_control control;
        // This scan runs without a map. The numbers here carry no spaces, yet the same two memos
        // are read.
        const store::picture_scan scan =
            store::scan_pictures(app, {QStringLiteral("12"), QStringLiteral("13")}, {}, control);
        // A decoy: one picture of the same name somewhere else.
        touch(here + QStringLiteral("backup/IMG_0001.JPG"));

        const store::mapping_count c = store::count_found(
            scan.missing, {}, {QStringLiteral("C:\\Users\\user\\"), here + QStringLiteral("c/users/User/")});
        QCOMPARE(c.pictures, 4);
        QCOMPARE(c.found, 3);

        store::work_control search;
        // The search walks here for the missing names. The decoy backup/IMG_0001.JPG explains only
        // one picture, so it must not rank above the C: drive proposal, which explains 3.
        const store::tree_search t = store::propose_mappings(scan.missing, here, search);
        QVERIFY(!t.stopped);
        QVERIFY(t.proposals.size() >= 3);
        QCOMPARE(t.proposals[0].entry.from, QStringLiteral("C:\\"));
        QCOMPARE(t.proposals[0].entry.to, here + QStringLiteral("c/"));
        QCOMPARE(t.proposals[0].pictures, 3);
        bool share = false, kyoto = false;
        for (const store::mapping_proposal& p : t.proposals) {
            share = share || (p.entry.from == QStringLiteral("\\\\server\\share\\") &&
                              p.entry.to == here + QStringLiteral("nas/"));
            kyoto = kyoto || (p.entry.from == QStringLiteral("D:\\") && p.entry.to == here + QStringLiteral("d/"));
        }
        QVERIFY(share);
        QVERIFY(kyoto);
    }

    // make leaves the memo folder spelt MEMO with upper-case names. The program's own spelling is
    // created beside it, as start-up does.
    void memo_files_in_another_letter_case_are_read_saved_and_deleted()
    {
        make_windows_notebook();
        QDir().mkpath(app + store::memo_folder);   // as start-up makes it
        shared_state& s = tables();
        const vvalue twelve = vvalue::from_text(QStringLiteral(" 12 "));
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, twelve)).text, QStringLiteral("京都へ行った。"));
        // memo_file_on_disk returns the spelling actually present, not the one memo_text_path
        // builds.
        QCOMPARE(store::memo_file_on_disk(store::memo_text_path(app, twelve)), app + QStringLiteral("MEMO/M0000012.TXT"));
        // Lower-case folder with an upper-case name: this spelling must be found as well.
        put(app + QStringLiteral("memo/M0000013.TXT"), lines({QStringLiteral("小文字のフォルダ")}));
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, vvalue::from_number(13))).text,
                 QStringLiteral("小文字のフォルダ"));

        // A correction writes the program's own names and takes the old
        // spellings with it: emptying the text later shows no stale text.
        s.memo_total = 2;
        // Memo 12 goes in row 1 and memo 13 in row 2, with memo_total and last_memo_no set to
        // match, so that save_memo and delete_memo find both.
        memo_rec m{QStringLiteral("2004/05/03"), QStringLiteral("旅行"),     QStringLiteral("その他"),
                   QStringLiteral("京都"),       twelve,                    QStringLiteral("2004/05/03 10:00:00"),
                   QStringLiteral("2004/05/03 10:00:00")};
        s.memo_table.set(1, m);
        m.memo_no = vvalue::from_number(13);
        s.memo_table.set(2, m);
        s.last_memo_no = vvalue::from_number(13);
        s.edit_mode = edit_mode::teisei;
        // The list is read as stored, captions and the trailing space included, and is passed
        // unchanged to the save.
        const store::image_list_read list = store::read_image_list(store::image_list_path(app, twelve));
        QVERIFY(list.exists);
        store::memo_fields f{QStringLiteral("2004/05/03"), QStringLiteral("旅行"), QStringLiteral("その他"),
                             QStringLiteral("京都"), QStringLiteral("書き直した。"), list.pictures};
        QVERIFY(store::save_memo(s, f, 1).ok);
        QVERIFY(QFile::exists(app + QStringLiteral("memo/m0000012.txt")));
        QVERIFY(QFile::exists(app + QStringLiteral("memo/g0000012.txt")));
        QVERIFY(!QFile::exists(app + QStringLiteral("MEMO/M0000012.TXT")));
        QVERIFY(!QFile::exists(app + QStringLiteral("MEMO/G0000012.TXT")));
        // The rewritten list has the same bytes as the Windows original: stored paths, captions,
        // code page and line ends all survive.
        QCOMPARE(bytes(app + QStringLiteral("memo/g0000012.txt")), lines(windows_list_12));

        // Deleting memo 13 removes the files actually found.
        const int row13 = s.memo_table[1].memo_no.numeric() == 13 ? 1 : 2;
        QVERIFY(store::delete_memo(s, row13).ok);
        QVERIFY(!QFile::exists(app + QStringLiteral("MEMO/G0000013.TXT")));
        QVERIFY(!QFile::exists(app + QStringLiteral("memo/M0000013.TXT")));
        // After the save moved memo 12's files and the delete removed memo 13's, MEMO holds no
        // file.
        QCOMPARE(QDir(app + QStringLiteral("MEMO")).entryList(QDir::Files), QStringList());
    }

    // The spellings are kept across the program's own writes (the index, a
    // save's memo files) and read again when another memo folder or file
    // spelt otherwise comes.
    void memo_files_copied_in_after_the_program_wrote_are_found()
    {
        // No memo folder of another spelling exists yet, so the program's own lower-case spelling
        // is expected.
        shared_state& s = tables();
        QDir().mkpath(app + store::memo_folder);
        const auto on_disk = [&](int no) {
            return store::memo_file_on_disk(store::memo_text_path(app, vvalue::from_number(no)));
        };
        QCOMPARE(on_disk(5), app + QStringLiteral("memo/m0000005.txt"));
        // Writing the index and saving a new memo are the program's own writes. The spellings read
        // earlier are kept through them.
        QVERIFY(store::save_index(s).ok);
        s.edit_mode = edit_mode::sinki;
        s.last_memo_no = vvalue::from_number(6);
        store::memo_fields f{QStringLiteral("2004/05/03"), QStringLiteral("旅行"), QStringLiteral("その他"),
                             QStringLiteral("京都"), QStringLiteral("書いた。"), {}};
        QVERIFY(store::save_memo(s, f, 0).ok);
        QCOMPARE(on_disk(7), app + QStringLiteral("memo/m0000007.txt"));

        QVERIFY(QDir().mkpath(app + QStringLiteral("MEMO")));
        put(app + QStringLiteral("MEMO/M0000005.TXT"), lines({QStringLiteral("大文字のフォルダ")}));
        // A MEMO folder copied in after those writes must be noticed and its M0000005.TXT
        // returned.
        QCOMPARE(on_disk(5), app + QStringLiteral("MEMO/M0000005.TXT"));
        QVERIFY(store::save_index(s).ok);
        put(app + QStringLiteral("memo/M0000006.TXT"), lines({QStringLiteral("大文字の名前")}));
        QCOMPARE(on_disk(6), app + QStringLiteral("memo/M0000006.TXT"));
        // A file named like a memo folder that becomes one.
        put(app + QStringLiteral("Memo"), "x");
        QCOMPARE(on_disk(8), app + QStringLiteral("memo/m0000008.txt"));
        QVERIFY(QFile::remove(app + QStringLiteral("Memo")));
        // Once Memo becomes a folder holding m0000008.TXT, that spelling must be found.
        QVERIFY(QDir().mkpath(app + QStringLiteral("Memo")));
        put(app + QStringLiteral("Memo/m0000008.TXT"), lines({QStringLiteral("三つ目")}));
        QCOMPARE(on_disk(8), app + QStringLiteral("Memo/m0000008.TXT"));
    }
};

// Runs the tests without a GUI application object; no widgets are needed.
QTEST_GUILESS_MAIN(paths_test)
#include "paths_test.moc"
