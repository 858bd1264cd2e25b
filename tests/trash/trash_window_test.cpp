// The trash window driven as a user drives it: the list, putting memos back,
// emptying after the question, the keyboard, and a changed index met on the way.
#include "app/platform.h"
#include "categories/category_editor.h"
#include "editor/f_kinyu.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "search/f_sakujo.h"
#include "common/files.h"
#include "common/tables.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"
#include "store/trash/trash.h"
#include "trash/f_gomi.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// One memo of the fixture: its number, its date, its first category, its title and how many
// picture paths its image list holds.
struct seed_memo {
    int no;
    QString date;
    QString bunrui1;
    QString title;
    int pictures;
};

// Highest number first, which is the order written to the index file; make_notebook then trashes
// memos 3, 2 and 1, so only memo 4 (京都) stays in the index.
const QList<seed_memo> seed = {
    {4, "2001/04/01", "旅行", "京都", 2},
    {3, "2001/03/01", "園芸", "梅", 0},
    {2, "2001/02/01", "街角", "看板", 1},
    {1, "2001/01/01", "旅行", "奈良", 3},
};

// Builds the seven index lines of a memo: date, first category, the fixed second category その他,
// title, the number padded with spaces (memo 2 gives " 2 "), and two timestamps that are both the
// date at 10:00:00.
QStringList record(const seed_memo& m)
{
    return {m.date, m.bunrui1, "その他", m.title, QStringLiteral(" %1 ").arg(m.no), m.date + " 10:00:00",
            m.date + " 10:00:00"};
}

// Reads column c of every model row as text, top to bottom, so a comparison checks the displayed
// order as well as the values.
QStringList column(const QTableView* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// memo_table is read from index 1 to memo_total, so slot 0 is never looked at and the order is the
// table's own.
QStringList titles(const shared_state& s)
{
    QStringList t;
    for (int i = 1; i <= s.memo_total; ++i)
        t << s.memo_table[size_t(i)].title;
    return t;
}

} // namespace

