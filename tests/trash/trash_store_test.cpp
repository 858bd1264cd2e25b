// The trash, the daily backups and files changed by another program, through
// the store functions the windows call: deletion, category deletion, save,
// the shut-down writes, restore and emptying.
#include "common/failing_writes.h"
#include "common/files.h"
#include "common/tables.h"
#include "store/files/backups.h"
#include "store/notebook/category_ops.h"
#include "store/table/table_files.h"
#include "store/notebook/delete_memo.h"
#include "store/files/file_guard.h"
#include "store/table/memo_ops.h"
#include "store/notebook/save_memo.h"
#include "store/table/state.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using failing::folder_bytes;
using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// One memo of the seed notebook: its number, its date and creation time, its first category, title
// and text, and how many pictures it has. An empty text means no text file is written for it.
struct seed_memo {
    int no;
    QString date;
    QString created;
    QString bunrui1;
    QString title;
    QString text;
    int pictures;
};

// Newest date first; memos 3 and 7 share a date, 3 registered later.
const QList<seed_memo> seed = {
    {12, "2001/05/01", "2001/05/01 09:00:00", "旅行", "京都", "金閣寺を見た。\n雨だった。", 2},
    {3, "2001/04/01", "2001/04/01 12:00:00", "園芸", "梅", "白梅が咲いた。", 0},
    {7, "2001/04/01", "2001/04/01 08:00:00", "園芸", "桜", QString(), 1},
    {1, "2001/03/01", "2001/03/01 10:00:00", "旅行", "奈良", "鹿がいた。", 3},
    {20, "2001/02/01", "2001/02/01 10:00:00", "園芸", "薔薇", "赤い薔薇。", 0},
    {5, "2001/01/01", "2001/01/01 10:00:00", "街角", "看板", "古い看板。", 1},
};

QStringList record(const seed_memo& m)
{
    // Builds the seven index lines of a memo in the order the index keeps them: date, first
    // category, a fixed second category, title, the number with one space on each side, and the
    // creation time twice. Memo 3, for example, gives " 3 " as its fifth line. The trash checks
    // and on_disk read records in this same seven-line layout.
    return {m.date, m.bunrui1, "その他", m.title, QStringLiteral(" %1 ").arg(m.no), m.created, m.created};
}

// The table is 1-based, so positions 1 through memo_total are read, giving the titles in table
// order (newest first).
QStringList titles(const shared_state& s)
{
    QStringList t;
    for (int i = 1; i <= s.memo_total; ++i)
        t << s.memo_table[size_t(i)].title;
    return t;
}

// Returns the 1-based table position of memo number no, or 0 when no live memo holds that number.
int position_of(const shared_state& s, int no)
{
    for (int i = 1; i <= s.memo_total; ++i)
        if (s.memo_table[size_t(i)].memo_no.numeric() == no)
            return i;
    return 0;
}

// Joins numbers with spaces for failure messages, so {3, 7, -1} prints as "3 7 -1".
QString numbers(const QList<int>& l)
{
    QStringList out;
    for (int n : l)
        out << QString::number(n);
    return out.join(' ');
}

// Path of picture p of memo no in the picture folder. Memo 7's first picture, for example, is app
// + "写真/7-1.jpg".
QString picture(const QString& app, int no, int p) { return app + QStringLiteral("写真/%1-%2.jpg").arg(no).arg(p); }

// Drops every file whose key lies inside one of the named folders, matched as the folder name plus
// '/'. A file that only begins with the folder's name, without the slash, stays. This lets the
// trash and backup folders be left out when only the notebook itself must match.
QMap<QString, QByteArray> without(QMap<QString, QByteArray> files, const QStringList& folders)
{
    files.removeIf([&](const auto& f) {
        for (const QString& d : folders)
            if (f.key().startsWith(d + QLatin1Char('/')))
                return true;
        return false;
    });
    return files;
}

// Matches the time line the trash writes after each memo's seven index lines: a four-digit year,
// then month, day, hours, minutes and seconds, each two digits.
const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

} // namespace

class trash_store_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Replaced by a fresh set of tables on every load, so a reference taken from tables() before a
    // load refers to the old tables afterwards.
    std::unique_ptr<shared_state> state = testtables::fresh();
    shared_state& tables() { return *state; }
    // The temporary notebook folder with a trailing '/', so every path is built by appending a
    // name.
    QString app;
    // Paths made read-only during one case; cleanup makes them writable again so the temporary
    // folder can be removed.
    QStringList unwritable;

    // The seed notebook on disk, then loaded as start-up loads it.
    void make_notebook()
    {
        // Both folders are made first, since the memo files and the pictures are written straight
        // into them.
        QDir().mkpath(app + "memo");
        QDir().mkpath(app + "写真");
        QStringList index;
        for (const seed_memo& m : seed) {
            index << record(m);
            const vvalue no = vvalue::from_number(m.no);
            if (!m.text.isEmpty())
                put(store::memo_text_path(app, no), cp932::encode(QString(m.text).replace("\n", "\r\n") + "\r\n").bytes);
            QStringList list;
            // The image list alternates a picture path and its caption, two lines per picture.
            // Memos 3 and 20 have no pictures, so they get no list file.
            for (int p = 1; p <= m.pictures; ++p) {
                put(picture(app, m.no, p), "JPEG");
                list << picture(app, m.no, p) << QStringLiteral("題%1").arg(p);
            }
            if (!list.isEmpty())
                put(store::image_list_path(app, no), lines(list));
        }
        // The index lists the memos in seed order, newest date first, the order the table keeps.
        put(app + store::index_file, lines(index));
        put(app + store::bunrui1_file, lines(store::default_bunrui1()));
        put(app + store::bunrui2_file, lines(store::default_bunrui2()));
        // Seven space-padded settings values. The first is 20, the highest seed number; the crash
        // case later overwrites it with 12.
        put(app + store::settings_file, lines({" 20 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", " 2295 "}));
        // The tables are filled by reading the files back rather than set directly, so each case
        // starts from what start-up would see.
        load();
    }

    void load()
    {
        // Discards the old tables, so memos added in memory but not written are gone after a load.
        state = testtables::fresh();
        shared_state& s = tables();
        s.app_dir = app;
        // The counter starts at zero so that only the settings and the trash can raise it.
        // raise_counter_from_trash runs after every loader, so numbers held in the trash count as
        // given.
        s.last_memo_no = vvalue::from_number(0);
        // A failing QVERIFY returns from load itself, and the case is then reported as failed.
        QVERIFY(store::load_settings(app + store::settings_file, s).error.isEmpty());
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        QVERIFY(store::load_category_file(app + store::bunrui1_file, s.bunrui1_list, s.bunrui1_count).error.isEmpty());
        QVERIFY(store::load_category_file(app + store::bunrui2_file, s.bunrui2_list, s.bunrui2_count).error.isEmpty());
        store::raise_counter_from_trash(s);
    }

    void shut_down_writes()
    {
        const shared_state& s = tables();
        // The writes made at shut-down: settings, index and both category files. Each one must
        // succeed, and its error text is printed when it does not.
        for (const store::result& r : {store::save_settings(s), store::save_index(s), store::save_bunrui1(s),
                                       store::save_bunrui2(s)})
            QVERIFY2(r.ok, qPrintable(r.error));
    }

    store::save_result save_new_memo(const QString& bunrui1, const QString& title)
    {
        shared_state& s = tables();
        // New-memo mode, with 0 as the last argument of save_memo. The date 2002/01/01 is newer
        // than every seed date, so the saved memo lands at table position 1.
        s.edit_mode = edit_mode::sinki;
        return store::save_memo(s, {"2002/01/01", bunrui1, "その他", title, "本文", {}}, 0);
    }

    void make_unwritable(const QString& path)
    {
        // Where the file system still lets this user write, the case is skipped rather than
        // failed.
        if (!failing::set_unwritable(path, true))
            QSKIP("this file system cannot make a file unwritable for this user");
        // Recorded only once the path really is read-only, so cleanup undoes only what was done.
        unwritable << path;
    }

