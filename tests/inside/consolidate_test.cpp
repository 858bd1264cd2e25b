// Gathering the pictures of memos into the notebook folder: copies made once,
// image lists rewritten with their titles and order, originals untouched, a
// stop leaving every list whole.
#include "common/files.h"
#include "common/unwritable.h"
#include "store/files/backups.h"
#include "store/table/table_files.h"
#include "store/notebook/notebook.h"
#include "store/pictures/consolidate.h"
#include "store/pictures/image_list.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/picture_paths.h"
#include "store/table/state.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// A memo written as "date|path|title|path|title...", paths starting with
// "@out/" (outside the notebook) or "@in/" (inside it).
struct memo_spec {
    // The memo's date as written in the index; the rows below show it choosing the month folder,
    // so "2026/12/13" leads to pictures/2026/12/ and a date in another form leads to the month of
    // the day passed in.
    QString date;
    // Paths here still carry their "@out/" or "@in/" prefix; expand turns them into real paths
    // when the notebook is built.
    QStringList list;   // path, title, path, title ...
};

// Splits on every "|" and takes the first piece as the date. For example,
// "2026/12/13|@out/a.jpg|一" gives the date "2026/12/13" and the list {"@out/a.jpg", "一"}. A text
// with no "|", such as "2026/12/13" alone, gives an empty list, which means a memo without
// pictures.
memo_spec parse(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('|'));
    return {parts.takeFirst(), parts};
}

} // namespace

