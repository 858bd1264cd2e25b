/*
 * Tests the window that compares a notebook with its sync-conflict copies (F_tougou), both on its
 * own and as the main window offers it at start-up and while running. init builds a fresh
 * temporary folder for each test, with two category files and the two-sided notebook from
 * two_notebooks, and cleanup resets the message stub. Controls are looked up by object name
 * through control. Tests that start Main_form answer its modal window from a timer, because that
 * window blocks the call that opens it, and they release the single-instance lock before
 * returning.
 */
#include "app/platform.h"
#include "common/files.h"
#include "main_window/main_form.h"
#include "merge/f_tougou.h"
#include "pictures/picture_caches.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// The index copy: tests set it aside, delete it, or expect it to end up under gomi/.
const QString sync_copy = QStringLiteral("pelio.sync-conflict-20261213-101010-ABCDEF7.dat");

// Builds one memo's seven index lines in file order: title at field 3, the number padded by a
// space on each side at field 4, then created and updated times at fields 5 and 6.
QStringList record(const QString& no, const QString& title, const QString& created, const QString& updated)
{
    return {QStringLiteral("2026/12/01"), QStringLiteral("旅行"), QStringLiteral("その他"), title,
            QLatin1Char(' ') + no + QLatin1Char(' '), created, updated};
}

// Uses qFatal instead of QVERIFY because QVERIFY returns void and cannot be used in a function
// that returns T*.
template <class T> T* control(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Reads the model's default display role, so the check is on the text the grid shows.
QString cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

} // namespace

class merge_window_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Ends with '/', so relative file names are appended to it directly.
    QString app;

    // Memo 1 alike; memo 2 changed on both sides; memo 3 added there.
    void two_notebooks()
    {
        // Record a goes into both index and copy, so memo 1 is identical. Memo 2 keeps its created
        // time but differs in title and updated time (10:30 here, 10:40 there). Memo 3 exists only
        // in the copy, and only this side has an image list for memo 2.
        const QStringList a = record("1", "A", "2026/12/01 08:00:00", "2026/12/01 08:00:00");
        put(app + QStringLiteral("pelio.dat"),
            lines(a + record("2", "京都こちら", "2026/12/13 09:00:00", "2026/12/13 10:30:00")));
        put(app + sync_copy, lines(a + record("2", "京都あちら", "2026/12/13 09:00:00", "2026/12/13 10:40:00") +
                                   record("3", "奈良", "2026/12/13 10:50:00", "2026/12/13 10:50:00")));
        put(app + QStringLiteral("memo/m0000002.txt"), lines({QStringLiteral("こちらの本文")}));
        put(app + QStringLiteral("memo/m0000002.sync-conflict-20261213-104000-ABCDEF7.txt"),
            lines({QStringLiteral("あちらの本文")}));
        put(app + QStringLiteral("memo/g0000002.txt"),
            lines({QStringLiteral("/写真/京都.jpg"), QStringLiteral("金閣")}));
    }

    // "no|title" of each memo of the index, sorted.
    QStringList memos_in_index()
    {
        // Decodes as cp932 and splits on CRLF; r + 6 < size takes only complete seven-line groups.
        // For example, three records give 22 pieces with the empty one after the final CRLF, so r
        // = 0, 7 and 14 are read and 21 stops.
        const QStringList l = cp932::decode(bytes(app + QStringLiteral("pelio.dat"))).split(QStringLiteral("\r\n"));
        QStringList out;
        for (qsizetype r = 0; r + 6 < l.size(); r += 7)
            out.append(l.at(r + 4).trimmed() + QLatin1Char('|') + l.at(r + 3));
        out.sort();
        return out;
    }

    // Opens the notebook into a fresh shared_state and finds the copies at the moment of the call,
    // so the plan reflects any file changed earlier in the test.
    store::merge_plan plan()
    {
        shared_state s;
        store::open_notebook(s, app, {});
        return store::plan_merge(s, store::find_conflict_copies(app));
    }

    // The copies leave the folder before the start and come back while the window runs.
    const QStringList copies = {sync_copy, QStringLiteral("memo/m0000002.sync-conflict-20261213-104000-ABCDEF7.txt")};
    // Holds the copies outside app so that Form_Load finds none. Only file names are kept, so the
    // entries of copies must not share a name.
    std::unique_ptr<QTemporaryDir> aside;
    void set_copies_aside()
    {
        aside = std::make_unique<QTemporaryDir>();
        for (const QString& c : copies)
            if (!QFile::rename(app + c, aside->filePath(QFileInfo(c).fileName())))
                qFatal("cannot set %s aside", qPrintable(c));
    }
    void put_copies_back()
    {
        for (const QString& c : copies)
            QVERIFY(QFile::rename(aside->filePath(QFileInfo(c).fileName()), app + c));
    }

    // Every 50 ms, a merge window that the main window offers is counted and
    // answered: option clicked, then 取り込む; without option, 中止.
    void answer_each_offer(QTimer& poll, int& offers, const char* option)
    {
        // The lambda keeps a reference to offers; each test declares poll after offers, so the
        // timer is destroyed first.
        connect(&poll, &QTimer::timeout, this, [&offers, option] {
            // Ticks with no modal window, or a different one, do nothing.
            auto* w = qobject_cast<F_tougou*>(QApplication::activeModalWidget());
            if (!w)
                return;
            ++offers;
            if (option)
                QTest::mouseClick(control<QRadioButton>(w, option), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>(w, option ? "Command1" : "Command2"), Qt::LeftButton);
        });
        poll.start(50);
    }

