/*
 * Tests the handling of conflict copies that sync tools leave beside the notebook's files. It
 * covers recognising a copy by its name, planning a merge of index, trash index, memo text and
 * category-list copies against the open notebook, and applying the chosen outcome. Every test
 * builds a folder of cp932, CRLF files in a temporary directory, opens it into a fresh
 * shared_state with open_notebook, and then calls find_conflict_copies, plan_merge and apply_merge
 * in that order. The files are checked afterwards, often after a second open(), so that what the
 * merge wrote must also read back as a usable notebook.
 */
#include "common/files.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/trash/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// A Syncthing-style conflict name for pelio.dat. It is put in the folder root and looked for in
// gomi/ once a merge has settled it.
const QString sync_copy = QStringLiteral("pelio.sync-conflict-20261213-101010-ABCDEF7.dat");
// Used both for the index timestamps and for the file times that put_files sets.
const QString stamp_format = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// "no|title|created|updated" or with "|分類１" after it: the seven index lines.
QStringList record(const QString& fields)
{
    // Field 0 is the number, 1 the title, 2 created, 3 updated, and an optional field 4 replaces
    // the first category name.
    const QStringList f = fields.split(QLatin1Char('|'));
    // The seven index lines in file order: a fixed date, category one, その他, title, the number
    // padded with spaces (for example " 2 "), created, updated.
    return {QStringLiteral("2026/12/01"), f.value(4, QStringLiteral("旅行")), QStringLiteral("その他"), f.at(1),
            QLatin1Char(' ') + f.at(0) + QLatin1Char(' '), f.at(2), f.at(3)};
}

// Joins the records of several memos into one index file, in the given order.
QByteArray index_of(const QStringList& records)
{
    QStringList out;
    for (const QString& s : records)
        out += record(s);
    return lines(out);
}

// The trash's records: the index lines and the time of deletion.
QByteArray trash_of(const QStringList& records)
{
    QStringList out;
    for (const QString& s : records)
        out += record(s) + QStringList{QStringLiteral("2026/12/13 09:30:00")};
    return lines(out);
}

// "no|title" of each memo of an index file, in its order.
QStringList memos_in(const QString& path)
{
    // The decoded file is split on CRLF. The final CRLF leaves an empty last entry, which the r +
    // 6 < size test skips along with any incomplete record.
    const QStringList l = cp932::decode(bytes(path)).split(QStringLiteral("\r\n"));
    QStringList out;
    for (qsizetype r = 0; r + 6 < l.size(); r += 7)
        out.append(l.at(r + 4).trimmed() + QLatin1Char('|') + l.at(r + 3));
    // Sorted so that comparisons do not depend on the order of records in the file; the expected
    // lists are written in sorted order.
    out.sort();
    return out;
}

// "no|title" of each record of a trash index, in its order.
QStringList trashed_in(const QString& path)
{
    QStringList out;
    for (const store::trashed_memo& m : store::read_trash_file(path).memos)
        out.append(m.memo.memo_no.text.trimmed() + QLatin1Char('|') + m.memo.title);
    out.sort();
    return out;
}

} // namespace

class merge_store_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString app;
    // Replaced on every open(), so a reopen reads only what is on disk.
    std::unique_ptr<shared_state> s;

    // "memo/m0000002.txt=text" or with "@yyyy/MM/dd hh:mm:ss" for its time.
    void put_files(const QStringList& files)
    {
        for (const QString& f : files) {
            // The path ends at '='. The rest is the content, where '/' separates lines and '@'
            // adds a modification time. For example, "memo/m0000002.txt=here@2026/12/13 10:00:00"
            // writes "here\r\n" with a time of 10:00.
            const qsizetype eq = f.indexOf(QLatin1Char('='));
            const QString path = app + f.left(eq);
            QString content = f.mid(eq + 1);
            const qsizetype at = content.indexOf(QLatin1Char('@'));
            QString when;
            if (at >= 0) {
                when = content.mid(at + 1);
                content = content.left(at);
            }
            // Creates the parent folder first, since names can point into memo/ or gomi/.
            QDir().mkpath(QFileInfo(path).path());
            put(path, lines(content.split(QLatin1Char('/'))));
            if (!when.isEmpty()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // The file time is the only hint the merge has about which memo a lone text file
                // belongs to; see the row "goes with the nearer".
                file.setFileTime(QDateTime::fromString(when, stamp_format), QFileDevice::FileModificationTime);
            }
        }
    }

    void open()
    {
        s = std::make_unique<shared_state>();
        const store::notebook_report r = store::open_notebook(*s, app, {});
        QVERIFY(r.usable);
    }

    QString text_of(const QString& relative) { return cp932::decode(bytes(app + relative)); }