// Each test row gets a fresh temporary directory and notebook from init; the installed message
// hook answers every message with next_answer, and the tests read platform::shown_messages() for
// what was shown.
class trash_window_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Ends in a slash, so file names are appended to it directly.
    QString app;
    pictures::picture_caches caches;   // the run's, outliving its windows
    // Replaced by make_notebook in every test; the lambdas handed to the window call tables() when
    // they run, so they always reach the current object.
    std::unique_ptr<shared_state> state = testtables::fresh();
    shared_state& tables() { return *state; }
    // Read by the hook at each message; init resets it to yes, and tests that need another reply
    // set it before the click.
    platform::answer next_answer = platform::answer::yes;

    // A notebook whose memos 3, 2 and 1 were deleted in that order, a minute apart.
    void make_notebook()
    {
        // The memo directory must exist before the text files are put into it.
        QDir().mkpath(app + "memo");
        QStringList index;
        for (const seed_memo& m : seed) {
            index << record(m);
            // The memo text is the title plus CRLF, encoded as code page 932.
            put(store::memo_text_path(app, vvalue::from_number(m.no)), cp932::encode(m.title + "\r\n").bytes);
            QStringList list;
            // Each picture adds two lines, a path and an empty line, so memo 1 with three pictures
            // has a six-line image list; a memo with no pictures gets no image list file.
            for (int p = 1; p <= m.pictures; ++p)
                list << QStringLiteral("/写真/%1-%2.jpg").arg(m.no).arg(p) << QString();
            if (!list.isEmpty())
                put(store::image_list_path(app, vvalue::from_number(m.no)), lines(list));
        }
        put(app + store::index_file, lines(index));
        // A new table object, so tables from an earlier test cannot carry over into this one.
        state = testtables::fresh();
        shared_state& s = tables();
        s.app_dir = app;
        s.last_memo_no = vvalue::from_number(0);
        // QVERIFY returns from make_notebook on failure, and init then stops too.
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 0));
        // The clock starts at 07:08:00 and moves 60 seconds per deletion: memo 3 at 07:08, memo 2
        // at 07:09, memo 1 at 07:10. The newest-first listing is therefore 1, 2, 3. k is looked up
        // again each time because every move shrinks the table.
        for (int no : {3, 2, 1}) {
            const int k = store::find_memo(s, QStringLiteral(" %1 ").arg(no));
            QVERIFY(store::move_to_trash(s, {k}, [&] { return when; }).ok);
            when = when.addSecs(60);
        }
        // The result is thrown away, so notices left by the fixture's own writes are not met by
        // the tests.
        store::take_file_notices();
    }

    // The trash window over the fixture's tables, given its operations as
    // the main window gives them.
    std::unique_ptr<F_gomi> trash_window()
    {
        auto restore = [this](const std::vector<store::trashed_memo>& chosen) {
            return store::restore_from_trash(tables(), chosen);
        };
        // The counter is raised from the trash only after a successful reload, so the numbers of
        // trashed memos still count against the reloaded index.
        auto reload = [this](const store::file_notice& n) {
            store::reload_outcome r = store::reload_index_from_disk(tables(), n);
            if (r.r.ok)
                store::raise_counter_from_trash(tables());
            return r;
        };
        // The window has no parent; the unique_ptr owns it and deletes it when the test returns.
        return std::make_unique<F_gomi>(nullptr, tables().app_dir, restore, reload);
    }

    // Looks a control up by its object name and ends the whole run with qFatal instead of
    // returning null, so callers can dereference the result without a check.
    template <typename T>
    static T* control(F_gomi& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

    static void click_row(QTableView* grid, int row, Qt::KeyboardModifiers mods = {})
    {
        // Clicks the centre of the title cell (column 4) of the row; with Qt::ControlModifier the
        // tests rely on the click adding to the selection rather than replacing it.
        const QRect r = grid->visualRect(grid->model()->index(row, 4));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
    }

private slots:
    void initTestCase()
    {
        // Installed once per run; the lambda captures this and reads next_answer at each message,
        // not at install time.
        platform::install_fonts();
        platform::answer_messages_with([this](const platform::shown_message&) { return next_answer; });
    }

    void init()
    {
        // Replacing the pointer deletes the previous test's directory and everything in it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QLatin1Char('/');
        // Message counts in each test start from zero.
        platform::shown_messages().clear();
        next_answer = platform::answer::yes;
        make_notebook();
    }

    void the_trash_lists_deleted_memos_newest_deletion_first()
    {
        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("ごみ箱"));
        QCOMPARE(control<QLabel>(w, "Label1")->text(), QStringLiteral("ごみ箱のメモ（3件）"));
        auto* grid = control<QTableView>(w, "Grid1");
        QStringList headers;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"削除日時", "年/月/日", "分類１", "分類２", "タイトル", "画像数"}));
        // Newest deletion first: memo 1 at 07:10, memo 2 at 07:09, memo 3 at 07:08.
        QCOMPARE(column(grid, 0), (QStringList{"2024/05/06 07:10:00", "2024/05/06 07:09:00", "2024/05/06 07:08:00"}));
        QCOMPARE(column(grid, 1), (QStringList{"2001/01/01", "2001/02/01", "2001/03/01"}));
        QCOMPARE(column(grid, 2), (QStringList{"旅行", "街角", "園芸"}));
        QCOMPARE(column(grid, 3), (QStringList{"その他", "その他", "その他"}));
        QCOMPARE(column(grid, 4), (QStringList{"奈良", "看板", "梅"}));
        // The picture counts of memos 1, 2 and 3 from the seed.
        QCOMPARE(column(grid, 5), (QStringList{"3", "1", "0"}));
        QCOMPARE(grid->font().family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(control<QPushButton>(w, "Command1")->text(), QStringLiteral("元に戻す"));
        QCOMPARE(control<QPushButton>(w, "Command2")->text(), QStringLiteral("ごみ箱を空にする"));
        QCOMPARE(control<QPushButton>(w, "Command3")->text(), QStringLiteral("閉じる"));
        // Every control speaks to a screen reader under its design name.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            // The grid's own parts speak through the grid.
            if ((!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QTableView*>(c)) || grid->isAncestorOf(c))
                continue;
            // Only buttons and table views outside the grid get this far; each needs an object
            // name and a non-empty accessible name.
            QVERIFY(!c->objectName().isEmpty());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(c->objectName()));
        }
    }

    void chosen_memos_go_back_into_the_notebook()
    {
        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        auto* grid = control<QTableView>(w, "Grid1");
        // Restoring with nothing chosen shows one message and changes nothing: memo_total is still
        // 1.
        QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("元に戻すメモを選んで下さい。"));
        QCOMPARE(tables().memo_total, 1);

        // Row 0 is 奈良 (memo 1) and row 2 is 梅 (memo 3); the Ctrl-click keeps both selected.
        click_row(grid, 0);
        click_row(grid, 2, Qt::ControlModifier);
        QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);
        // Still one message: a restore that succeeds shows nothing more.
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(int(w.outcome().restored.size()), 2);
        QVERIFY(w.outcome().changed());
        // The table order follows the memo numbers from high to low, 4, 3, 1, as in the seed.
        QCOMPARE(titles(tables()), (QStringList{"京都", "梅", "奈良"}));
        // The index on disk equals the lines built from the tables, so the restore wrote the index
        // as well.
        QCOMPARE(store::read_line_file(app + store::index_file).lines, store::index_lines(tables()));
        QCOMPARE(store::read_memo_text(store::memo_text_path(app, vvalue::from_number(1))).text, QStringLiteral("奈良"));
        // Six lines: three pictures, two lines each.
        QCOMPARE(store::read_line_file(store::image_list_path(app, vvalue::from_number(1))).lines.size(), 6);
        QCOMPARE(column(grid, 4), QStringList{"看板"});
        QCOMPARE(control<QLabel>(w, "Label1")->text(), QStringLiteral("ごみ箱のメモ（1件）"));
    }

    // A record the program never writes is listed as damaged and stays in
    // the trash: neither the window nor the store puts it into the index.
    void a_damaged_record_is_listed_but_never_restored_data()
    {
        QTest::addColumn<QByteArray>("record");
        // The three timestamp lines of a trash record; with the date, three text lines and the
        // number, a record has eight lines, one more than record() writes.
        const QByteArray stamps = "2024/05/06 07:20:00\r\n2024/05/06 07:20:00\r\n2024/05/06 07:30:00\r\n";
        auto with_number = [&](const QByteArray& no) {
            return QByteArray("2001/05/01\r\n") + lines({"旅行", "その他", "偽物"}) + no + "\r\n" + stamps;
        };
        QByteArray noise;
        // A fixed seed, so the noise bytes are the same on every run.
        QRandomGenerator random(28);
        for (int line = 0; line < 8; ++line) {
            for (int i = 0; i < 12; ++i) {
                char c = char(random.bounded(256));
                // CR and LF bytes are replaced, so each noise line stays 12 bytes long and the
                // record has exactly eight lines.
                noise += c == '\r' || c == '\n' ? '\xff' : c;
            }
            noise += "\r\n";
        }
        // Only the date and two text lines, with nothing after them.
        QTest::newRow("cut to three lines") << QByteArray("2001/05/01\r\n") + lines({"旅行", "その他"});
        QTest::newRow("random bytes") << noise;
        QTest::newRow("a path as the number") << with_number(" /some/file ");
        QTest::newRow("zero as the number") << with_number(" 0 ");
        // The first category line holds bytes that do not decode as code page 932.
        QTest::newRow("bytes that are not code page 932")
            << QByteArray("2001/05/01\r\n\x82\xff\xfd\r\n") + lines({"その他", "偽物", " 9 "}) + stamps;
        QTest::newRow("a tab in the title") << QByteArray("2001/05/01\r\n") + lines({"旅行", "その他", "偽\t物", " 9 "}) + stamps;
    }
    void a_damaged_record_is_listed_but_never_restored()
    {
        QFETCH(QByteArray, record);
        const QString trash_file = store::trash_path(app, "gomi.dat");
        // The damaged record is appended after the three trashed memos already in the file.
        put(trash_file, bytes(trash_file) + record);
        // Snapshots of both files, to show that a refused restore writes nothing.
        const QByteArray index = bytes(app + store::index_file);
        const QByteArray trash = bytes(trash_file);

        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        auto* grid = control<QTableView>(w, "Grid1");
        // Four rows: the damaged record comes first and shows only the damaged-record title; its
        // date, category and picture columns are empty.
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("（壊れた記録）"));
        for (int c : {1, 2, 3, 5})
            QCOMPARE(grid->model()->index(0, c).data().toString(), QString());
        QCOMPARE(column(grid, 4).mid(1), (QStringList{"奈良", "看板", "梅"}));

        click_row(grid, 0);
        QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);
        // Choosing only the damaged row gives one message and leaves both files byte for byte as
        // they were.
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("壊れた記録は元に戻せません。"));
        QCOMPARE(bytes(app + store::index_file), index);
        QCOMPARE(bytes(trash_file), trash);

        // With 奈良 added, the second message counts one refused memo, and 奈良 is restored anyway.
        click_row(grid, 1, Qt::ControlModifier);   // 奈良 beside it
        QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 2);
        QCOMPARE(platform::shown_messages().at(1).text,
                 QStringLiteral("選んだメモのうち1件は、記録が壊れているため元に戻せません。"));
        QCOMPARE(titles(tables()), (QStringList{"京都", "奈良"}));
        QCOMPARE(column(grid, 4), (QStringList{"（壊れた記録）", "看板", "梅"}));

        // The store refuses it too, whoever asks.
        const store::restore_result r = store::restore_from_trash(tables(), store::read_trash(app).memos);
        QVERIFY2(r.r.ok, qPrintable(r.r.error));
        QCOMPARE(int(r.restored.size()), 2);
        // Numbers 4, 3, 2, 1 in table order.
        QCOMPARE(titles(tables()), (QStringList{"京都", "梅", "看板", "奈良"}));
        QCOMPARE(store::read_line_file(app + store::index_file).lines, store::index_lines(tables()));
        const std::vector<store::trashed_memo> left = store::read_trash(app).memos;
        QCOMPARE(int(left.size()), 1);
        QVERIFY(left[0].damaged);
        // The rewritten trash file starts with the damaged record's first line.
        QVERIFY(bytes(trash_file).startsWith(record.left(record.indexOf('\n') + 1)));
    }

    void emptying_asks_first_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void emptying_asks_first()
    {
        QFETCH(bool, yes);
        // Taken before the window opens, to compare against when the answer is no.
        const QByteArray trash = bytes(store::trash_path(app, "gomi.dat"));
        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        // Set after show and before the click, so only the emptying question gets this answer.
        next_answer = yes ? platform::answer::yes : platform::answer::no;
        QTest::mouseClick(control<QPushButton>(w, "Command2"), Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 1);
        const platform::shown_message& q = platform::shown_messages().at(0);
        QVERIFY(q.question);
        // The question defaults to no, so pressing Enter by mistake empties nothing.
        QVERIFY(!q.default_yes);
        QCOMPARE(q.title, store::program_title);
        QCOMPARE(q.text, QStringLiteral("ごみ箱の3件のメモを完全に削除します。\n完全に削除したメモは復活できません。\n\n"
                                        "ごみ箱を空にして良いですか?"));
        auto* grid = control<QTableView>(w, "Grid1");
        QCOMPARE(grid->model()->rowCount(), yes ? 0 : 3);
        QCOMPARE(w.outcome().emptied, yes);
        // After emptying, the empty button is disabled; after a no, it stays enabled.
        QCOMPARE(control<QPushButton>(w, "Command2")->isEnabled(), !yes);
        QCOMPARE(bytes(store::trash_path(app, "gomi.dat")), yes ? QByteArray() : trash);
        // With no, the trash directory holds gomi.dat, three memo texts and two image lists (memo
        // 3 has none): six files. After emptying, only gomi.dat remains.
        QCOMPARE(QDir(store::trash_path(app)).entryList(QDir::Files).size(), yes ? 1 : 6);
        // Emptying never touches the notebook; memo 4 is still its only memo.
        QCOMPARE(tables().memo_total, 1);
    }

    void the_window_is_used_with_the_keyboard()
    {
        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        // Focus checks mean nothing until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = control<QTableView>(w, "Grid1");
        // The grid holds the focus when the window opens.
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Down);   // the second row: 看板
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(w, "Command1"));
        // Space presses the focused restore button, which restores 看板.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(titles(tables()), (QStringList{"京都", "看板"}));
        // The tab order runs Command1, Command2, Command3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(w, "Command2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(w, "Command3"));
        // Escape closes the dialog as rejected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // The outcome still records the restore made before the window was closed.
        QCOMPARE(int(w.outcome().restored.size()), 1);
    }

    // A crash can keep the counter from reaching the settings file; the
    // trash's numbers have been given all the same.
    void start_up_counts_the_trash_numbers_as_given()
    {
        // Table index 1 is memo 4; after the move the notebook is empty and every number sits in
        // the trash.
        QVERIFY(store::move_to_trash(tables(), {1}).ok);   // memo 4, the highest number
        // None of these settings values is 4, the highest number in the trash.
        put(app + store::settings_file, lines({" 2 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", " 2295 "}));
        // The guard keeps no file state from the fixture before a new main window loads.
        store::file_guard::forget_all();
        Main_form main(app, caches);
        QVERIFY(main.Form_Load());
        QCOMPARE(main.notebook().tables().memo_total, 0);
        // With an empty index, the counter of 4 can only come from the trash.
        QCOMPARE(main.notebook().tables().last_memo_no.numeric(), 4.0);
        // Released so that the next test can create a main window.
        platform::release_single_instance();
    }

    // Another program changed the index while the trash window was open: the
    // restore keeps both versions and asks whether to take the other one.
    void a_changed_index_met_by_a_restore_is_offered_for_reloading_data()
    {
        QTest::addColumn<bool>("take_theirs");
        QTest::newRow("keep ours") << false;
        QTest::newRow("take theirs") << true;
    }
    void a_changed_index_met_by_a_restore_is_offered_for_reloading()
    {
        QFETCH(bool, take_theirs);
        const std::unique_ptr<F_gomi> window = trash_window();
        F_gomi& w = *window;
        w.show();
        // Written after the window opens, as another program would write it: one memo, number 9.
        const QByteArray theirs = lines(record({9, "2009/09/09", "他", "他のPCのメモ", 0}));
        put(app + store::index_file, theirs);
        next_answer = take_theirs ? platform::answer::yes : platform::answer::no;
        // Row 0 is 奈良, memo 1.
        click_row(control<QTableView>(w, "Grid1"), 0);
        QTest::mouseClick(control<QPushButton>(w, "Command1"), Qt::LeftButton);

        const QList<platform::shown_message>& shown = platform::shown_messages();
        // Taking their version is confirmed by a second message; keeping ours shows only the
        // question.
        QCOMPARE(shown.size(), take_theirs ? 2 : 1);
        QVERIFY(shown.at(0).question);
        QVERIFY(!shown.at(0).default_yes);
        // The question names the index file in the platform's own path form.
        QVERIFY(shown.at(0).text.contains(QDir::toNativeSeparators(app + store::index_file)));
        QVERIFY(shown.at(0).text.contains("他のプログラムが変更した内容でメモの一覧を読み込み直しますか？"));
        QCOMPARE(w.outcome().reloaded, take_theirs);
        // Keeping ours gives memo 4 plus the restored memo 1.
        QCOMPARE(titles(tables()), take_theirs ? QStringList({"他のPCのメモ"}) : QStringList({"京都", "奈良"}));
        // Both versions are on disk whichever was chosen.
        const QStringList copies = QDir(app).entryList({"pelio-*.dat"}, QDir::Files);
        // One pelio copy when ours is kept, two when theirs is taken.
        QCOMPARE(copies.size(), take_theirs ? 2 : 1);
        QList<QByteArray> kept{bytes(app + store::index_file)};
        for (const QString& c : copies)
            kept << bytes(app + c);
        QVERIFY(kept.contains(theirs));
        // Our version: the records of memo 4 (京都) and memo 1 (奈良).
        QVERIFY(kept.contains(lines(record(seed[0]) + record(seed[3]))));
    }

    // Another program changed the index while a window of the main window
    // was open: what that window wrote is followed by a message naming both
    // files, with the offer to take the other version; at shut-down, by the
    // message alone. Either way both versions stay on disk.
    void each_write_of_the_main_window_names_another_programs_index_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("deletion") << "F_sakujo";
        QTest::newRow("category editor, メモ削除") << "F_basyo";
        QTest::newRow("editor, 登録") << "F_kinyu";
        QTest::newRow("the ごみ箱 window") << "F_gomi";
        // An empty name stands for shut-down, where no window writes first.
        QTest::newRow("shut-down") << "";
    }
    void each_write_of_the_main_window_names_another_programs_index()
    {
        QFETCH(QString, window);
        store::file_guard::forget_all();
        Main_form main(app, caches);
        QVERIFY(main.Form_Load());
        main.show();
        auto* grid = main.form_surface()->findChild<QTableView*>(QStringLiteral("Grid1"));
        // The first row is made current, so windows that act on the current memo have one.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        const QByteArray theirs = lines(record({9, "2009/09/09", "他", "他のPCのメモ", 0}));
        put(app + store::index_file, theirs);
        // The deletion removes the only memo, so its index is empty; the other cases expect memo
        // 4's record.
        const QByteArray ours = lines(window == "F_sakujo" ? QStringList() : record(seed[0]));

        if (window == "F_sakujo") {
            auto d = main.new_deletion();
            d->show();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        } else if (window == "F_basyo") {
            auto e = main.new_category_editor(1);
            e->show();
            auto* names = e->findChild<QListWidget*>(QStringLiteral("List1"));
            // The last name in the list is chosen before Command5 is pressed.
            names->setCurrentRow(names->count() - 1);
            QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("Command5")), Qt::LeftButton);
            // The category editor's own question is dropped, so the counts below see only the
            // index messages.
            platform::shown_messages().removeFirst();   // its own question
        } else if (window == "F_kinyu") {
            auto e = main.new_editor(edit_mode::teisei);
            e->show();
            // Messages from opening the editor are cleared before the save.
            platform::shown_messages().clear();   // its pictures are nowhere
            QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("Command1"), Qt::FindDirectChildrenOnly),
                              Qt::LeftButton);
        } else if (window == "F_gomi") {
            auto g = main.new_trash();
            g->show();
            // Newest-first order is memo 1, 2, 3, so row 2 is 梅; restoring it leaves our index as
            // memo 4 and memo 3.
            click_row(control<QTableView>(*g, "Grid1"), 2);   // 梅, newer than 京都
            QTest::mouseClick(control<QPushButton>(*g, "Command1"), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>(*g, "Command3"), Qt::LeftButton);
        } else {
            main.shut_down();
        }

        const QList<platform::shown_message>& shown = platform::shown_messages();
        // Taking the other version is confirmed by a second message.
        QCOMPARE(shown.size(), window.isEmpty() ? 1 : 2);
        const QString native_index = QDir::toNativeSeparators(app + store::index_file);
        QVERIFY2(shown.at(0).text.contains(native_index), qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(0).question, !window.isEmpty());
        const QStringList copies = QDir(app).entryList({"pelio-*.dat"}, QDir::Files);
        // One copy at shut-down, two after a window wrote.
        QCOMPARE(copies.size(), window.isEmpty() ? 1 : 2);
        // At least one copy's path appears in the first message.
        QVERIFY(std::any_of(copies.begin(), copies.end(), [&](const QString& c) {
            return shown.at(0).text.contains(QDir::toNativeSeparators(app + c));
        }));
        QList<QByteArray> kept{bytes(app + store::index_file)};
        for (const QString& c : copies)
            kept << bytes(app + c);
        QVERIFY(kept.contains(theirs));
        if (window == "F_gomi")
            QVERIFY(kept.contains(lines(record(seed[0]) + record(seed[1]))));
        else if (window != "F_kinyu")   // the editor's save stamps the memo anew
            QVERIFY(kept.contains(ours));
        if (window.isEmpty())
            return;
        // Taken: the main window lists the other program's memos.
        QCOMPARE(bytes(app + store::index_file), theirs);
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(titles(main.notebook().tables()), QStringList{"他のPCのメモ"});
        // The window title ends with the new memo count.
        QVERIFY(main.windowTitle().endsWith(QStringLiteral(" (1件)")));
        platform::release_single_instance();
    }
};

// Runs initTestCase once, then init before every test and every data row.
QTEST_MAIN(trash_window_test)
#include "trash_window_test.moc"