private slots:
    void init()
    {
        store::file_guard::forget_all();
        // Every message box is answered ok and recorded, so tests can count them through
        // shown_messages.
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        dir = std::make_unique<QTemporaryDir>();
        app = dir->path() + QLatin1Char('/');
        QDir().mkpath(app + QStringLiteral("memo"));
        put(app + QStringLiteral("bunrui1.dat"), lines({QStringLiteral("旅行")}));
        put(app + QStringLiteral("bunrui2.dat"), lines({QStringLiteral("その他")}));
        two_notebooks();
    }
    void cleanup()
    {
        // Deletes the set-aside folder together with anything left in it.
        aside.reset();
        platform::shown_messages().clear();
        platform::answer_messages_with(nullptr);
    }

    void lists_the_differences_and_shows_a_memo_changed_on_both_sides_side_by_side()
    {
        QString help;
        F_tougou w(nullptr, plan(), [&](const QString& t) { help = t; });
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = control<QTableView>(&w, "Grid1");
        // Two rows: memo 1 is identical and not listed, memo 2 changed on both sides, memo 3 added
        // in the copy.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(cell(grid, 0, 0), QStringLiteral("両方で変更（そのまま）"));
        QCOMPARE(cell(grid, 1, 0), QStringLiteral("あちらで追加"));
        QCOMPARE(cell(grid, 1, 5), QStringLiteral("奈良"));
        QVERIFY(control<QLabel>(&w, "Label1")->text().contains(sync_copy));
        // The memo waiting for a choice is current, its two versions side by side.
        QCOMPARE(grid->currentIndex().row(), 0);
        const QString here = control<QPlainTextEdit>(&w, "Text1")->toPlainText();
        const QString there = control<QPlainTextEdit>(&w, "Text2")->toPlainText();
        for (const char* part : {"タイトル：京都こちら", "こちらの本文", "/写真/京都.jpg（金閣）", "分類１：旅行"})
            QVERIFY2(here.contains(QString(part)), qPrintable(here));
        QVERIFY2(there.contains(QStringLiteral("タイトル：京都あちら")) &&
                     there.contains(QStringLiteral("あちらの本文")),
                 qPrintable(there));
        // Option4 starts checked, matching the そのまま shown in row 0.
        QVERIFY(control<QRadioButton>(&w, "Option4")->isChecked());
        QCOMPARE(control<QRadioButton>(&w, "Option2")->accessibleName(), QStringLiteral("あちらを残す"));

        // Choosing by click and by keyboard, then 取り込む.
        QTest::mouseClick(control<QRadioButton>(&w, "Option2"), Qt::LeftButton);
        // The row's label follows each choice at once, both for the click and for the Space key
        // below.
        QCOMPARE(cell(grid, 0, 0), QStringLiteral("両方で変更（あちらを残す）"));
        control<QRadioButton>(&w, "Option3")->setFocus();
        QTest::keyClick(control<QRadioButton>(&w, "Option3"), Qt::Key_Space);
        QCOMPARE(cell(grid, 0, 0), QStringLiteral("両方で変更（両方残す）"));
        // Hovering sends the option's help text to the callback given to the constructor.
        QTest::mouseMove(control<QRadioButton>(&w, "Option3"));
        QVERIFY(help.contains(QStringLiteral("両方のメモを残します")));
        // A row without a choice turns the choices off.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        // Row 1 is memo 3, which this side lacks, so Text1 shows （ありません） for it.
        QVERIFY(!control<QGroupBox>(&w, "Frame1")->isEnabled());
        QVERIFY(control<QPlainTextEdit>(&w, "Text1")->toPlainText().contains(QStringLiteral("（ありません）")));
        QTest::mouseClick(control<QPushButton>(&w, "Command1"), Qt::LeftButton);
        QVERIFY(w.outcome().accepted);
        // A single entry, for the one row with a choice, holding the last option picked.
        QCOMPARE(w.outcome().choices, std::vector<store::merge_choice>{store::merge_choice::keep_both});
    }

    // Without a copy of the index, the heading names the memo files' copies.
    void the_heading_names_the_copies_data()
    {
        QTest::addColumn<bool>("image_list_copy");
        QTest::addColumn<QString>("heading");
        QTest::newRow("one memo text copy")
            << false << "「m0000002.sync-conflict-20261213-104000-ABCDEF7.txt」にある、このメモ帳との違い";
        QTest::newRow("and an image list copy")
            << true << "「g0000002.sync-conflict-20261213-104000-ABCDEF7.txt」ほか1件にある、このメモ帳との違い";
    }
    void the_heading_names_the_copies()
    {
        QFETCH(bool, image_list_copy);
        QFETCH(QString, heading);
        // With the index copy gone, the heading names the memo text copy. With the extra image
        // list copy it names that file and counts the other one as ほか1件.
        QVERIFY(QFile::remove(app + sync_copy));
        if (image_list_copy)
            put(app + QStringLiteral("memo/g0000002.sync-conflict-20261213-104000-ABCDEF7.txt"),
                lines({QStringLiteral("/写真/奈良.jpg"), QStringLiteral("鹿")}));
        F_tougou w(nullptr, plan(), [](const QString&) {});
        QCOMPARE(control<QLabel>(&w, "Label1")->text(), heading);
    }

    void escape_takes_nothing()
    {
        F_tougou w(nullptr, plan(), {});
        w.show();
        QTest::mouseClick(control<QRadioButton>(&w, "Option1"), Qt::LeftButton);
        // Escape closes the window without accepting, even after Option1 was clicked.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.outcome().accepted);
    }

    // Start-up offers the merge; what the window chose is applied and listed.
    void start_up_offers_the_merge_and_lists_its_result()
    {
        bool offered = false;
        // A zero-delay shot runs inside the event loop of the modal window that Form_Load opens.
        // QVERIFY there only leaves the lambda, so offered is checked again afterwards.
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<F_tougou*>(QApplication::activeModalWidget());
            QVERIFY(w);
            offered = true;
            QTest::mouseClick(control<QRadioButton>(w, "Option3"), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);
        });
        pictures::picture_caches caches;
        Main_form main(app, caches);
        QVERIFY(main.Form_Load());
        QVERIFY(offered);
        auto* grid = control<QTableView>(&main, "Grid1");
        QStringList titles;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            titles.append(grid->model()->index(r, 3).data().toString());
        titles.sort();
        // Option3 keeps both versions of memo 2 and adds memo 3, giving four memos.
        QCOMPARE(titles, (QStringList{"A", "京都あちら", "京都こちら", "奈良"}));
        QVERIFY(main.windowTitle().contains(QStringLiteral("(4件)")));
        QVERIFY(QFileInfo::exists(app + QStringLiteral("gomi/") + sync_copy));
        // The kept second version of memo 2 became memo 4 and carries the copy's text.
        QCOMPARE(cp932::decode(bytes(app + QStringLiteral("memo/m0000004.txt"))), QStringLiteral("あちらの本文\r\n"));
        QCOMPARE(platform::shown_messages().size(), 1);
        // One message reports the count going from 2 to 4.
        QVERIFY(platform::shown_messages().at(0).text.contains(QStringLiteral("2 → 4")));
        // Lets the next test's Main_form start.
        platform::release_single_instance();
    }

    // A sync engine leaves the copies while the program runs: the folder's
    // change brings the same window, and its choice reaches the files and the grid.
    void a_copy_left_while_running_is_offered()
    {
        // With the copies away, start-up offers nothing and the grid shows only memos 1 and 2.
        set_copies_aside();
        pictures::picture_caches caches;
        Main_form main(app, caches);
        QVERIFY(main.Form_Load());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* grid = control<QTableView>(&main, "Grid1");
        QCOMPARE(grid->model()->rowCount(), 2);

        int offers = 0;
        QTimer poll;
        answer_each_offer(poll, offers, "Option2");
        // Putting the copies back is the folder change; the wait allows up to 10 s for the grid to
        // show three rows.
        put_copies_back();
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 3, 10000);
        QCOMPARE(offers, 1);
        // Option2 kept the copy's version of memo 2 under its own number and added memo 3.
        QCOMPARE(memos_in_index(), (QStringList{"1|A", "2|京都あちら", "3|奈良"}));
        QCOMPARE(cp932::decode(bytes(app + QStringLiteral("memo/m0000002.txt"))), QStringLiteral("あちらの本文\r\n"));
        QVERIFY(QFileInfo::exists(app + QStringLiteral("gomi/") + sync_copy));
        QVERIFY(!QFileInfo::exists(app + sync_copy));
        QVERIFY(main.windowTitle().contains(QStringLiteral("(3件)")));
        main.shut_down();
        platform::release_single_instance();
    }

    // 中止 leaves the copies where they are; another change of the folder in
    // the same run does not bring them back.
    void a_copy_left_by_the_user_is_not_offered_again_in_the_run()
    {
        set_copies_aside();
        pictures::picture_caches caches;
        Main_form main(app, caches);
        QVERIFY(main.Form_Load());
        main.show();
        int offers = 0;
        QTimer poll;
        answer_each_offer(poll, offers, nullptr);
        put_copies_back();
        // Here the window is answered with 中止.
        QTRY_COMPARE_WITH_TIMEOUT(offers, 1, 10000);
        // A second, unrelated change in the memo folder; the three-second wait gives it time to be
        // noticed before the count is checked.
        put(app + QStringLiteral("memo/other.txt"), "x");
        QTest::qWait(3000);
        QCOMPARE(offers, 1);
        QVERIFY(QFileInfo::exists(app + sync_copy));
        // The index is left as it was before the copies returned.
        QCOMPARE(memos_in_index(), (QStringList{"1|A", "2|京都こちら"}));
        main.shut_down();
        platform::release_single_instance();
    }
};

// QTEST_MAIN supplies the QApplication. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(merge_window_test)
#include "merge_window_test.moc"
