// ﾌｧｲﾙ → 画像をメモ帳にまとめる, driven as a user would from the main window:
// the menu entry, a run to its summary, 中止 midway, and the refusal when
// the grid lists no memo.
#include "app/platform.h"
#include "common/controls.h"
#include "common/files.h"
#include "inside/f_matome.h"
#include "pictures/picture_caches.h"
#include "store/table/table_files.h"
#include "store/pictures/picture_paths.h"

#include <QAccessible>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;
using testui::ui;

// Opens the notebook through the main window and drives the consolidation window as a user would.
// A new temporary directory is made for each case, and caches is shared by all the windows opened.
class consolidate_window_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString app;   // the notebook folder, ending in "/"
    QString out;   // the pictures outside it
    pictures::picture_caches caches;

    // memos memos, each with one picture of its own outside the notebook.
    void make_notebook(int memos)
    {
        // The memo and outside folders are made before any file is put into them.
        QDir().mkpath(app + store::memo_folder);
        QDir().mkpath(out);
        QStringList index;
        const QString stamp = QStringLiteral("2026/12/01 10:00:00");
        for (int no = 1; no <= memos; ++no) {
            const QString picture = out + QStringLiteral("写真%1.jpg").arg(no);
            // The contents differ per memo ("picture 1", "picture 2"…), so each picture is copied
            // unless a case overwrites one.
            put(picture, QByteArray("picture ") + QByteArray::number(no));
            put(store::image_list_path(app, vvalue::from_number(no)), lines({picture, QStringLiteral("題")}));
            // The day is no % 28 + 1, zero-padded, so it stays within 01 to 28 in December 2026.
            // For example, memo 1 gets 02 and memo 150 gets 11 (150 % 28 = 10). Every copy
            // therefore lands in pictures/2026/12/.
            index << QStringLiteral("2026/12/%1").arg(no % 28 + 1, 2, 10, QLatin1Char('0')) << QStringLiteral("旅行")
                  << QStringLiteral("その他") << QStringLiteral("メモ%1").arg(no) << QStringLiteral(" %1 ").arg(no)
                  << stamp << stamp;
        }
        put(app + store::index_file, lines(index));
    }

    std::unique_ptr<Main_form> open_notebook() { return testui::open_main(app, caches); }

    // Whether memo no's image list names its copy inside the notebook.
    bool gathered(int no) const
    {
        const QByteArray list = bytes(store::image_list_path(app, vvalue::from_number(no)));
        const QByteArray copy = lines({app + QStringLiteral("pictures/2026/12/写真%1.jpg").arg(no), QStringLiteral("題")});
        const QByteArray original = lines({out + QStringLiteral("写真%1.jpg").arg(no), QStringLiteral("題")});
        // Anything other than the exact old or new list aborts the whole test run, so a
        // half-written list cannot go unnoticed.
        if (list != copy && list != original)
            qFatal("memo %d: the image list is neither the old nor the new one", no);
        return list == copy;
    }