private slots:
    void init()
    {
        // Cleared with each new folder so that file_guard state does not carry over between tests.
        store::file_guard::forget_all();
        dir = std::make_unique<QTemporaryDir>();
        app = dir->path() + QLatin1Char('/');
        QDir().mkpath(app + QStringLiteral("memo"));
        // A settings file with counter 2, and one name in each category list, make a notebook that
        // opens without first-start defaults.
        put(app + QStringLiteral("pelio.ini"), lines({QStringLiteral(" 2 "), QStringLiteral(" 0 "),
                                                      QStringLiteral(" 0 "), QStringLiteral(" 0 "),
                                                      QStringLiteral(" 8000 "), QStringLiteral(" 9000 "),
                                                      QStringLiteral(" 2295 ")}));
        put(app + QStringLiteral("bunrui1.dat"), lines({QStringLiteral("旅行")}));
        put(app + QStringLiteral("bunrui2.dat"), lines({QStringLiteral("その他")}));
    }

    void recognises_the_copies_of_each_engine_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // The expected original, relative to the folder; the test compares absolute paths.
        QTest::addColumn<QString>("original");   // "" for no copy
        QTest::newRow("syncthing") << "" << sync_copy << "pelio.dat";
        QTest::newRow("syncthing memo text") << "memo" << "m0000012.sync-conflict-20261213-101010-ABCDEF7.txt"
                                             << "memo/m0000012.txt";
        QTest::newRow("nextcloud") << "" << "pelio (conflicted copy 2026-12-13 101010).dat" << "pelio.dat";
        QTest::newRow("nextcloud with user") << "" << "bunrui1 (conflicted copy taro 2026-12-13 101010).dat"
                                             << "bunrui1.dat";
        QTest::newRow("dropbox") << "" << "pelio (ノートPC's conflicted copy 2026-12-13).dat" << "pelio.dat";
        QTest::newRow("dropbox second") << "memo" << "g0000003 (laptop's conflicted copy 2026-12-13 (1)).txt"
                                        << "memo/g0000003.txt";
        QTest::newRow("own") << "" << "pelio-20261213-101010.dat" << "pelio.dat";
        QTest::newRow("own second in a second") << "" << "bunrui2-20261213-101010-2.dat" << "bunrui2.dat";
        QTest::newRow("own settings") << "" << "pelio-20261213-101010.ini" << "pelio.ini";
        // Only .dat and .txt data names count, and the own pattern needs the right folder: memo
        // texts under memo, the trash index under gomi.
        QTest::newRow("not a data file") << "" << "photo.sync-conflict-20261213-101010-ABCDEF7.jpg" << "";
        QTest::newRow("memo file outside memo folder") << "" << "m0000012-20261213-101010.txt" << "";
        QTest::newRow("device id too short") << "" << "pelio.sync-conflict-20261213-101010-ABC.dat" << "";
        QTest::newRow("the index itself") << "" << "pelio.dat" << "";
        // A write's temporary file is not a copy.
        QTest::newRow("a write's temporary file") << "" << "pelio.dat.Ab12Cd" << "";
        QTest::newRow("trash index") << "gomi" << "gomi.sync-conflict-20261213-101010-ABCDEF7.dat" << "gomi/gomi.dat";
        QTest::newRow("own trash index") << "gomi" << "gomi-20261213-101010.dat" << "gomi/gomi.dat";
        // The prefix tougouzumi- marks a trash copy already merged, so it is not found again.
        QTest::newRow("trash index copy settled") << "gomi" << "tougouzumi-gomi-20261213-101010.dat" << "";
        // An index copy inside gomi is not a copy to merge; merged index copies are moved there.
        QTest::newRow("index copy in the trash folder") << "gomi" << sync_copy << "";
        QTest::newRow("memo text kept aside in the trash folder") << "gomi" << "m0000002-20261213-101010.txt" << "";
        QTest::newRow("trash index outside its folder") << "" << "gomi-20261213-101010.dat" << "";
    }
    void recognises_the_copies_of_each_engine()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, original);
        const auto c = store::recognise_conflict_copy(app, folder, name);
        QCOMPARE(c ? c->original : QString(), original.isEmpty() ? QString() : app + original);
    }

    void merges_a_copy_of_the_index_data()
    {
        QTest::addColumn<QStringList>("here");     // the notebook's index
        QTest::addColumn<QStringList>("there");    // the conflict copy
        QTest::addColumn<QStringList>("trash");    // records in gomi/gomi.dat
        QTest::addColumn<QStringList>("files");    // other files before the merge
        QTest::addColumn<int>("choice");           // for every memo changed on both sides
        QTest::addColumn<QStringList>("memos");    // the index afterwards
        QTest::addColumn<QStringList>("after");    // files afterwards ("path=" for none)
        QTest::addColumn<bool>("copy_stays");

        const QString a = QStringLiteral("1|A|2026/12/01 08:00:00|2026/12/01 08:00:00");
        const QString b = QStringLiteral("2|B|2026/12/13 09:00:00|2026/12/13 09:00:00");
        const QString b_later = QStringLiteral("2|B2|2026/12/13 09:00:00|2026/12/13 11:00:00");
        const QString b_here = QStringLiteral("2|Bこちら|2026/12/13 09:00:00|2026/12/13 10:30:00");
        const QString b_there = QStringLiteral("2|Bあちら|2026/12/13 09:00:00|2026/12/13 10:40:00");
        // Most rows have nothing to ask, so keep_here only matters for rows with items.
        const int keep = int(store::merge_choice::keep_here);
        const QString copy_m2 = QStringLiteral("memo/m0000002.sync-conflict-20261213-104000-ABCDEF7.txt");

        // Memo 2 exists only in the copy and its text file is already in memo/, so it is taken as
        // it is.
        QTest::newRow("added there") << QStringList{a} << QStringList{a, b} << QStringList{}
                                     << QStringList{"memo/m0000002.txt=bee"} << keep
                                     << QStringList{"1|A", "2|B"} << QStringList{"memo/m0000002.txt=bee\r\n"} << false;
        // Both sides created a memo numbered 2 at different times. The copy's memo moves to 3 and
        // takes its text from the copy file, which leaves memo/.
        QTest::newRow("added on both sides under one number")
            << QStringList{a, "2|こちらの新規|2026/12/13 10:00:00|2026/12/13 10:00:00"}
            << QStringList{a, "2|あちらの新規|2026/12/13 10:20:00|2026/12/13 10:20:00"} << QStringList{}
            << QStringList{"memo/m0000002.txt=here@2026/12/13 10:00:00",
                           copy_m2 + "=there@2026/12/13 10:20:00"}
            << keep << QStringList{"1|A", "2|こちらの新規", "3|あちらの新規"}
            << QStringList{"memo/m0000002.txt=here\r\n", "memo/m0000003.txt=there\r\n", copy_m2 + "="} << false;
        // A single m0000002.txt stamped 12:00:01 lies nearer the copy's creation at 12:00:00 than
        // to 10:00:00, so it becomes m0000003.txt and the "here" memo has no file.
        QTest::newRow("one file of two memos under one number goes with the nearer")
            << QStringList{a, "2|こちらの新規|2026/12/13 10:00:00|2026/12/13 10:00:00"}
            << QStringList{a, "2|あちらの新規|2026/12/13 12:00:00|2026/12/13 12:00:00"} << QStringList{}
            << QStringList{"memo/m0000002.txt=there@2026/12/13 12:00:01"} << keep
            << QStringList{"1|A", "2|こちらの新規", "3|あちらの新規"}
            << QStringList{"memo/m0000002.txt=", "memo/m0000003.txt=there\r\n"} << false;
        // C, alike on both sides, was saved after B: B changed on one side only.
        const QString c = QStringLiteral("3|C|2026/12/13 09:30:00|2026/12/13 09:30:00");
        // B's update time is 11:00 in the copy against 09:00 here, and C at 09:30 agrees on both
        // sides, so only the copy changed B and its version is taken.
        QTest::newRow("changed there") << QStringList{a, b, c} << QStringList{a, b_later, c} << QStringList{}
                                       << QStringList{} << keep << QStringList{"1|A", "2|B2", "3|C"}
                                       << QStringList{} << false;
        QTest::newRow("changed here") << QStringList{a, b_later, c} << QStringList{a, b, c} << QStringList{}
                                      << QStringList{} << keep << QStringList{"1|A", "2|B2", "3|C"}
                                      << QStringList{} << false;
        // Without a memo saved alike after B, B may have changed on both sides: asked, here kept.
        QTest::newRow("changed there, not known to be there only")
            << QStringList{a, b} << QStringList{a, b_later} << QStringList{} << QStringList{} << keep
            << QStringList{"1|A", "2|B"} << QStringList{} << false;
        const QStringList both_files = {"memo/m0000002.txt=こちら", copy_m2 + "=あちら"};
        // Both updated B after 09:00 (10:30 against 10:40), so the item is asked about and both
        // text files are given.
        QTest::newRow("changed on both, this one kept")
            << QStringList{a, b_here} << QStringList{a, b_there} << QStringList{} << both_files << keep
            << QStringList{"1|A", "2|Bこちら"} << QStringList{"memo/m0000002.txt=こちら\r\n", copy_m2 + "="} << false;
        QTest::newRow("changed on both, the other kept")
            << QStringList{a, b_here} << QStringList{a, b_there} << QStringList{} << both_files
            << int(store::merge_choice::keep_there) << QStringList{"1|A", "2|Bあちら"}
            << QStringList{"memo/m0000002.txt=あちら\r\n", copy_m2 + "="} << false;
        // keep_both renumbers the copy's version to the next free number, 3, with its text.
        QTest::newRow("changed on both, both kept")
            << QStringList{a, b_here} << QStringList{a, b_there} << QStringList{} << both_files
            << int(store::merge_choice::keep_both) << QStringList{"1|A", "2|Bこちら", "3|Bあちら"}
            << QStringList{"memo/m0000002.txt=こちら\r\n", "memo/m0000003.txt=あちら\r\n"} << false;
        // leave keeps the notebook's B and leaves the copy's text file in memo/ unchanged.
        QTest::newRow("changed on both, left") << QStringList{a, b_here} << QStringList{a, b_there} << QStringList{}
                                               << both_files << int(store::merge_choice::leave)
                                               << QStringList{"1|A", "2|Bこちら"}
                                               << QStringList{copy_m2 + "=あちら\r\n"} << false;
        // B is in the copy's trash and unchanged here, so the deletion is taken.
        QTest::newRow("deleted there, unchanged here") << QStringList{a, b} << QStringList{a} << QStringList{b}
                                                       << QStringList{} << keep << QStringList{"1|A"}
                                                       << QStringList{} << false;
        // B changed here after the copy's side deleted it, so the changed memo stays.
        QTest::newRow("deleted there, changed here") << QStringList{a, b_later} << QStringList{a} << QStringList{b}
                                                     << QStringList{} << keep << QStringList{"1|A", "2|B2"}
                                                     << QStringList{} << false;
        // Missing from the copy but not in the trash, so nothing says it was deleted and B stays.
        QTest::newRow("missing there, not in the trash") << QStringList{a, b} << QStringList{a} << QStringList{}
                                                         << QStringList{} << keep << QStringList{"1|A", "2|B"}
                                                         << QStringList{} << false;
        // The mirror cases: deleted here, with the copy's B unchanged or updated.
        QTest::newRow("deleted here, unchanged there") << QStringList{a} << QStringList{a, b} << QStringList{b}
                                                       << QStringList{} << keep << QStringList{"1|A"}
                                                       << QStringList{} << false;
        QTest::newRow("deleted here, changed there") << QStringList{a} << QStringList{a, b_later} << QStringList{b}
                                                     << QStringList{} << keep << QStringList{"1|A", "2|B2"}
                                                     << QStringList{} << false;
    }
    void merges_a_copy_of_the_index()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, there);
        QFETCH(QStringList, trash);
        QFETCH(QStringList, files);
        QFETCH(int, choice);
        QFETCH(QStringList, memos);
        QFETCH(QStringList, after);
        QFETCH(bool, copy_stays);
        put(app + QStringLiteral("pelio.dat"), index_of(here));
        put(app + sync_copy, index_of(there));
        if (!trash.isEmpty()) {
            QDir().mkpath(app + QStringLiteral("gomi"));
            put(app + QStringLiteral("gomi/gomi.dat"), trash_of(trash));
        }
        put_files(files);
        open();
        const store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QVERIFY2(p.refused.isEmpty(), qPrintable(p.refused.join(QLatin1Char('\n'))));
        // The same choice is given for every item of the plan.
        const std::vector<store::merge_choice> choices(p.items.size(), store::merge_choice(choice));
        const store::merge_outcome out = store::apply_merge(*s, p, choices);
        QVERIFY2(out.r.ok, qPrintable(out.r.error));

        QCOMPARE(memos_in(app + QStringLiteral("pelio.dat")), memos);
        for (const QString& f : after) {
            const qsizetype eq = f.indexOf(QLatin1Char('='));
            if (f.mid(eq + 1).isEmpty())
                QVERIFY2(!QFileInfo::exists(app + f.left(eq)), qPrintable(f));
            else
                QCOMPARE(text_of(f.left(eq)), f.mid(eq + 1));
        }
        QCOMPARE(QFileInfo::exists(app + sync_copy), copy_stays);
        // copy_stays is false in every row, so each merged index copy must have moved into gomi/.
        QCOMPARE(QFileInfo::exists(app + QStringLiteral("gomi/") + sync_copy), !copy_stays);
        // Every memo the notebook names after the merge is there after a restart too, counter above them all.
        open();
        QCOMPARE(s->memo_total, memos.size());
        QVERIFY(s->last_memo_no.numeric() >= memos.size());
    }

    // A memo left as it is: the copy of the index goes to the trash folder,
    // the copy of its text stays and is offered again, as changed on both sides.
    // A copy of gomi/gomi.dat: the deletions it holds are told and added, nothing is taken out.
    void merges_a_copy_of_the_trash_data()
    {
        QTest::addColumn<QStringList>("here");         // the notebook's index
        QTest::addColumn<QStringList>("there");        // the index's copy, none when empty
        QTest::addColumn<QStringList>("trash");        // gomi/gomi.dat
        QTest::addColumn<QStringList>("trash_copy");   // its conflict copy
        QTest::addColumn<QStringList>("memos");        // the index afterwards
        QTest::addColumn<QStringList>("trashed");      // gomi/gomi.dat afterwards

        const QString a = QStringLiteral("1|A|2026/12/01 08:00:00|2026/12/01 08:00:00");
        const QString b = QStringLiteral("2|B|2026/12/13 09:00:00|2026/12/13 09:00:00");
        const QString c = QStringLiteral("3|C|2026/12/13 09:10:00|2026/12/13 09:10:00");
        // The trash afterwards holds the union of both trash files' records.
        QTest::newRow("records only in the copy are added")
            << QStringList{a} << QStringList{} << QStringList{b} << QStringList{b, c} << QStringList{"1|A"}
            << QStringList{"2|B", "3|C"};
        QTest::newRow("records only here stay") << QStringList{a} << QStringList{} << QStringList{b, c}
                                                << QStringList{c} << QStringList{"1|A"} << QStringList{"2|B", "3|C"};
        QTest::newRow("deleted there, told by the copy of the trash")
            << QStringList{a, b} << QStringList{a} << QStringList{} << QStringList{b} << QStringList{"1|A"}
            << QStringList{"2|B"};
        QTest::newRow("a record the notebook names stays out")
            << QStringList{a, c} << QStringList{} << QStringList{} << QStringList{c} << QStringList{"1|A", "3|C"}
            << QStringList{};
        QTest::newRow("a record the index copy names stays out")
            << QStringList{a} << QStringList{a, c} << QStringList{} << QStringList{c} << QStringList{"1|A", "3|C"}
            << QStringList{};
        // The copy's memo 2 differs from the trash's memo 2, so the trash keeps its own record and
        // the copy's version is not added.
        QTest::newRow("a number the trash gives another memo stays in the copy")
            << QStringList{a} << QStringList{} << QStringList{b}
            << QStringList{"2|B別|2026/12/13 09:20:00|2026/12/13 09:20:00"} << QStringList{"1|A"}
            << QStringList{"2|B"};
    }
    void merges_a_copy_of_the_trash()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, there);
        QFETCH(QStringList, trash);
        QFETCH(QStringList, trash_copy);
        QFETCH(QStringList, memos);
        QFETCH(QStringList, trashed);
        // The trash copy lives in gomi/, beside gomi/gomi.dat.
        const QString copy = QStringLiteral("gomi/gomi.sync-conflict-20261213-101010-ABCDEF7.dat");
        put(app + QStringLiteral("pelio.dat"), index_of(here));
        if (!there.isEmpty())
            put(app + sync_copy, index_of(there));
        QDir().mkpath(app + QStringLiteral("gomi"));
        put(app + QStringLiteral("gomi/gomi.dat"), trash_of(trash));
        put(app + copy, trash_of(trash_copy));
        // Each memo either trash holds has its text in the trash folder, as the sync left it.
        for (const QString& r : trash + trash_copy)
            put(app + QStringLiteral("gomi/m%1.txt").arg(r.section(QLatin1Char('|'), 0, 0).toInt(), 7, 10, QLatin1Char('0')),
                lines({r.section(QLatin1Char('|'), 1, 1)}));
        open();
        const store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QVERIFY2(p.refused.isEmpty(), qPrintable(p.refused.join(QLatin1Char('\n'))));
        // No choices are passed: these rows give nothing to ask.
        const store::merge_outcome out = store::apply_merge(*s, p, {});
        QVERIFY2(out.r.ok, qPrintable(out.r.error));

        QCOMPARE(memos_in(app + QStringLiteral("pelio.dat")), memos);
        QCOMPARE(trashed_in(app + QStringLiteral("gomi/gomi.dat")), trashed);
        // The copy is settled under a name no copy has, and not found again.
        QVERIFY(!QFileInfo::exists(app + copy));
        // The settled copy keeps its bytes under the tougouzumi- prefix, which
        // find_conflict_copies skips.
        QCOMPARE(bytes(app + QStringLiteral("gomi/tougouzumi-") + QFileInfo(copy).fileName()), trash_of(trash_copy));
        QVERIFY(store::find_conflict_copies(app).empty());
        // The trash lists each added memo with its text.
        open();
        // read_trash must find every added record undamaged, with its text file present.
        const store::trash_list t = store::read_trash(app);
        for (const store::trashed_memo& m : t.memos)
            QVERIFY(!m.damaged);
        for (const QString& r : trashed)
            QVERIFY(QFileInfo::exists(app + QStringLiteral("gomi/m%1.txt").arg(r.section(QLatin1Char('|'), 0, 0).toInt(), 7, 10, QLatin1Char('0'))));
    }

    void a_memo_left_as_it_is_is_offered_again_by_its_files_only()
    {
        const QString a = QStringLiteral("1|A|2026/12/01 08:00:00|2026/12/01 08:00:00");
        // Memos 2 and 3 changed on both sides, and memo 4 exists only in the copy, which gives the
        // three items checked below.
        put(app + QStringLiteral("pelio.dat"),
            index_of({a, "2|Bこちら|2026/12/13 09:00:00|2026/12/13 10:30:00",
                      "3|Cこちら|2026/12/13 09:10:00|2026/12/13 10:30:00"}));
        put(app + sync_copy, index_of({a, "2|Bあちら|2026/12/13 09:00:00|2026/12/13 10:40:00",
                                       "3|Cあちら|2026/12/13 09:10:00|2026/12/13 10:40:00",
                                       "4|D|2026/12/13 10:45:00|2026/12/13 10:45:00"}));
        const QString text_copy = QStringLiteral("memo/m0000003.sync-conflict-20261213-104000-ABCDEF7.txt");
        put_files({"memo/m0000003.txt=こちら", text_copy + "=あちら"});
        open();
        store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QCOMPARE(p.items.size(), size_t(3));
        const store::merge_outcome out =
            store::apply_merge(*s, p, {store::merge_choice::keep_both, store::merge_choice::leave});
        QVERIFY(out.r.ok);
        QCOMPARE(out.left, QStringList{"3"});
        QCOMPARE(out.renumbered, QStringList{"2 → 5"});
        QCOMPARE(memos_in(app + QStringLiteral("pelio.dat")),
                 (QStringList{"1|A", "2|Bこちら", "3|Cこちら", "4|D", "5|Bあちら"}));
        // The index copy is moved to gomi/ even with a memo left, while the left memo's text copy
        // stays in memo/.
        QVERIFY(QFileInfo::exists(app + QStringLiteral("gomi/") + sync_copy));
        QCOMPARE(text_of(text_copy), QStringLiteral("あちら\r\n"));

        // The memos taken are alike on both sides now; memo 3 is still asked about.
        open();
        // With the index copy gone, memo 3 is found again through its text copy alone and offered
        // as changed on both sides.
        p = store::plan_merge(*s, store::find_conflict_copies(app));
        QCOMPARE(p.items.size(), size_t(1));
        QCOMPARE(p.items[0].memo_no, 3);
        QCOMPARE(p.items[0].what, store::memo_change::changed_both);
        QCOMPARE(p.items[0].there.text, QStringLiteral("あちら"));
        QVERIFY(store::apply_merge(*s, p, {store::merge_choice::keep_there}).r.ok);
        // keep_there replaces memo 3's text and removes the text copy from memo/.
        QCOMPARE(text_of(QStringLiteral("memo/m0000003.txt")), QStringLiteral("あちら\r\n"));
        QVERIFY(!QFileInfo::exists(app + text_copy));
    }

    // A merge cut after the index was written, before the copies moved: the
    // next one finds the memo kept under a new number and settles the copies
    // of its files without asking again.
    void a_merge_cut_before_the_copies_moved_settles_them_next_time()
    {
        const QString copy_m2 = QStringLiteral("memo/m0000002.sync-conflict-20261213-104000-ABCDEF7.txt");
        put(app + QStringLiteral("pelio.dat"), index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00",
                                                         "2|Bこちら|2026/12/13 09:00:00|2026/12/13 10:30:00"}));
        put(app + sync_copy, index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00",
                                       "2|Bあちら|2026/12/13 09:00:00|2026/12/13 10:40:00"}));
        put_files({"memo/m0000002.txt=こちら", copy_m2 + "=あちら"});
        open();
        store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QVERIFY(store::apply_merge(*s, p, {store::merge_choice::keep_both}).r.ok);
        // Moving both copies back out of gomi/ reproduces the state of a merge that stopped after
        // writing the index.
        for (const QString& c : {sync_copy, copy_m2})
            QVERIFY(QFile::rename(app + QStringLiteral("gomi/") + QFileInfo(c).fileName(), app + c));

        open();
        p = store::plan_merge(*s, store::find_conflict_copies(app));
        // The copy's B is already memo 3, so nothing is taken or asked, yet apply_merge still
        // settles the copies.
        QVERIFY(p.nothing_to_take());
        QVERIFY(store::apply_merge(*s, p, {}).r.ok);
        QCOMPARE(memos_in(app + QStringLiteral("pelio.dat")), (QStringList{"1|A", "2|Bこちら", "3|Bあちら"}));
        QVERIFY(store::find_conflict_copies(app).empty());
        // The text copy ends up in gomi/ with its content.
        QCOMPARE(text_of(QStringLiteral("gomi/") + QFileInfo(copy_m2).fileName()), QStringLiteral("あちら\r\n"));
    }

    void a_replaced_memo_text_is_kept_in_the_trash_folder()
    {
        put(app + QStringLiteral("pelio.dat"),
            index_of({"2|Bこちら|2026/12/13 09:00:00|2026/12/13 10:30:00"}));
        put(app + sync_copy, index_of({"2|Bあちら|2026/12/13 09:00:00|2026/12/13 10:40:00"}));
        // The memo text's copy uses the Nextcloud-style name, while the index copy uses the
        // Syncthing-style one.
        put_files({"memo/m0000002.txt=こちら", "memo/m0000002 (conflicted copy 2026-12-13 104000).txt=あちら"});
        open();
        const store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QCOMPARE(p.items.size(), size_t(1));
        QCOMPARE(p.items[0].what, store::memo_change::changed_both);
        QCOMPARE(p.items[0].here.text, QStringLiteral("こちら"));
        QCOMPARE(p.items[0].there.text, QStringLiteral("あちら"));
        QVERIFY(store::apply_merge(*s, p, {store::merge_choice::keep_there}).r.ok);
        QStringList kept;
        for (const QString& name : QDir(app + QStringLiteral("gomi")).entryList(QDir::Files))
            kept.append(text_of(QStringLiteral("gomi/") + name));
        kept.sort();
        // The copy of the index, the copy of the memo text, and our text it replaced.
        QCOMPARE(kept.size(), 3);
        QVERIFY(kept.contains(QStringLiteral("こちら\r\n")));
        QVERIFY(kept.contains(QStringLiteral("あちら\r\n")));
    }

    void category_names_added_on_both_sides_are_all_kept()
    {
        put(app + QStringLiteral("pelio.dat"), index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00"}));
        put(app + QStringLiteral("bunrui1.dat"), lines({QStringLiteral("旅行"), QStringLiteral("山")}));
        // Each side added a different first category name.
        put(app + QStringLiteral("bunrui1 (conflicted copy 2026-12-13 101010).dat"),
            lines({QStringLiteral("旅行"), QStringLiteral("海")}));
        // The copy's memo 2 names 川 as its first category, so 川 must also join the list.
        put(app + sync_copy, index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00",
                                       "2|B|2026/12/13 09:00:00|2026/12/13 09:00:00|川"}));
        open();
        const store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        QVERIFY(store::apply_merge(*s, p, {}).r.ok);
        // The merged list keeps the notebook's order, then adds 海 from the copy and 川 from the
        // memo.
        QCOMPARE(cp932::decode(bytes(app + QStringLiteral("bunrui1.dat"))),
                 QStringLiteral("旅行\r\n山\r\n海\r\n川\r\n"));
        // The category list copy is gone from the folder root once merged.
        QCOMPARE(QDir(app).entryList({QStringLiteral("*conflicted*")}), QStringList());
    }

    void a_damaged_copy_is_refused_and_left_in_place_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QByteArray one = index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00"});
        // The last record is cut before its update time.
        QTest::newRow("cut record") << sync_copy << one.left(one.lastIndexOf("2026/12/01"));
        QTest::newRow("empty") << sync_copy << QByteArray();
        QTest::newRow("not a number") << sync_copy << index_of({"x|A|2026/12/01 08:00:00|2026/12/01 08:00:00"});
        QTest::newRow("not a time") << sync_copy << index_of({"1|A|きのう|2026/12/01 08:00:00"});
        // Zero bytes, as a sync that stopped part way can leave.
        QTest::newRow("zero bytes of a cut sync") << sync_copy << QByteArray(200, '\0');
        QTest::newRow("not code page 932") << sync_copy << QByteArray(one).replace("\r\nA\r\n", "\r\n\x81\r\n");
        // The image list copy has a line but no memo of its own to go with it.
        QTest::newRow("image list cut") << "memo/g0000001.sync-conflict-20261213-101010-ABCDEF7.txt"
                                        << lines({QStringLiteral("/a.jpg")});
        QTest::newRow("category list with a control character")
            << "bunrui1-20261213-101010.dat" << QByteArray("\x01\r\n");
        const QByteArray trashed = trash_of({"2|B|2026/12/13 09:00:00|2026/12/13 09:00:00"});
        QTest::newRow("trash record cut") << "gomi/gomi.sync-conflict-20261213-101010-ABCDEF7.dat"
                                          << trashed.left(trashed.lastIndexOf("2026/12/13"));
        // The record's number is replaced by text that is not a number.
        QTest::newRow("trash records unreadable") << "gomi/gomi-20261213-101010.dat"
                                                  << QByteArray(trashed).replace(" 2 ", "/x/");
    }
    void a_damaged_copy_is_refused_and_left_in_place()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QByteArray index = index_of({"1|A|2026/12/01 08:00:00|2026/12/01 08:00:00"});
        put(app + QStringLiteral("pelio.dat"), index);
        QDir().mkpath(QFileInfo(app + name).path());
        put(app + name, content);
        open();
        const store::merge_plan p = store::plan_merge(*s, store::find_conflict_copies(app));
        // Exactly one refusal, naming the file in native separators, and the plan holds nothing
        // else to do.
        QCOMPARE(p.refused.size(), 1);
        QVERIFY2(p.refused.at(0).contains(QDir::toNativeSeparators(app + name)), qPrintable(p.refused.at(0)));
        QVERIFY(p.empty());
        // Applying the empty plan succeeds and leaves both the refused copy and the index byte for
        // byte.
        QVERIFY(store::apply_merge(*s, p, {}).r.ok);
        QCOMPARE(bytes(app + name), content);
        QCOMPARE(bytes(app + QStringLiteral("pelio.dat")), index);
    }
};

// The GUI-less form: these tests use files and store functions only.
QTEST_GUILESS_MAIN(merge_store_test)
#include "merge_store_test.moc"