private slots:
    void init()
    {
        // A new folder per case, so no files carry over between cases.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // All later paths depend on this trailing '/'.
        app = dir->path() + QLatin1Char('/');
        // Drains notices left by an earlier case, so each case sees only its own.
        store::take_file_notices();
    }

    void cleanup()
    {
        // Read-only paths are made writable again before QTemporaryDir removes the folder.
        for (const QString& p : unwritable)
            failing::set_unwritable(p, false);
        unwritable.clear();
        // An empty function puts the file clock back to its normal source after the cases that
        // fixed the day.
        store::set_file_clock({});
    }

    // Deleted one by one and by category, then all put back: the notebook
    // is byte for byte what it was, and the trash is empty again.
    void deleted_memos_come_back_whole()
    {
        // This builds and loads the six seed memos.
        make_notebook();
        shared_state& s = tables();
        // Snapshot of every file before the deletions; after the restore, the notebook part must
        // match it byte for byte.
        const auto before = folder_bytes(app);
        const QByteArray text7 = bytes(store::memo_text_path(app, vvalue::from_number(7)));
        const QByteArray list7 = bytes(store::image_list_path(app, vvalue::from_number(7)));

        // Memo 7 goes first, alone. The category deletion then takes 3 and 20, the other 園芸 memos,
        // so d.deleted counts only those two.
        QVERIFY(store::delete_memo(s, position_of(s, 7)).ok);
        const store::category_memo_deletion d = store::delete_memos_of_category(s, 1, "園芸");
        QVERIFY2(d.index.ok, qPrintable(d.index.error));
        QCOMPARE(d.deleted, 2);
        // Three memos remain, still newest first.
        QCOMPARE(titles(s), (QStringList{"京都", "奈良", "看板"}));
        // The index on disk must agree with the tables after each operation.
        QCOMPARE(store::read_line_file(app + store::index_file).lines, store::index_lines(s));

        // In the trash: the seven index lines and the time, files under their own names.
        const QStringList trash = store::read_line_file(store::trash_path(app, "gomi.dat")).lines;
        // Three memos at eight lines each (seven index lines plus a time) give 24 lines. The time
        // lines sit at 7, 15 and 23, which the loop below steps through.
        QCOMPARE(trash.size(), 24);
        // Trash order is deletion order: 7 first, then 3 and 20 in the order the table held them.
        QCOMPARE(trash.mid(0, 7), record(seed[2]));
        QCOMPARE(trash.mid(8, 7), record(seed[1]));
        QCOMPARE(trash.mid(16, 7), record(seed[4]));
        for (int r = 7; r < 24; r += 8)
            QVERIFY2(stamp.match(trash.at(r)).hasMatch(), qPrintable(trash.at(r)));
        QCOMPARE(bytes(store::trashed_image_list_path(app, vvalue::from_number(7))), list7);
        // Memo 7 had no text, so none appears in the trash. Memo 3's text has left memo/ and now
        // sits under its trashed name.
        QVERIFY(text7.isEmpty() && !QFileInfo::exists(store::trashed_text_path(app, vvalue::from_number(7))));
        QVERIFY(!QFileInfo::exists(store::image_list_path(app, vvalue::from_number(7))));
        QVERIFY(!QFileInfo::exists(store::memo_text_path(app, vvalue::from_number(3))));
        QVERIFY(QFileInfo::exists(store::trashed_text_path(app, vvalue::from_number(3))));
        // Pictures stay in the picture folder; the trash only records how many the memo had.
        QVERIFY(QFileInfo::exists(picture(app, 7, 1)));
        QCOMPARE(store::trashed_picture_count(app, vvalue::from_number(7)), 1);
        // No journal may remain once an operation has finished.
        QVERIFY(!QFileInfo::exists(store::trash_path(app, store::trash_journal_file)));

        const store::restore_result r = store::restore_from_trash(s, store::read_trash(app).memos);
        QVERIFY2(r.r.ok, qPrintable(r.r.error));
        QCOMPARE(int(r.restored.size()), 3);
        // No restored number collides with a live one, so nothing is renumbered.
        QVERIFY(r.renumbered.isEmpty());
        // The trash and backup folders are left out; everything else must match the start byte for
        // byte.
        QCOMPARE(without(folder_bytes(app), {"gomi", "hikae"}), before);
        // The trash file stays as an empty file and is the only file left in the trash folder.
        QCOMPARE(bytes(store::trash_path(app, "gomi.dat")), QByteArray());
        QCOMPARE(QDir(store::trash_path(app)).entryList(QDir::Files), QStringList{"gomi.dat"});
        // The counter is still 20, the highest seed number, since the restore gave no new numbers.
        QCOMPARE(s.last_memo_no.numeric(), 20.0);
    }

    // Each memo goes back before the first memo it is newer than.
    void restored_memos_take_their_place_in_the_order_data()
    {
        // Memos deleted in the given order; the second list says which of them are put back.
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QList<int>>("restored");
        QTest::newRow("the newest memo") << QList<int>{12} << QList<int>{12};
        QTest::newRow("the oldest memo") << QList<int>{5} << QList<int>{5};
        // Memos 3 and 7 share a date, and 3 was created later. Restoring 7 alone puts it between
        // 12 and 1, after where 3 stood.
        QTest::newRow("the earlier of two on one date") << QList<int>{7, 3} << QList<int>{7};
        QTest::newRow("the later of two on one date") << QList<int>{3, 7} << QList<int>{3};
        QTest::newRow("two of three into gaps") << QList<int>{3, 12, 20} << QList<int>{20, 12};
        // Every memo is restored into an empty table and must end in seed order, whatever order
        // the trash holds them in.
        QTest::newRow("every memo") << QList<int>{12, 3, 7, 1, 20, 5} << QList<int>{5, 1, 12, 7, 20, 3};
    }
    void restored_memos_take_their_place_in_the_order()
    {
        QFETCH(QList<int>, deleted);
        QFETCH(QList<int>, restored);
        make_notebook();
        shared_state& s = tables();
        for (int no : deleted)
            QVERIFY(store::delete_memo(s, position_of(s, no)).ok);
        std::vector<store::trashed_memo> chosen;
        // The chosen memos keep trash order. The row lists are only used through contains, so
        // their order has no effect.
        for (const store::trashed_memo& t : store::read_trash(app).memos)
            if (restored.contains(int(t.memo.memo_no.numeric())))
                chosen.push_back(t);
        const store::restore_result r = store::restore_from_trash(s, chosen);
        QVERIFY2(r.r.ok, qPrintable(r.r.error));

        // The expected order is the seed's, leaving out the memos that stay deleted.
        QStringList expected;
        for (const seed_memo& m : seed)
            if (!deleted.contains(m.no) || restored.contains(m.no))
                expected << m.title;
        QCOMPARE(titles(s), expected);
        QCOMPARE(store::read_line_file(app + store::index_file).lines, store::index_lines(s));
        // Whatever was not restored stays in the trash.
        QCOMPARE(int(store::read_trash(app).memos.size()), int(deleted.size() - restored.size()));
    }

    // After a crash before the settings were written, the counter can fall
    // behind and a number be given again: no two memos ever share one.
    void a_number_given_twice_after_a_crash_is_never_shared()
    {
        make_notebook();
        shared_state& s = tables();
        // Memo 20 goes to the trash, so its number is now held there.
        QVERIFY(store::delete_memo(s, position_of(s, 20)).ok);
        const QByteArray old_text = bytes(store::trashed_text_path(app, vvalue::from_number(20)));
        // The counter as a killed run leaves it: the trash's 20 is given again.
        s.last_memo_no = vvalue::from_number(19);
        QVERIFY(save_new_memo("旅行", "新しい二十番").ok);
        // Its date is the newest, so it sits at position 1.
        QCOMPARE(s.memo_table[1].memo_no.numeric(), 20.0);

        // The newcomer goes into the trash under a fresh number.
        QVERIFY(store::delete_memo(s, 1).ok);
        const std::vector<store::trashed_memo> trash = store::read_trash(app).memos;
        QCOMPARE(int(trash.size()), 2);
        QCOMPARE(trash[1].memo.title, QStringLiteral("新しい二十番"));
        QCOMPARE(trash[1].memo.memo_no.numeric(), 21.0);
        QCOMPARE(bytes(store::trashed_text_path(app, vvalue::from_number(20))), old_text);
        QCOMPARE(store::read_memo_text(store::trashed_text_path(app, vvalue::from_number(21))).text,
                 QStringLiteral("本文"));
        // Giving 21 in the trash raised the counter with it.
        QCOMPARE(s.last_memo_no.numeric(), 21.0);

        // A restart counts the trash's numbers as given.
        QVERIFY(store::save_settings(s).ok);
        // The settings are rewritten with 12 where 20 stood, a counter behind the trash. The load
        // must still reach 21 through the trash's numbers.
        put(app + store::settings_file, lines({" 12 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", " 2295 "}));
        load();
        QCOMPARE(tables().last_memo_no.numeric(), 21.0);

        // A live memo holding a trashed memo's number: the restored one takes a fresh number.
        tables().last_memo_no = vvalue::from_number(19);
        QVERIFY(save_new_memo("街角", "三度目の二十番").ok);
        // trash[0] is the older memo 20. A live 20 exists and 21 is already given, so it comes
        // back as 22, reported as "20 → 22". The live 20 keeps its own text.
        const store::restore_result r = store::restore_from_trash(tables(), {trash[0]});
        QVERIFY2(r.r.ok, qPrintable(r.r.error));
        QCOMPARE(r.renumbered, QStringList{"20 → 22"});
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, vvalue::from_number(22))).text,
                 QStringLiteral("赤い薔薇。"));
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, vvalue::from_number(20))).text,
                 QStringLiteral("本文"));
        // find_memo takes the number as text and gives a position above 0 for a live memo.
        QVERIFY(store::find_memo(tables(), "22") > 0);
    }

    // A restore cut after its files, before the index: the number it gave is
    // counted at the next start, so the next memo never takes those files.
    void a_number_given_by_a_cut_restore_is_not_given_again()
    {
        make_notebook();
        shared_state& s = tables();
        QVERIFY(store::delete_memo(s, position_of(s, 20)).ok);
        // Same setup as the crash case: the old 20 is in the trash and a newcomer holds a live 20.
        s.last_memo_no = vvalue::from_number(19);
        QVERIFY(save_new_memo("街角", "二度目の二十番").ok);
        // Written to disk first, so the load below sees the newcomer and the raised counter.
        shut_down_writes();
        struct stopped {};
        // Throwing from the hook at step "files" unwinds out of restore_from_trash, as a kill
        // there would stop it. The hook is cleared before any check can fail.
        store::set_trash_step_hook([](const char* step) {
            if (QLatin1String(step) == QLatin1String("files"))
                throw stopped{};
        });
        bool cut = false;
        try {
            store::restore_from_trash(s, store::read_trash(app).memos);
        } catch (const stopped&) {
            cut = true;
        }
        store::set_trash_step_hook({});
        QVERIFY(cut);
        // The restored files already sit in memo/ under 21, though the index does not yet name
        // that memo.
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, vvalue::from_number(21))).text,
                 QStringLiteral("赤い薔薇。"));

        load();
        // After the reload, 21 still counts as given, although the written index and settings
        // reach only 20.
        QCOMPARE(tables().last_memo_no.numeric(), 21.0);
        QVERIFY(save_new_memo("旅行", "次のメモ").ok);
        QCOMPARE(titles(tables()).count("次のメモ"), 1);
        // indexOf is 0-based and the table is 1-based, hence the + 1.
        QCOMPARE(tables().memo_table[size_t(titles(tables()).indexOf("次のメモ") + 1)].memo_no.numeric(), 22.0);
        // Recovery then takes the cut restore back: one memo is in the trash again with its text,
        // under whatever number it now holds.
        QVERIFY(store::recover_trash(app).ok);
        const std::vector<store::trashed_memo> trash = store::read_trash(app).memos;
        QCOMPARE(int(trash.size()), 1);
        QCOMPARE(store::read_memo_text(store::trashed_text_path(app, trash[0].memo.memo_no)).text,
                 QStringLiteral("赤い薔薇。"));
    }

    // The program never holds more memos than the editor lets it save.
    void a_restore_beyond_the_memo_limit_is_refused()
    {
        make_notebook();
        shared_state& s = tables();
        // Two memos go to the trash, leaving four live memos.
        QVERIFY(store::delete_memo(s, position_of(s, 12)).ok);
        QVERIFY(store::delete_memo(s, position_of(s, 5)).ok);
        // Copies of memo 1 under numbers 100 + i fill positions 5 through memo_save_limit - 1.
        // With the limit of 30000 in the message below, that makes 29999 memos.
        for (int i = s.memo_total + 1; i <= memo_save_limit - 1; ++i) {
            memo_rec m = s.memo_table[1];
            m.memo_no = vvalue::from_number(100 + i);
            s.memo_table.set(size_t(i), m);
        }
        s.memo_total = memo_save_limit - 1;
        const auto before = folder_bytes(app);
        const std::vector<store::trashed_memo> trash = store::read_trash(app).memos;
        // Restoring both would make 30001, so the whole restore is refused; the message says only
        // one more fits.
        const store::restore_result both = store::restore_from_trash(s, trash);
        QVERIFY(!both.r.ok);
        QCOMPARE(both.r.error, QStringLiteral("元に戻すと、メモの数が限界(30000)を越えます。\n元に戻せるのは、あと1件までです。"));
        // A refused restore writes nothing.
        QCOMPARE(folder_bytes(app), before);
        // One memo does fit, which brings the table exactly to the limit.
        QVERIFY(store::restore_from_trash(s, {trash[0]}).r.ok);
        QCOMPARE(s.memo_total, memo_save_limit);
    }

    void emptying_the_trash_removes_its_memos_for_good()
    {
        make_notebook();
        shared_state& s = tables();
        QVERIFY(store::delete_memo(s, position_of(s, 12)).ok);
        QVERIFY(store::delete_memo(s, position_of(s, 1)).ok);
        // Snapshot of the notebook after the two deletions; emptying must change nothing outside
        // the trash and backup folders.
        const auto notebook = without(folder_bytes(app), {"gomi", "hikae"});
        QVERIFY(store::empty_trash(app).ok);
        // The trash file stays as an empty file and is the only file left in the trash folder.
        QCOMPARE(bytes(store::trash_path(app, "gomi.dat")), QByteArray());
        QCOMPARE(QDir(store::trash_path(app)).entryList(QDir::Files), QStringList{"gomi.dat"});
        QCOMPARE(without(folder_bytes(app), {"gomi", "hikae"}), notebook);
        // Memo 1's three pictures stay in the picture folder after its trashed files are removed.
        for (int p = 1; p <= 3; ++p)
            QVERIFY(QFileInfo::exists(picture(app, 1, p)));
        QVERIFY(store::read_trash(app).memos.empty());
    }

    // Every trash operation stopped after each of its steps, as a kill there
    // would stop it, and the recovery stopped after each of its own: start-up
    // finds every memo the index names whole in memo/ at every instant, and
    // after the recovery each memo is in exactly one place, notebook or
    // trash, whole, with the operation done entirely or not at all.
    void a_cut_operation_is_finished_or_taken_back_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("cut");
        // A recovery cut is a step name of the recovery itself.
        QTest::addColumn<QString>("recovery_cut");   // empty: the recovery runs through
        // The steps each operation reports, in order. The restore reports no "done", and emptying
        // reports no "files" or "index".
        const QList<QPair<QString, QStringList>> steps = {
            {"delete", {"journal", "files", "trash", "index", "done"}},
            {"catdel", {"journal", "files", "trash", "index", "done"}},
            {"restore", {"journal", "files", "index", "trash"}},
            {"empty", {"journal", "trash", "done"}},
        };
        // 5 + 5 + 4 + 3 = 17 rows cut a single operation.
        for (const auto& [op, cuts] : steps)
            for (const QString& cut : cuts)
                QTest::newRow(qPrintable(op + ", cut after " + cut)) << op << cut << QString();
        // 3 × 2 × 2 = 12 more rows also cut the recovery, for a deletion or a restore stopped
        // after its files or its index.
        for (const QString recovery_cut : {"recovery files", "recovery trash", "recovery done"})
            for (const QString op : {"delete", "restore"})
                for (const QString cut : {"files", "index"})
                    QTest::newRow(qPrintable(op + ", cut after " + cut + ", then " + recovery_cut))
                        << op << cut << recovery_cut;
    }
    void a_cut_operation_is_finished_or_taken_back()
    {
        QFETCH(QString, operation);
        QFETCH(QString, cut);
        QFETCH(QString, recovery_cut);
        make_notebook();
        shared_state& s = tables();
        struct files {
            QByteArray text, list;
        };
        // The original bytes of each memo's text and image list, empty for a missing file. Memo 7
        // without text and memos 3 and 20 without a list therefore count as whole only if those
        // files are still missing.
        QMap<int, files> original;
        for (const seed_memo& m : seed)
            original[m.no] = {bytes(store::memo_text_path(app, vvalue::from_number(m.no))),
                              bytes(store::image_list_path(app, vvalue::from_number(m.no)))};
        // Start for every row: notebook {3, 7, 1, 20}, trash {12, 5}.
        QVERIFY(store::delete_memo(s, position_of(s, 12)).ok);
        QVERIFY(store::delete_memo(s, position_of(s, 5)).ok);
        using sets = QPair<QList<int>, QList<int>>;   // notebook, trash
        const sets before{{3, 7, 1, 20}, {12, 5}};
        // Where each operation should leave the memos. The deletion takes memo 1, the category
        // deletion takes 3, 7 and 20, the restore takes every trashed memo, and emptying leaves
        // the notebook as it was.
        const QMap<QString, sets> after = {{"delete", {{3, 7, 20}, {1, 5, 12}}},
                                           {"catdel", {{1}, {3, 5, 7, 12, 20}}},
                                           {"restore", {{1, 3, 5, 7, 12, 20}, {}}},
                                           {"empty", {{3, 7, 1, 20}, {}}}};

        struct stopped {};
        // Installs a hook that throws when the named step is reported, and stays silent for every
        // other step.
        auto stop_at = [](const QString& at) {
            store::set_trash_step_hook([at](const char* step) {
                if (at == QLatin1String(step))
                    throw stopped{};
            });
        };
        // Reports whether the work was stopped. The hook is cleared either way, so later calls run
        // through.
        auto run_stopped = [&](const QString& at, const std::function<void()>& work) {
            stop_at(at);
            bool was_stopped = false;
            try {
                work();
            } catch (const stopped&) {
                was_stopped = true;
            }
            store::set_trash_step_hook({});
            return was_stopped;
        };
        // What the disk holds: the numbers each index names, each checked
        // against the files in its own folder.
        auto on_disk = [&](bool trash_too) {
            sets found;
            const QStringList index = store::read_line_file(app + store::index_file).lines;
            // Takes the number field of each seven-line record; a trailing partial record is
            // ignored.
            for (int r = 0; r + 6 < index.size(); r += 7)
                found.first << int(vvalue::from_text(index.at(r + 4)).numeric());
            for (int no : found.first) {
                const vvalue v = vvalue::from_number(no);
                if (bytes(store::memo_text_path(app, v)) != original[no].text ||
                    bytes(store::image_list_path(app, v)) != original[no].list)
                    found.first << -no;   // not whole
            }
            if (trash_too)
                for (const store::trashed_memo& t : store::read_trash(app).memos) {
                    const int no = int(t.memo.memo_no.numeric());
                    found.second << no;
                    // A trashed memo counts as whole only if its trashed files match the original
                    // and nothing of it is left in memo/.
                    if (bytes(store::trashed_text_path(app, t.memo.memo_no)) != original[no].text ||
                        bytes(store::trashed_image_list_path(app, t.memo.memo_no)) != original[no].list ||
                        QFileInfo::exists(store::memo_text_path(app, t.memo.memo_no)) ||
                        QFileInfo::exists(store::image_list_path(app, t.memo.memo_no)))
                        found.second << -no;   // not whole, or still in memo/ too
                }
            std::sort(found.first.begin(), found.first.end());
            std::sort(found.second.begin(), found.second.end());
            return found;
        };
        auto sorted = [](sets x) {
            std::sort(x.first.begin(), x.first.end());
            std::sort(x.second.begin(), x.second.end());
            return x;
        };
        // Both sides are sorted, so the comparison ignores order.
        const sets old_state = sorted(before), new_state = sorted(after.value(operation));

        // The cut must really happen, which proves the operation reaches the named step.
        QVERIFY(run_stopped(cut, [&] {
            if (operation == "delete")
                store::delete_memo(s, position_of(s, 1));
            else if (operation == "catdel")
                store::delete_memos_of_category(s, 1, "園芸");
            else if (operation == "restore")
                store::restore_from_trash(s, store::read_trash(app).memos);
            else
                store::empty_trash(app);
        }));
        // Start-up reads the index alone.
        const QList<int> notebook = on_disk(false).first;
        // Between the cut and any recovery, the index alone must name either the whole old
        // notebook or the whole new one.
        QVERIFY2(notebook == old_state.first || notebook == new_state.first, qPrintable(numbers(notebook)));
        if (!recovery_cut.isEmpty()) {
            // A recovery stopped partway must not change what the index names.
            run_stopped(recovery_cut, [&] { store::recover_trash(app); });
            QCOMPARE(on_disk(false).first, notebook);
        }

        // A full recovery then runs through.
        const store::result r = store::recover_trash(app);
        QVERIFY2(r.ok, qPrintable(r.error));
        const sets found = on_disk(true);
        QVERIFY2(found == old_state || found == new_state,
                 qPrintable(numbers(found.first) + " / " + numbers(found.second)));
        // The journal is gone after the recovery.
        QVERIFY(!QFileInfo::exists(store::trash_path(app, store::trash_journal_file)));
        // Files allowed in the trash folder: the trash file and, for each trashed number, an m and
        // a g file padded to seven digits (12 gives m0000012.txt and g0000012.txt). Any other
        // leftover fails.
        QStringList named{"gomi.dat"};
        for (int no : found.second)
            named << QStringLiteral("m%1.txt").arg(no, 7, 10, QLatin1Char('0'))
                  << QStringLiteral("g%1.txt").arg(no, 7, 10, QLatin1Char('0'));
        for (const QString& f : QDir(store::trash_path(app)).entryList(QDir::Files))
            QVERIFY2(named.contains(f), qPrintable(f));
    }

    // A journal that names a trashed memo without files while a memo of the
    // notebook carries its number: the recovery gives the trash none of the
    // notebook memo's files, and the memo restored later has none either.
    void a_journal_moves_only_its_own_memos_files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a restore") << "modosu";
        QTest::newRow("a move into the trash") << "gomi";
    }
    void a_journal_moves_only_its_own_memos_files()
    {
        QFETCH(QString, kind);
        make_notebook();
        shared_state& s = tables();
        const QString created = "2000/01/01 00:00:00";
        QDir().mkpath(store::trash_path(app));
        // A trash naming memo 12, with its seven index lines and a time but no files in the trash
        // folder.
        put(store::trash_path(app, "gomi.dat"),
            lines({"2000/01/01", "旅行", "その他", "空のメモ", " 12 ", created, created, "2001/06/01 00:00:00"}));
        // A journal of the given kind naming number 12 twice, with a creation time, while the
        // seed's live memo 12 holds that number.
        put(store::trash_path(app, "tochu.dat"), lines({kind, " 12 ", " 12 ", created}));
        // Snapshot of everything outside the trash folder.
        const auto notebook = without(folder_bytes(app), {"gomi"});

        const store::result r = store::recover_trash(app);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The recovery took none of the live memo 12's files.
        QCOMPARE(without(folder_bytes(app), {"gomi"}), notebook);
        QCOMPARE(QDir(store::trash_path(app)).entryList(QDir::Files), QStringList{"gomi.dat"});

        const store::restore_result back = store::restore_from_trash(s, store::read_trash(app).memos);
        QVERIFY2(back.r.ok, qPrintable(back.r.error));
        // The live 12 holds that number and the counter stands at 20, so the restored memo becomes
        // 21.
        QCOMPARE(back.renumbered, QStringList{"12 → 21"});
        QVERIFY(!QFileInfo::exists(store::image_list_path(app, vvalue::from_number(21))));
        QVERIFY(!QFileInfo::exists(store::memo_text_path(app, vvalue::from_number(21))));
        // The live memo 12's image list is still in memo/ as it was.
        QCOMPARE(bytes(store::image_list_path(app, vvalue::from_number(12))),
                 notebook.value("memo/g0000012.txt"));
    }

    // A failing write in any trash operation: a message naming the file, and
    // the notebook and the trash exactly as they were.
    void trash_operations_that_cannot_write_change_nothing_data()
    {
        QTest::addColumn<QString>("operation");
        // Only the "full" row uses full_disk; any other value makes the trash folder read-only
        // unless it is "memo".
        QTest::addColumn<QString>("blocked");   // full disk, or the folder made read-only
        QTest::addColumn<QString>("named");
        // The third column is the path, relative to the notebook, that the error message must
        // name.
        QTest::newRow("deletion, full disk") << "delete" << "full" << "gomi/gomi.dat";
        QTest::newRow("deletion, trash folder read-only") << "delete" << "gomi" << "gomi";
        QTest::newRow("deletion, memo folder read-only") << "delete" << "memo" << "memo";
        QTest::newRow("category deletion, full disk") << "catdel" << "full" << "gomi/";
        QTest::newRow("category deletion, trash folder read-only") << "catdel" << "gomi" << "gomi";
        QTest::newRow("restore, full disk") << "restore" << "full" << "pelio.dat";
        QTest::newRow("restore, memo folder read-only") << "restore" << "memo" << "memo";
        QTest::newRow("emptying, trash folder read-only") << "empty" << "gomi" << "gomi/tochu.dat";
    }
    void trash_operations_that_cannot_write_change_nothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, blocked);
        QFETCH(QString, named);
        make_notebook();
        shared_state& s = tables();
        // Something in the trash already, and the day's backup made.
        QVERIFY(store::delete_memo(s, position_of(s, 5)).ok);
        // These two operations act on trashed memos, so a second memo goes to the trash before
        // them.
        if (operation == "restore" || operation == "empty")
            QVERIFY(store::delete_memo(s, position_of(s, 12)).ok);
        // Snapshots taken after the setup deletions; the blocked operation must leave both
        // unchanged.
        const QStringList table = titles(s);
        const auto before = folder_bytes(app);

        std::unique_ptr<failing::full_disk> disk;
        if (blocked == "full")
            disk = std::make_unique<failing::full_disk>(100);   // a journal, but no index
        else if (blocked == "memo")
            make_unwritable(app + "memo");
        else
            make_unwritable(store::trash_path(app));

        store::result r;
        if (operation == "delete") {
            r = store::delete_memo(s, position_of(s, 1));
        } else if (operation == "catdel") {
            r = store::delete_memos_of_category(s, 1, "園芸").index;
        } else if (operation == "restore") {
            r = store::restore_from_trash(s, store::read_trash(app).memos).r;
        } else {
            r = store::empty_trash(app);
        }
        // The limit is dropped before the checks, so the reads below are not affected by it.
        disk.reset();
        QVERIFY(!r.ok);
        // The message names the native form of the blocked path. A full disk during a deletion,
        // for example, names gomi/gomi.dat.
        QVERIFY2(r.error.contains(QDir::toNativeSeparators(app + named)), qPrintable(r.error));
        QCOMPARE(titles(s), table);
        QCOMPARE(folder_bytes(app), before);
        // A failed write adds no file notices.
        QVERIFY(store::take_file_notices().empty());
    }

    // The index, the category files or the settings changed on disk by
    // another program while running, through the save and the shut-down
    // writes: both versions stay on disk, and a notice names both files.
    void another_programs_version_is_never_lost_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");   // inplace, replace, delete, touch, same
        QTest::addColumn<QString>("path");     // save, shutdown
        QTest::addColumn<QString>("notice");   // changed, deleted or none
        QTest::newRow("index changed in place, save") << "pelio.dat" << "inplace" << "save" << "changed";
        QTest::newRow("index replaced, shut-down") << "pelio.dat" << "replace" << "shutdown" << "changed";
        QTest::newRow("index deleted, save") << "pelio.dat" << "delete" << "save" << "deleted";
        QTest::newRow("category 1 changed in place, save of a new name")
            << "bunrui1.dat" << "inplace" << "save" << "changed";
        QTest::newRow("category 2 replaced, shut-down") << "bunrui2.dat" << "replace" << "shutdown" << "changed";
        QTest::newRow("category 2 deleted, shut-down") << "bunrui2.dat" << "delete" << "shutdown" << "deleted";
        QTest::newRow("settings changed in place, shut-down") << "pelio.ini" << "inplace" << "shutdown" << "changed";
        QTest::newRow("settings replaced, shut-down") << "pelio.ini" << "replace" << "shutdown" << "changed";
        QTest::newRow("settings deleted, shut-down") << "pelio.ini" << "delete" << "shutdown" << "deleted";
        QTest::newRow("index touched, same bytes") << "pelio.dat" << "touch" << "save" << "none";
        // Same size, and the old modification time put back: only the
        // inode's change time or its number tells.
        QTest::newRow("index rewritten in place with its old time")
            << "pelio.dat" << "oldtime inplace" << "save" << "changed";
        QTest::newRow("settings replaced with the old time") << "pelio.ini" << "oldtime replace" << "shutdown"
                                                            << "changed";
        QTest::newRow("category 1 replaced by the same bytes") << "bunrui1.dat" << "same" << "shutdown" << "none";
    }
    void another_programs_version_is_never_lost()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(QString, path);
        QFETCH(QString, notice);
        make_notebook();
        const QString target = app + file;
        const QByteArray original = bytes(target);
        // For the index, theirs is a one-memo index holding number 99; for the other files, two
        // lines.
        QByteArray theirs = file == store::index_file ? lines(record({99, "2009/09/09", "2009/09/09 09:09:09",
                                                                      "他", "他のPCで書いたメモ", {}, 0}))
                                                      : lines({"他のPCの内容", " 1 "});
        if (change.startsWith("oldtime")) {
            // The old times are read before the change so they can be put back afterwards.
            struct stat old {};
            QVERIFY(::stat(QFile::encodeName(target).constData(), &old) == 0);
            theirs = original;
            // Turning the first '2' into '3' keeps the size. With the old times restored, only the
            // change time or the inode number still differ.
            theirs[theirs.indexOf('2')] = '3';
            // The in-place variant writes the file itself. The replace variant writes a side file
            // and renames it over the target, which gives the target a new inode.
            const QString written = change == "oldtime inplace" ? target : app + "sync.tmp";
            QFile f(written);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(theirs);
            f.close();
            // utimensat takes the access time, then the modification time.
            const timespec times[2] = {old.st_atim, old.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(written).constData(), times, 0) == 0);
            if (written != target)
                QVERIFY(::rename(QFile::encodeName(written), QFile::encodeName(target)) == 0);
        } else if (change == "inplace") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(theirs);
        } else if (change == "replace" || change == "same") {
            // "same" puts the original bytes back under a new inode, which must not count as a
            // change.
            put(app + "sync.tmp", change == "same" ? original : theirs);
            QVERIFY(::rename(QFile::encodeName(app + "sync.tmp"), QFile::encodeName(target)) == 0);
        } else if (change == "delete") {
            QVERIFY(QFile::remove(target));
        } else {
            // The touch leaves the access time alone through UTIME_OMIT and sets the modification
            // time to 1000000000 seconds, with the bytes untouched. That must bring no notice.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) == 0);
        }
        // Listed after the other program's change, so only what our writes add is compared.
        const QStringList files_before = QDir(app).entryList(QDir::Files);

        if (path == "save")
            QVERIFY(save_new_memo("新しい分類", "新しいメモ").ok);
        else
            shut_down_writes();

        const std::vector<store::file_notice> notices = store::take_file_notices();
        QStringList files_after = QDir(app).entryList(QDir::Files);
        // Ours is at the path: what the tables hold now.
        const shared_state& s = tables();
        // Whatever the case, the target path now holds our version, matching the tables.
        if (file == store::index_file)
            QCOMPARE(store::read_line_file(target).lines, store::index_lines(s));
        else if (file == store::settings_file)
            QCOMPARE(store::read_line_file(target).lines, store::settings_lines(s));
        else
            QCOMPARE(store::read_line_file(target).lines, store::category_names(s, file == store::bunrui1_file ? 1 : 2));

        // No notice means the folder also gains no copy.
        if (notice == "none") {
            QVERIFY(notices.empty());
            QCOMPARE(files_after, files_before);
            return;
        }
        QCOMPARE(int(notices.size()), 1);
        const store::file_notice& n = notices.front();
        QCOMPARE(n.path, target);
        QVERIFY(n.message.contains(QDir::toNativeSeparators(target)));
        if (notice == "deleted") {
            QCOMPARE(n.what, store::file_notice::kind::deleted_elsewhere);
            // A deleted file is written back, so the listing gains only its name.
            QStringList expected = files_before + QStringList{file};
            expected.sort();
            QCOMPARE(files_after, expected);
            return;
        }
        QCOMPARE(n.what, store::file_notice::kind::changed_elsewhere);
        // A changed file keeps their version under a copy the message names.
        QVERIFY(n.message.contains(QDir::toNativeSeparators(n.copy)));
        // Theirs, byte for byte, under a dated name in the notebook's style.
        QCOMPARE(bytes(n.copy), theirs);
        const QString base = QFileInfo(file).completeBaseName();
        // The copy's name is the base name, eight digits, a dash, six digits and the old suffix,
        // so pelio.dat becomes pelio-<8 digits>-<6 digits>.dat.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1-\\d{8}-\\d{6}\\.%2$").arg(base, QFileInfo(file).suffix()))
                     .match(QFileInfo(n.copy).fileName())
                     .hasMatch(),
                 qPrintable(n.copy));
        // Apart from that one copy, the folder holds the same files as before.
        files_after.removeOne(QFileInfo(n.copy).fileName());
        QCOMPARE(files_after, files_before);
        // A reload is offered only for the index.
        QCOMPARE(store::offers_reload(n), file == store::index_file);
    }

    // The index changed by another program, and changed again while the
    // question whether to take that version is shown: every version stays.
    void an_index_changed_again_during_the_question_keeps_every_version_data()
    {
        QTest::addColumn<bool>("take_theirs");
        QTest::addColumn<bool>("changed_again");
        QTest::newRow("take theirs") << true << false;
        QTest::newRow("take theirs, changed again meanwhile") << true << true;
        QTest::newRow("keep ours, changed again meanwhile") << false << true;
    }
    void an_index_changed_again_during_the_question_keeps_every_version()
    {
        QFETCH(bool, take_theirs);
        QFETCH(bool, changed_again);
        make_notebook();
        const QString index = app + store::index_file;
        const seed_memo first = {99, "2009/09/09", "2009/09/09 09:09:09", "他", "他で一度目", {}, 0};
        const seed_memo second = {98, "2010/10/10", "2010/10/10 10:10:10", "他", "他で二度目", {}, 0};
        QFile f(index);
        // The first version is written in place, so the next save finds the index changed.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines(record(first)));
        f.close();

        QVERIFY(save_new_memo("旅行", "こちらのメモ").ok);
        // Our version, written by the save; the first version has been moved aside as a copy.
        const QByteArray ours = bytes(index);
        std::vector<store::file_notice> notices = store::take_file_notices();
        QCOMPARE(int(notices.size()), 1);
        QVERIFY(store::offers_reload(notices[0]));
        // The question shown to the user begins with the notice's own message.
        QVERIFY(store::reload_question(notices[0]).startsWith(notices[0].message));
        if (changed_again) {   // while the question is on the screen
            // The second version arrives by rename, under a new inode, while the question is
            // pending.
            put(app + "sync.tmp", lines(record(second)));
            QVERIFY(::rename(QFile::encodeName(app + "sync.tmp"), QFile::encodeName(index)) == 0);
        }

        if (take_theirs) {
            // The reload takes whatever is on disk at that moment, so the table holds the second
            // version's memo when one arrived. ours_copy keeps our bytes.
            const store::reload_outcome r = store::reload_index_from_disk(tables(), notices[0]);
            QVERIFY2(r.r.ok, qPrintable(r.r.error));
            QCOMPARE(bytes(r.ours_copy), ours);
            QCOMPARE(titles(tables()), QStringList{changed_again ? "他で二度目" : "他で一度目"});
        }
        shut_down_writes();
        // Keeping ours, the shut-down writes put our version back at the path.
        if (!take_theirs)
            QCOMPARE(bytes(index), ours);
        // Every version is somewhere in the folder.
        const auto all = folder_bytes(app);
        const QList<QByteArray> kept = all.values();
        QVERIFY(kept.contains(ours));
        QVERIFY(kept.contains(lines(record(first))));
        if (changed_again)
            QVERIFY(kept.contains(lines(record(second))));
    }

    // Before the first write of a day that changes the index or a category
    // file, the three are copied, as they stand, into hikae/yyyymmdd; later
    // writes of the day add nothing, and the newest 14 days are kept. An exit
    // that writes the files back unchanged needs no backup.
    void the_first_write_of_each_day_keeps_the_files_as_they_were()
    {
        make_notebook();
        // The lambda captures day by reference, so each addDays below moves the file clock.
        QDateTime day(QDate(2024, 3, 1), QTime(10, 0));
        store::set_file_clock([&] { return day; });
        // The shut-down writes change nothing, so no backup folder appears.
        shut_down_writes();
        QVERIFY(!QFileInfo::exists(app + "hikae"));
        // Left by a backup that a kill cut: removed, never taken for a day.
        QVERIFY(QDir().mkpath(app + "hikae/20240229.Ab12Cd"));
        put(app + "hikae/20240229.Ab12Cd/pelio.dat", "cut");

        QStringList previous_days;
        for (int d = 1; d <= 20; ++d) {
            // The trash and backup folders are left out, so the keys are top-level file names.
            const QMap<QString, QByteArray> before = without(folder_bytes(app), {"hikae", "gomi"});
            QVERIFY(save_new_memo("旅行", QStringLiteral("%1日目").arg(d)).ok);
            // A second save that day, which writes a category file too.
            QVERIFY(save_new_memo(QStringLiteral("新しい分類%1").arg(d), "二つ目").ok);
            const QString name = day.toString("yyyyMMdd");
            for (const QString& f : {store::index_file, store::bunrui1_file, store::bunrui2_file})
                QCOMPARE(bytes(store::backup_path(app, name) + "/" + f), before.value(f));
            previous_days << name;
            day = day.addDays(1);
        }
        // Twenty days leave days 7 through 20, the newest 14, hence mid(6). The cut folder is gone
        // too.
        QCOMPARE(QDir(app + "hikae").entryList(QDir::Dirs | QDir::NoDotAndDotDot), previous_days.mid(6));
        // Backups made without trouble add no notices.
        QVERIFY(store::take_file_notices().empty());
    }

    // Each writer of the index or a category file takes the day's backup
    // itself, before its first write of the day.
    void every_writer_backs_up_before_its_first_write_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("save of a memo") << "save";
        QTest::newRow("new category name") << "category";
        QTest::newRow("deletion") << "delete";
        QTest::newRow("restore") << "restore";
        QTest::newRow("shut-down writes") << "shutdown";
        QTest::newRow("taking another program's index") << "reload";
    }
    void every_writer_backs_up_before_its_first_write()
    {
        QFETCH(QString, writer);
        // The clock is fixed before make_notebook so every write uses the chosen day.
        QDateTime day(QDate(2024, 3, 1), QTime(10, 0));
        store::set_file_clock([&] { return day; });
        make_notebook();
        shared_state& s = tables();
        std::vector<store::file_notice> notices;
        if (writer == "restore")
            QVERIFY(store::delete_memo(s, position_of(s, 7)).ok);
        // For the reload row, the index is replaced by one seed record, and the following save
        // records a notice that the reload will use.
        if (writer == "reload") {
            put(app + store::index_file, lines(record(seed[0])));
            QVERIFY(save_new_memo("旅行", "こちらのメモ").ok);
            notices = store::take_file_notices();
            QCOMPARE(int(notices.size()), 1);
        }
        // The next day has no backup yet, so the writer below must make one.
        day = day.addDays(1);
        // The snapshot is taken after the setup writes, so it holds the files as the day's first
        // write finds them.
        const QMap<QString, QByteArray> before = without(folder_bytes(app), {"hikae", "gomi"});

        store::result r;
        if (writer == "save") {
            r.ok = save_new_memo("旅行", "新しいメモ").ok;
        } else if (writer == "category") {
            r = store::add_category(s, 2, "新しい分類");
        } else if (writer == "delete") {
            r = store::delete_memo(s, position_of(s, 1));
        } else if (writer == "restore") {
            r = store::restore_from_trash(s, store::read_trash(app).memos).r;
        } else if (writer == "shutdown") {
            // A changed title makes the index write differ, since unchanged shut-down writes need
            // no backup.
            s.memo_table.change(1, [](memo_rec& m) { m.title = "書き換えたタイトル"; });
            shut_down_writes();
        } else {
            r = store::reload_index_from_disk(s, notices[0]).r;
        }
        QVERIFY2(r.ok, qPrintable(r.error));
        // At least one of the files really changed, so a write took place.
        QVERIFY(before.value(store::index_file) != bytes(app + store::index_file) ||
                before.value(store::bunrui2_file) != bytes(app + store::bunrui2_file));
        // The backup must hold exactly the files as they stood before that write.
        const QString folder = store::backup_path(app, day.toString("yyyyMMdd"));
        for (const QString& f : {store::index_file, store::bunrui1_file, store::bunrui2_file})
            QCOMPARE(bytes(folder + "/" + f), before.value(f));
    }

    // A backup that cannot be made is named, and the write itself goes
    // ahead where it can; nothing half made is left. A write that cannot
    // even start replaces nothing and so needs no backup.
    void a_backup_that_cannot_be_made_is_named_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("backup_named");
        QTest::addColumn<bool>("saved");
        QTest::newRow("full disk") << "full" << true << true;
        QTest::newRow("backup folder read-only") << "hikae" << true << true;
        QTest::newRow("a file in the backup folder's place") << "file" << true << true;
        QTest::newRow("program folder read-only") << "app" << false << false;
    }
    void a_backup_that_cannot_be_made_is_named()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, backup_named);
        QFETCH(bool, saved);
        make_notebook();
        // A category file larger than the index will be: the disk fills while it is copied.
        QStringList many;
        // 301 category names make the second category file larger than the index.
        for (int i = 1; i <= 300; ++i)
            many << QStringLiteral("分類%1").arg(i);
        many << "その他";
        put(app + store::bunrui2_file, lines(many));
        load();
        // The backup folder name uses the day the file clock gives now, since cleanup reset it.
        const QString day = store::file_clock_now().toString("yyyyMMdd");
        // A plain file named hikae sits where the backup folder belongs.
        if (blocked == "file")
            put(app + "hikae", "x");
        else if (blocked != "app")
            QVERIFY(QDir().mkpath(app + "hikae"));
        const auto before = folder_bytes(app);
        std::unique_ptr<failing::full_disk> disk;
        if (blocked == "full")
            disk = std::make_unique<failing::full_disk>(rlim_t(bytes(app + store::index_file).size() + 200));
        else if (blocked != "file")
            make_unwritable(blocked == "app" ? dir->path() : app + "hikae");
        // The save runs with its write blocked in the way each row sets up.
        const store::save_result r = save_new_memo("旅行", "新しいメモ");
        // The limit is dropped before the checks, so the reads below are not affected by it.
        disk.reset();

        const std::vector<store::file_notice> notices = store::take_file_notices();
        QCOMPARE(int(notices.size()), backup_named ? 1 : 0);
        if (backup_named) {
            QCOMPARE(notices[0].what, store::file_notice::kind::backup_failed);
            // The message names the file in the backup folder's place, or that day's backup
            // folder.
            const QString named = blocked == "file" ? app + "hikae" : store::backup_path(app, day);
            QVERIFY2(notices[0].message.contains(QDir::toNativeSeparators(named)), qPrintable(notices[0].message));
            // The reason is Japanese, never the system's English text.
            const QString reason = notices[0].message.section(QLatin1Char('\n'), -1);
            QVERIFY2(!reason.contains(QRegularExpression("[A-Za-z]")), qPrintable(notices[0].message));
        }
        QCOMPARE(r.ok, saved);
        if (!saved) {
            // A save that cannot start names the index and leaves every file as it was.
            QVERIFY2(r.message.contains(QDir::toNativeSeparators(app + store::index_file)), qPrintable(r.message));
            QCOMPARE(folder_bytes(app), before);
        }
        // No backup is left half made. The listing is empty whether hikae is an empty folder, a
        // plain file or missing.
        QCOMPARE(QDir(app + "hikae").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A folder in the index's place stops both the backup and the write: the
    // save's own message tells it, and the next write makes the day's backup.
    void a_backup_that_failed_with_its_write_is_made_by_the_next_write()
    {
        make_notebook();
        load();
        // The index bytes are saved so they can be put back after the blocked save.
        const QByteArray index = bytes(app + store::index_file);
        QVERIFY(QFile::remove(app + store::index_file));
        // A folder with content in the index's place, so the write can neither replace nor remove
        // it.
        QVERIFY(QDir().mkpath(app + store::index_file + "/inner"));
        QVERIFY(!save_new_memo("旅行", "一度目").ok);
        // The save's own failure reports this, so no backup notice is added.
        QVERIFY(store::take_file_notices().empty());
        QVERIFY(QDir(app + store::index_file).removeRecursively());
        // The index is put back as it was.
        put(app + store::index_file, index);

        // The day's backup was not made by the failed save, so this save makes it.
        QVERIFY(save_new_memo("旅行", "二度目").ok);
        for (const store::file_notice& n : store::take_file_notices())
            QVERIFY2(n.what != store::file_notice::kind::backup_failed, qPrintable(n.message));
        const QString day = store::backup_path(app, store::file_clock_now().toString("yyyyMMdd"));
        // The backup holds the index exactly as it was put back.
        QCOMPARE(bytes(day + "/" + store::index_file), index);
    }
};

// Runs the slots with a core application object and no widgets.
QTEST_GUILESS_MAIN(trash_store_test)
#include "trash_store_test.moc"