private slots:
    // Installed once, so the window's font can be compared with gothic_font's family.
    void initTestCase() { platform::install_fonts(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QStringLiteral("/notebook/");
        out = dir->path() + QStringLiteral("/写真/");
        // Cleared for each case, and every message is answered with ok, so a message box never
        // waits for input.
        platform::shown_messages().clear();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
    }

    void cleanup()
    {
        // Releases the single instance that each opened main window takes, so the next case can
        // open one.
        platform::release_single_instance();
        store::set_notebook_places({}, {});
    }

    void the_entry_stands_above_quit()
    {
        make_notebook(1);
        auto form = open_notebook();
        auto* entry = form->findChild<QAction*>(QStringLiteral("Menu_matome"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("画像をメモ帳にまとめる(&T)"));
        const QList<QAction*> file = ui(*form).Menu_file->actions();
        // The last two entries of the file menu must be this entry followed directly by quit.
        QCOMPARE(file.mid(file.size() - 2), (QList<QAction*>{entry, ui(*form).Menu_file_quit}));
    }

    void a_run_ends_with_its_summary()
    {
        make_notebook(2);
        // Memo 2's picture now holds memo 1's bytes, so the run copies one picture and reuses it
        // for memo 2.
        put(out + QStringLiteral("写真2.jpg"), "picture 1");   // the same content as memo 1's
        auto form = open_notebook();
        auto w = form->new_consolidation();
        QVERIFY(w);
        w->show();
        QCOMPARE(w->font().family(), gothic_font(9.75).family());
        QCOMPARE(testui::find<QLabel>(w.get(), "Label1")->text(),
                 QStringLiteral("一覧のメモ2件の画像を、元の画像は残したまま、メモ帳のフォルダにコピーします。"));
        auto* start = testui::find<QPushButton>(w.get(), "Command1");
        auto* stop = testui::find<QPushButton>(w.get(), "Command2");
        auto* close = testui::find<QPushButton>(w.get(), "Command3");
        QCOMPARE((QStringList{start->text(), stop->text(), close->text()}), (QStringList{"開始", "中止", "閉じる"}));
        // 中止 stays disabled until a run has started.
        QVERIFY(!stop->isEnabled());
        // Each control, the progress bar and the text box must have a non-empty accessible name.
        for (QWidget* c : std::initializer_list<QWidget*>{start, stop, close, testui::find<QProgressBar>(w.get(), "ProgressBar1"),
                                                          testui::find<QPlainTextEdit>(w.get(), "Text1")})
            QVERIFY2(!QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name).isEmpty(),
                     qPrintable(c->objectName()));

        // By keyboard: 開始 has the focus first.
        QCOMPARE(w->focusWidget(), start);
        QTest::keyClick(start, Qt::Key_Space);
        // The run finishes off the UI thread, so the test waits for it instead of checking at
        // once.
        QTRY_VERIFY(!w->working());
        QCOMPARE(testui::find<QPlainTextEdit>(w.get(), "Text1")->toPlainText(),
                 QStringLiteral("終わりました。メモ2件のうち2件の画像リストを書き換えました。\n"
                                "コピーした画像：1枚\n同じ内容の画像がすでにあったもの：1枚\n"
                                "もとからメモ帳のフォルダにある画像：0枚"));
        // The bar ends at the number of memos examined.
        QCOMPARE(testui::find<QProgressBar>(w.get(), "ProgressBar1")->value(), 2);
        QVERIFY(gathered(1));
        QCOMPARE(bytes(store::image_list_path(app, vvalue::from_number(2))),
                 lines({app + QStringLiteral("pictures/2026/12/写真1.jpg"), QStringLiteral("題")}));
        // Memo 2's own picture is kept, although its list now names memo 1's copy.
        QCOMPARE(bytes(out + QStringLiteral("写真2.jpg")), QByteArray("picture 1"));
        QVERIFY(w->lists_changed());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }

    // 中止 pressed before the run reaches its first memo: the pool's threads
    // are held until then, so the moment does not depend on the machine.
    void stop_leaves_every_list_as_it_was()
    {
        constexpr int memos = 3;
        make_notebook(memos);
        auto form = open_notebook();
        auto w = form->new_consolidation();
        w->show();
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore held;
        // Blocks every thread of the global pool, so the run cannot start before 中止 is pressed.
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([&held] { held.acquire(); });
        QTest::mouseClick(testui::find<QPushButton>(w.get(), "Command1"), Qt::LeftButton);
        // The window is already marked as working while its task waits in the pool.
        QVERIFY(w->working());
        auto* stop = testui::find<QPushButton>(w.get(), "Command2");
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        // 中止 disables itself at once, so it cannot be pressed twice.
        QVERIFY(!stop->isEnabled());
        // Lets the held threads end; the run then starts, sees the stop before its first memo, and
        // returns.
        held.release(threads);
        QTRY_VERIFY(!w->working());
        QCOMPARE(testui::find<QPlainTextEdit>(w.get(), "Text1")->toPlainText(),
                 QStringLiteral("中止しました。調べたメモ0件のうち0件の画像リストを書き換えました。\n"
                                "コピーした画像：0枚\n同じ内容の画像がすでにあったもの：0枚\n"
                                "もとからメモ帳のフォルダにある画像：0枚"));
        for (int no = 1; no <= memos; ++no)
            QVERIFY(!gathered(no));
        // With no memo examined, the window reports that no list changed.
        QVERIFY(!w->lists_changed());
    }

    // Esc while it runs stops it too, and the window closes after the summary.
    void escape_stops_and_closes()
    {
        // Many memos, so the run is still going when Escape arrives.
        constexpr int memos = 150;
        make_notebook(memos);
        auto form = open_notebook();
        auto w = form->new_consolidation();
        w->show();
        QTest::mouseClick(testui::find<QPushButton>(w.get(), "Command1"), Qt::LeftButton);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        // Checked without waiting, so Escape must have ended the run and hidden the window before
        // keyClick returned.
        QVERIFY(!w->working());
        QVERIFY(!w->isVisible());
        // Only the abort in gathered matters here: how many lists are new depends on timing, but
        // each must be either old or new.
        for (int no = 1; no <= memos; ++no)
            gathered(no);
    }

    void an_empty_grid_is_refused()
    {
        make_notebook(1);
        auto form = open_notebook();
        form->clear_grid();
        // With no memo in the grid, no window is made and exactly one message says so.
        QVERIFY(!form->new_consolidation());
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().first().text, QStringLiteral("一覧にメモがありません。"));
    }
};

QTEST_MAIN(consolidate_window_test)
#include "consolidate_window_test.moc"