// A single QTemporaryDir serves every case; init empties it and rebuilds the two folders, so no
// case sees another case's files.
class consolidate_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Ends in "/", so expand can put it straight in place of "@in/" and the copies fall under app
    // + "pictures/".
    QString app;   // the notebook folder, ending in "/"
    QString out;   // pictures outside it

    // Both prefixes are replaced wherever they appear. Since out ends in "/", "@out/旅/a.jpg"
    // becomes dir + "/写真/旅/a.jpg".
    QString expand(QString path) const
    {
        return path.replace(QLatin1String("@out/"), out).replace(QLatin1String("@in/"), app);
    }

    // Every picture named that exists outside "gone", its content its file name
    // (so the same name in two folders is the same picture).
    void make_notebook(const QStringList& memos)
    {
        // The memo folder is made first because each image list is written into it; picture
        // folders are made just as explicitly before their files are put.
        QDir().mkpath(app + store::memo_folder);
        QStringList index;
        // Memo numbers start at 1, so the Nth spec becomes memo N. The image list comes from
        // image_list_path(app, N), and the index row carries " N ".
        for (int no = 1; no <= memos.size(); ++no) {
            const memo_spec m = parse(memos.at(no - 1));
            QStringList list;
            for (int i = 0; i < m.list.size(); ++i) {
                QString entry = m.list.at(i);
                // Even positions are paths and odd positions are titles. Only paths are expanded
                // and given a file; titles go into the list as written, empty ones included.
                if (i % 2 == 0) {
                    entry = expand(entry);
                    // A path containing "gone" gets no file, so the consolidation finds it missing
                    // and must report it and leave it in the list.
                    if (!entry.contains(QLatin1String("gone"))) {
                        QDir().mkpath(QFileInfo(entry).absolutePath());
                        // The content is the bare file name, so "@out/a.jpg" and "@out/控え/a.jpg"
                        // hold the same bytes and count as one picture by content.
                        put(entry, QFileInfo(entry).fileName().toUtf8());
                    }
                }
                list << entry;
            }
            // The list is written with the expanded paths; the lists_after column is compared
            // against this same form through expected_list.
            put(store::image_list_path(app, vvalue::from_number(no)), lines(list));
            // Each memo adds seven index fields: its date, two fixed texts, a title, the number
            // padded as " N " (the text memos_of also builds), and two fixed timestamps.
            index << m.date << QStringLiteral("旅行") << QStringLiteral("家族") << QStringLiteral("題%1").arg(no)
                  << QStringLiteral(" %1 ").arg(no) << QStringLiteral("2026/12/13 10:00:00")
                  << QStringLiteral("2026/12/13 10:00:00");
        }
        put(app + store::index_file, lines(index));
    }

    // Builds the memo records handed to consolidate_pictures. Each record carries only the number
    // and the date; the pictures themselves are read from the image lists on disk.
    std::vector<memo_rec> memos_of(const QStringList& memos) const
    {
        std::vector<memo_rec> out_memos;
        for (int no = 1; no <= memos.size(); ++no) {
            memo_rec m;
            // The number is made from the padded text " N ", while the lists are addressed with
            // from_number(N); the consolidation has to treat both as the same memo for any list to
            // be found.
            m.memo_no = vvalue::from_text(QStringLiteral(" %1 ").arg(no));
            m.date = parse(memos.at(no - 1)).date;
            out_memos.push_back(m);
        }
        return out_memos;
    }

    // Raw bytes, so a comparison also catches any change in line endings or in the text itself.
    QByteArray list_bytes(int no) const { return bytes(store::image_list_path(app, vvalue::from_number(no))); }

    // The expected list of a memo, from "path|title|path|title...".
    QByteArray expected_list(const QString& text) const
    {
        // Same layout as a memo's list with the date left off: even positions are expanded paths
        // and odd positions are titles, joined with lines as make_notebook joins them.
        QStringList list = text.split(QLatin1Char('|'));
        for (int i = 0; i < list.size(); i += 2)
            list[i] = expand(list[i]);
        return lines(list);
    }

    // Every file under folder by its path inside it, with its bytes.
    static std::map<QString, QByteArray> files_under(const QString& folder)
    {
        // A std::map keeps the paths sorted, so two snapshots compare as a whole and names() comes
        // out in ascending order.
        std::map<QString, QByteArray> files;
        // Hidden files are included and subfolders are walked, so any file left anywhere under the
        // folder changes the snapshot.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are relative to the folder, so a snapshot of the same folder taken before and
            // after a run compares directly.
            files[QDir(folder).relativeFilePath(path)] = bytes(path);
        }
        return files;
    }

    // Returns the map's keys in sorted order, which is why each row's copies column lists its
    // files sorted.
    static QStringList names(const std::map<QString, QByteArray>& files)
    {
        QStringList out_names;
        for (const auto& f : files)
            out_names << f.first;
        return out_names;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // This removes the temporary folder itself as well; the mkpath calls below build it again
        // along with the notebook and outside folders.
        QDir(dir.path()).removeRecursively();
        app = dir.path() + QStringLiteral("/帳面/");
        out = dir.path() + QStringLiteral("/写真/");
        QVERIFY(QDir().mkpath(app));
        QVERIFY(QDir().mkpath(out));
        // A fresh day for the backups of every case.
        store::set_file_clock({});
    }

    // Resets the notebook places with empty arguments after each case, so places recorded by
    // consolidating or opening a notebook do not carry into the next case.
    void cleanup() { store::set_notebook_places({}, {}); }

    void gathering_copies_outside_pictures_data()
    {
        QTest::addColumn<QStringList>("memos");        // "date|path|title..." per memo
        QTest::addColumn<QStringList>("lists_after");  // "path|title..." per memo
        QTest::addColumn<QStringList>("copies");       // files under pictures/ afterwards
        // Pictures written into pictures/ in this run.
        QTest::addColumn<int>("copied");
        // Pictures whose content was already present as a copy, so the list was pointed at that
        // copy and nothing was written.
        QTest::addColumn<int>("reused");
        // Pictures whose path already lay inside the notebook folder, wherever in it, and were
        // left alone.
        QTest::addColumn<int>("inside");
        // Written with prefixes and expanded in the test body before comparison, since c.missing
        // holds real paths.
        QTest::addColumn<QStringList>("missing");

        // Both pictures go to 2026/12/ from the memo's date. The 旅 subfolder is not kept, the list
        // order b then a is kept, and the empty second title is kept as an empty line.
        QTest::newRow("outside pictures copied, titles and order kept")
            << QStringList{"2026/12/13|@out/b.jpg|桜|@out/旅/a.jpg|"}
            << QStringList{"@in/pictures/2026/12/b.jpg|桜|@in/pictures/2026/12/a.jpg|"}
            << QStringList{"2026/12/a.jpg", "2026/12/b.jpg"} << 2 << 0 << 0 << QStringList{};
        // The second memo is dated 2026/11 but points at the 2026/12 copy that the first memo
        // made: the existing copy is reused instead of making a second file in 2026/11/.
        QTest::newRow("the same picture in two memos is one file")
            << QStringList{"2026/12/13|@out/a.jpg|一", "2026/11/02|@out/a.jpg|二"}
            << QStringList{"@in/pictures/2026/12/a.jpg|一", "@in/pictures/2026/12/a.jpg|二"}
            << QStringList{"2026/12/a.jpg"} << 1 << 1 << 0 << QStringList{};
        // Different names on disk but the same bytes, because make_notebook writes the file name
        // as content and both are named a.jpg; the second entry reuses the copy of the first.
        QTest::newRow("the same content under two paths is one file")
            << QStringList{"2026/12/13|@out/a.jpg|一|@out/控え/a.jpg|二"}
            << QStringList{"@in/pictures/2026/12/a.jpg|一|@in/pictures/2026/12/a.jpg|二"}
            << QStringList{"2026/12/a.jpg"} << 1 << 1 << 0 << QStringList{};
        // inside is 2 here. z.jpg is already under pictures/ and y.jpg is under own/, outside
        // pictures/; neither one is copied or moved.
        QTest::newRow("pictures already inside are left as they are")
            << QStringList{"2026/12/13|@in/pictures/2025/01/z.jpg|中|@out/a.jpg|外", "2026/12/14|@in/own/y.jpg|中"}
            << QStringList{"@in/pictures/2025/01/z.jpg|中|@in/pictures/2026/12/a.jpg|外", "@in/own/y.jpg|中"}
            << QStringList{"2025/01/z.jpg", "2026/12/a.jpg"} << 1 << 0 << 2 << QStringList{};
        // The missing path stays in the list exactly as it was, and only the existing picture is
        // copied.
        QTest::newRow("a missing picture is left and reported")
            << QStringList{"2026/12/13|@out/gone.jpg|無|@out/a.jpg|有"}
            << QStringList{"@out/gone.jpg|無|@in/pictures/2026/12/a.jpg|有"} << QStringList{"2026/12/a.jpg"} << 1 << 0
            << 0 << QStringList{"@out/gone.jpg"};
        // "十二月" is not in yyyy/mm/dd form, so the month comes from the date passed as today,
        // 2027-03-01, which gives 2027/03/.
        QTest::newRow("a date not written yyyy/mm/dd goes to today's month")
            << QStringList{"十二月|@out/a.jpg|"} << QStringList{"@in/pictures/2027/03/a.jpg|"}
            << QStringList{"2027/03/a.jpg"} << 1 << 0 << 0 << QStringList{};
    }

    void gathering_copies_outside_pictures()
    {
        QFETCH(QStringList, memos);
        QFETCH(QStringList, lists_after);
        QFETCH(QStringList, copies);
        QFETCH(int, copied);
        QFETCH(int, reused);
        QFETCH(int, inside);
        QFETCH(QStringList, missing);
        make_notebook(memos);
        // Snapshots taken before the run, so the checks below can show that the originals and the
        // pictures under own/ are byte for byte unchanged.
        const auto originals = files_under(out);
        const auto files_inside = files_under(app + QStringLiteral("own"));

        // The two empty arguments are the path map and the hooks. Today is fixed at 2027-03-01 so
        // the row with an unreadable date always expects 2027/03/.
        const store::consolidation c =
            store::consolidate_pictures(app, memos_of(memos), {}, {}, QDate(2027, 3, 1));

        // Joins the error and the failures into the message, so a failed check shows what the run
        // reported.
        QVERIFY2(c.error.isEmpty() && c.failures.isEmpty(), qPrintable(c.error + c.failures.join(QLatin1Char('\n'))));
        QCOMPARE(c.memos, int(memos.size()));
        for (int no = 1; no <= lists_after.size(); ++no)
            QCOMPARE(list_bytes(no), expected_list(lists_after.at(no - 1)));
        const auto copy_files = files_under(app + QStringLiteral("pictures"));
        QCOMPARE(names(copy_files), copies);
        // Every copy must hold its own file name as bytes, which shows it came from a picture of
        // that name.
        for (const auto& [name, content] : copy_files)
            QCOMPARE(content, QFileInfo(name).fileName().toUtf8());
        QCOMPARE(c.copied, copied);
        QCOMPARE(c.reused, reused);
        QCOMPARE(c.inside, inside);
        for (QString& m : missing)
            m = expand(m);
        QCOMPARE(c.missing, missing);
        QCOMPARE(files_under(out), originals);
        QCOMPARE(files_under(app + QStringLiteral("own")), files_inside);
        // After the run, the places file lists exactly the notebook folder.
        QCOMPARE(bytes(app + store::places_file), lines({app}));
        // The backup folder is named after the real current date, not the 2027 date passed in, so
        // the backup is dated by the file clock that init resets.
        QVERIFY(QFileInfo(store::backup_path(app, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))).isDir());
    }

    // A picture stored as on another machine is found through the path map and copied.
    void a_picture_found_through_the_path_map_is_copied()
    {
        // Only the date of this spec is used, by memos_of; the list is written by hand because
        // make_notebook would try to create the Windows path.
        const QStringList memos{QStringLiteral("2026/12/13|C:\\Photos\\A.JPG|窓")};
        QDir().mkpath(app + store::memo_folder);
        put(store::image_list_path(app, vvalue::from_number(1)), lines({QStringLiteral("C:\\Photos\\A.JPG"), QStringLiteral("窓")}));
        put(out + QStringLiteral("a.jpg"), "a.jpg");
        // Maps the "C:\Photos\" prefix onto the outside folder. The list names A.JPG while only
        // a.jpg exists there, and the copy is expected under the lower-case name.
        const store::path_map map{{QStringLiteral("C:\\Photos\\"), out}};
        const store::consolidation c = store::consolidate_pictures(app, memos_of(memos), map);
        QCOMPARE(c.copied, 1);
        QCOMPARE(list_bytes(1), expected_list(QStringLiteral("@in/pictures/2026/12/a.jpg|窓")));
        QCOMPARE(bytes(app + QStringLiteral("pictures/2026/12/a.jpg")), QByteArray("a.jpg"));
    }

    // A list that cannot be taken whole is never rewritten.
    void a_damaged_image_list_is_left_as_it_is()
    {
        QDir().mkpath(app + store::memo_folder);
        put(out + QStringLiteral("a.jpg"), "a.jpg");
        // Three lines give path, title, path; the second path has no title, so the list cannot be
        // read as whole pairs.
        const QByteArray odd = lines({out + QStringLiteral("a.jpg"), QStringLiteral("題"), out + QStringLiteral("a.jpg")});
        put(store::image_list_path(app, vvalue::from_number(1)), odd);
        const store::consolidation c =
            store::consolidate_pictures(app, memos_of({QStringLiteral("2026/12/13")}), {});
        // The list must keep its exact bytes and count as unchanged, and the single failure must
        // name its file in native form.
        QCOMPARE(list_bytes(1), odd);
        QCOMPARE(c.memos_changed, 0);
        QCOMPARE(c.failures.size(), 1);
        QVERIFY(c.failures.first().contains(store::native(store::image_list_path(app, vvalue::from_number(1)))));
    }

    // Each row gives how many stop checks answer "go on" before the first stop. With three checks
    // per memo, 0 stops at once. With 2, the third check, before memo 1's second picture, stops
    // the run, so nothing is written. With 3, memo 1 is finished before the check for memo 2 stops
    // it. With 5, the check before memo 2's second picture stops it.
    void a_stop_leaves_every_list_old_or_new_data()
    {
        QTest::addColumn<int>("stops_passed");   // answers "go on" before the stop
        QTest::addColumn<QList<bool>>("new_lists");
        // The stop is asked before each memo and before each of its two pictures.
        QTest::newRow("before the first memo") << 0 << QList<bool>{false, false, false};
        QTest::newRow("inside the first memo") << 2 << QList<bool>{false, false, false};
        QTest::newRow("after the first memo") << 3 << QList<bool>{true, false, false};
        QTest::newRow("inside the second memo") << 5 << QList<bool>{true, false, false};
        QTest::newRow("never") << 1000 << QList<bool>{true, true, true};
    }

    void a_stop_leaves_every_list_old_or_new()
    {
        QFETCH(int, stops_passed);
        QFETCH(QList<bool>, new_lists);
        const QStringList memos{QStringLiteral("2026/12/01|@out/a.jpg|a|@out/b.jpg|b"),
                                QStringLiteral("2026/12/02|@out/c.jpg|c|@out/d.jpg|d"),
                                QStringLiteral("2026/12/03|@out/e.jpg|e|@out/f.jpg|f")};
        make_notebook(memos);
        QList<QByteArray> old_lists;
        for (int no = 1; no <= 3; ++no)
            old_lists << list_bytes(no);
        const auto originals = files_under(out);
        int asked = 0;
        int progress = 0;
        store::consolidation_hooks hooks;
        // Answers "go on" for the first stops_passed checks and "stop" from then on. For example,
        // with 3, checks one to three go on and the fourth stops.
        hooks.stop = [&] { return ++asked > stops_passed; };
        // Keeps the most recent count reported, which must match the number of lists actually
        // rewritten.
        hooks.progress = [&](int done) { progress = done; };

        const store::consolidation c = store::consolidate_pictures(app, memos_of(memos), {}, hooks);

        QCOMPARE(c.stopped, stops_passed < 1000);
        QCOMPARE(c.memos_changed, int(new_lists.count(true)));
        // A stopped run reports progress only up to the memos it finished; a run that is not
        // stopped reports all three.
        QCOMPARE(progress, c.stopped ? c.memos_changed : 3);
        const QStringList names{"a", "c", "e"};
        const QStringList seconds{"b", "d", "f"};
        for (int no = 1; no <= 3; ++no) {
            const QString fresh = QStringLiteral("@in/pictures/2026/12/%1.jpg|%1|@in/pictures/2026/12/%2.jpg|%2")
                                      .arg(names.at(no - 1), seconds.at(no - 1));
            // Every list is either wholly new or byte for byte the old one, never half rewritten,
            // whichever check stops the run.
            QCOMPARE(list_bytes(no), new_lists.at(no - 1) ? expected_list(fresh) : old_lists.at(no - 1));
        }
        QCOMPARE(files_under(out), originals);
    }

    // A list spelt as a FAT disk left it is rewritten where it is, not beside it.
    void a_list_spelt_otherwise_is_rewritten_in_place()
    {
        // The memo folder and the list are spelt in upper case, as a FAT disk leaves them.
        QDir().mkpath(app + QStringLiteral("MEMO"));
        put(out + QStringLiteral("a.jpg"), "a.jpg");
        const QString spelt = app + QStringLiteral("MEMO/G0000001.TXT");
        put(spelt, lines({out + QStringLiteral("a.jpg"), QStringLiteral("題")}));
        const store::consolidation c =
            store::consolidate_pictures(app, memos_of({QStringLiteral("2026/12/13")}), {});
        QCOMPARE(c.memos_changed, 1);
        QCOMPARE(bytes(spelt), expected_list(QStringLiteral("@in/pictures/2026/12/a.jpg|題")));
        // The rewrite goes into the upper-case file itself; no second list is created at the usual
        // spelling of the path.
        QVERIFY(!QFileInfo::exists(store::image_list_path(app, vvalue::from_number(1))));
    }

    // A list that cannot be written ends the run there, with the list as it was.
    void a_list_that_cannot_be_written_ends_the_run()
    {
        const QStringList memos{QStringLiteral("2026/12/01|@out/a.jpg|a"), QStringLiteral("2026/12/02|@out/b.jpg|b")};
        make_notebook(memos);
        const QByteArray first = list_bytes(1);
        const QByteArray second = list_bytes(2);
        const QString memo_folder = app + store::memo_folder;
        // Skipped on systems where the folder cannot be made unwritable, because the case would
        // have nothing to test there.
        if (!testfiles::set_unwritable(memo_folder, true))
            QSKIP("the memo folder cannot be made unwritable here");
        const store::consolidation c = store::consolidate_pictures(app, memos_of(memos), {});
        // Made writable again before any check, so a failing check cannot leave a locked folder
        // inside the temporary directory.
        testfiles::set_unwritable(memo_folder, false);
        // The error names the first memo's list, so the run went no further than that memo.
        QVERIFY2(c.error.contains(store::native(store::image_list_path(app, vvalue::from_number(1)))), qPrintable(c.error));
        // Only one memo was examined and none was changed. Both lists keep their bytes, and the
        // outside picture is untouched.
        QCOMPARE(c.memos, 1);
        QCOMPARE(c.memos_changed, 0);
        QCOMPARE(list_bytes(1), first);
        QCOMPARE(list_bytes(2), second);
        QCOMPARE(bytes(out + QStringLiteral("a.jpg")), QByteArray("a.jpg"));
    }

    // The copies travel with the notebook: moved to another folder, it finds
    // them without a path map entry.
    void a_moved_notebook_shows_the_gathered_pictures()
    {
        const QStringList memos{QStringLiteral("2026/12/13|@out/a.jpg|一")};
        make_notebook(memos);
        QCOMPARE(store::consolidate_pictures(app, memos_of(memos), {}).copied, 1);
        // Keeps the path as stored in the list after consolidation, to be resolved later from the
        // moved notebook.
        const QString stored = store::read_image_list(store::image_list_path(app, vvalue::from_number(1))).pictures.at(0).path;
        // Removes the originals, so the picture can only be found through the copy inside the
        // notebook.
        QVERIFY(QDir(out).removeRecursively());

        const QString moved = dir.path() + QStringLiteral("/別の場所/帳面/");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/別の場所")));
        QVERIFY(QDir().rename(app, moved));
        shared_state s;
        // The notebook is opened at its new place with no path map entry.
        QVERIFY(store::open_notebook(s, moved, {}).usable);
        // The stored path must resolve to the copy under the moved folder, which shows the list
        // does not tie the copy to the old location.
        QCOMPARE(store::locate_picture(stored).path, moved + QStringLiteral("pictures/2026/12/a.jpg"));
    }

    // A copy cut short by a crash is removed by the next start.
    void the_next_start_removes_cut_copies()
    {
        // A memo without pictures, enough for open_notebook to find a usable notebook.
        make_notebook({QStringLiteral("2026/12/13")});
        const QString folder = app + QStringLiteral("pictures/2026/12/");
        QVERIFY(QDir().mkpath(folder));
        // A picture name followed by one more dot-separated piece and ".part" is treated as a cut
        // copy and removed on opening.
        put(folder + QStringLiteral("a.jpg.Ab12Cd.part"), "cut");
        put(folder + QStringLiteral("b.jpg"), "kept");
        // Ends in ".part" but lacks the picture-name form above, so it is kept like an ordinary
        // file.
        put(folder + QStringLiteral("c.part"), "kept");
        shared_state s;
        QVERIFY(store::open_notebook(s, app, {}).usable);
        // Only the cut copy is gone; the sorted listing leaves the two kept files.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"b.jpg", "c.part"}));
    }
};

QTEST_MAIN(consolidate_test)
#include "consolidate_test.moc"
