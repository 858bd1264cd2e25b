/*
 * Starts the main form on a fresh temporary folder for each test and checks what it writes and
 * refuses at startup, what it restores and what it writes when it closes. Every test calls
 * start(), which builds a Main_form on the shared picture caches and runs Form_Load, then reads
 * the files back with the testfiles helpers. Message boxes are answered automatically and recorded
 * in platform::shown_messages(), so a test can count and read them. Each test must end with the
 * single-instance hold released, which cleanup() does, or the next start is refused as a second
 * copy.
 */
#include "app/platform.h"
#include "app/twips.h"
#include "common/controls.h"
#include "common/files.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

// Tests share the folder path, the form's picture caches and the recorded messages; init() renews
// the folder and the messages before each slot.
class startup_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The folder path with a trailing slash, so that a file name such as "pelio.dat" can be
    // appended directly.
    QString app;
    pictures::picture_caches caches;   // the run's, outliving its windows

    // Clears file_guard before each new form, as the over-capacity test also does by hand. Returns
    // null when Form_Load refuses to start, so that tests can QVERIFY the result.
    std::unique_ptr<Main_form> start()
    {
        store::file_guard::forget_all();
        auto form = std::make_unique<Main_form>(app, caches);
        if (!form->Form_Load())
            return nullptr;
        return form;
    }

    QStringList grid_column(Main_form& f, int column)
    {
        QStringList cells;
        // Grid rows are counted from 1, so the loop runs from 1 through rows() inclusive.
        for (int r = 1; r <= ui(f).grid->rows(); ++r)
            cells << ui(f).grid->cell(r, column);
        return cells;
    }

    QStringList read(const QString& name) { return store::read_line_file(app + name).lines; }

    // Builds the seven index lines of one memo: date, the two category names, title, the number
    // padded with one space on each side, then two timestamps at 10:00:00 on the same date.
    QStringList memo_record(const QString& date, int no)
    {
        return {date, "旅行", "その他", QStringLiteral("メモ%1").arg(no), QStringLiteral(" %1 ").arg(no),
                date + " 10:00:00", date + " 10:00:00"};
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run. Every message box is answered OK and recorded, so no test
        // stops waiting for a click.
        platform::install_fonts();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
    }

    void init()
    {
        // Each test gets a new empty folder, so no file is left over from an earlier slot.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QLatin1Char('/');
        // Message counts in the tests are taken from here, so the record starts empty.
        platform::shown_messages().clear();
    }

    // Without this the next test's start() would find the single-instance hold still taken and be
    // refused, as a_second_instance_is_refused_before_touching_any_file shows.
    void cleanup() { platform::release_single_instance(); }

    void first_start_in_an_empty_folder_creates_every_file()
    {
        auto f = start();
        QVERIFY(f);
        QVERIFY(QFileInfo(app + "memo").isDir());
        // The title shows the memo count; the welcome memo makes it 1.
        QCOMPARE(f->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (1件)"));
        QCOMPARE(f->notebook().tables().memo_total, 1);
        QCOMPARE(f->notebook().tables().last_memo_no.numeric(), 1.0);
        QCOMPARE(bytes(app + "bunrui1.dat"), lines(store::default_bunrui1()));
        QCOMPARE(bytes(app + "bunrui2.dat"), lines(store::default_bunrui2()));
        QCOMPARE(ui(f).Combo1->count(), 9);
        QCOMPARE(ui(f).Combo2->itemText(6), QStringLiteral("その他"));
        QVERIFY(ui(f).Combo1->currentText().isEmpty());

        const QStringList index = read("pelio.dat");
        QCOMPARE(index.size(), 7);
        QCOMPARE(index.at(0), QDate::currentDate().toString("yyyy/MM/dd"));
        QCOMPARE(index.mid(1, 4), (QStringList{"雑メモ", "その他", "【ペリオ】ご利用のお礼", " 1 "}));
        QVERIFY(QDateTime::fromString(index.at(5), "yyyy/MM/dd HH:mm:ss").isValid());
        const QByteArray welcome = bytes(app + "memo/m0000001.txt");
        QVERIFY(welcome.startsWith(lines({"この度は、【ペリオ】をご利用下さいまして", "まことにありがとうございます。"})));
        // The welcome text has nine CRLF-ended lines, one of which names the data folder encoded
        // in cp932.
        QCOMPARE(welcome.count("\r\n"), 9);
        QVERIFY(welcome.contains(cp932::encode("データの保存先：" + QDir::cleanPath(app)).bytes + "\r\n"));
        // Only the text file m0000001.txt is written; the welcome memo gets no g file.
        QVERIFY(!QFileInfo::exists(app + "memo/g0000001.txt"));

        // The settings written at first start: counter 0 and the centred design size.
        const QStringList ini = read("pelio.ini");
        QCOMPARE(ini.size(), 7);
        QCOMPARE(ini.at(0), QStringLiteral(" 0 "));
        QCOMPARE(ini.at(1), QStringLiteral(" 0 "));
        // Settings order, going by the round trip below: counter, window state, top, left, height,
        // width, grid height.
        QCOMPARE(ini.mid(4), (QStringList{" 6975 ", " 9450 ", " 2295 "}));

        // The grid: headers, the row texts and the hidden memo-number column.
        QCOMPARE(ui(f).grid->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("年/月/日"));
        QCOMPARE(ui(f).grid->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("タイトル"));
        QCOMPARE(ui(f).grid->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(grid_column(*f, 3), QStringList{"【ペリオ】ご利用のお礼"});
        QCOMPARE(grid_column(*f, 4), QStringList{" 1 "});
        // Column 4 holds the memo number at zero width, so it is present in the model but not
        // seen.
        QCOMPARE(ui(f).Grid1->columnWidth(4), 0);
        QCOMPARE(f->shown_rows(), 1);

        // Exit writes the counter; the other files hold what memory holds.
        const QByteArray index_bytes = bytes(app + "pelio.dat");
        f->close();
        QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 1 "));
        QCOMPARE(bytes(app + "pelio.dat"), index_bytes);
        QCOMPARE(bytes(app + "bunrui1.dat"), lines(store::default_bunrui1()));
        QVERIFY(platform::shown_messages().isEmpty());
    }

    void a_zero_byte_index_is_an_empty_notebook()
    {
        // An index file that exists but is empty gives 0 memos and no welcome memo. Only a missing
        // index makes one.
        put(app + "pelio.dat", {});
        auto f = start();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (0件)"));
        QCOMPARE(ui(f).grid->rows(), 0);
        QVERIFY(!QFileInfo::exists(app + "memo/m0000001.txt"));
        f->close();
        QCOMPARE(bytes(app + "pelio.dat"), QByteArray());
    }

    void a_counter_behind_the_index_is_repaired()
    {
        // Memo 40 comes before memo 3, and the settings file is missing, so the counter must come
        // from the highest number in the index.
        QStringList index = memo_record("2001/01/01", 40) + memo_record("2000/01/01", 3);
        put(app + "pelio.dat", lines(index));
        auto f = start();
        QVERIFY(f);
        QCOMPARE(f->notebook().tables().last_memo_no.numeric(), 40.0);
        // The repaired counter lives in memory only until close writes " 40 ".
        QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 0 "));
        // The grid keeps the order of the index file rather than sorting by date.
        QCOMPARE(grid_column(*f, 0), (QStringList{"2001/01/01", "2000/01/01"}));
        f->close();
        QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 40 "));
        QCOMPARE(bytes(app + "pelio.dat"), lines(index));
    }

    void the_welcome_memo_takes_the_next_number_after_the_settings_counter()
    {
        // A counter of 7 with no index: the welcome memo is numbered 8 and its text is
        // m0000008.txt.
        put(app + "pelio.ini", lines({" 7 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", " 2295 "}));
        auto f = start();
        QVERIFY(f);
        QCOMPARE(read("pelio.dat").at(4), QStringLiteral(" 8 "));
        QVERIFY(QFileInfo::exists(app + "memo/m0000008.txt"));
        f->close();
        QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 8 "));
    }

    void the_window_reopens_as_it_was_closed()
    {
        {
            auto f = start();
            QVERIFY(f);
            f->set_outer_size(11010, 8010);   // whole pixels at 96 dpi
            f->set_grid_height(3000);
            f->move(twips::to_px(600), twips::to_px(450));
            f->close();
        }
        const QStringList saved = read("pelio.ini");
        // Saved as " 450 " (top) then " 600 " (left), followed by height 8010, width 11010 and
        // grid 3000.
        QCOMPARE(saved.mid(1), (QStringList{" 0 ", " 450 ", " 600 ", " 8010 ", " 11010 ", " 3000 "}));
        auto f = start();
        QVERIFY(f);
        QCOMPARE(f->outer_width(), 11010.0);
        QCOMPARE(f->outer_height(), 8010.0);
        QCOMPARE(f->grid_height(), 3000.0);
        QCOMPARE(f->frameGeometry().topLeft(), QPoint(40, 30));
        f->close();
        // A second close writes the same geometry again, so nothing drifts from one run to the
        // next.
        QCOMPARE(read("pelio.ini").mid(1), saved.mid(1));
    }

    void window_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("qt_state");
        QTest::newRow("minimized") << 1 << int(Qt::WindowMinimized);
        QTest::newRow("maximized") << 2 << int(Qt::WindowMaximized);
    }
    void window_states()
    {
        QFETCH(int, state);
        QFETCH(int, qt_state);
        put(app + "pelio.ini",
            lines({" 1 ", QStringLiteral(" %1 ").arg(state), " 0 ", " 0 ", " 9000 ", " 12000 ", " 4000 "}));
        auto f = start();
        QVERIFY(f);
        QVERIFY(f->windowState() & Qt::WindowStates(qt_state));
        // The saved normal size and grid height are not applied to such a window.
        QCOMPARE(f->grid_height(), 2295.0);
    }

    void damaged_settings_leave_the_design_size_and_keep_the_counter_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("short, not a number") << QStringList{" 12 ", "zero"};
        // A grid with no height, or a size no window has, would hide the memo
        // list for good: the splitter could never be reached to drag it back.
        QTest::newRow("negative grid") << QStringList{" 12 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", "-2295 "};
        QTest::newRow("grid below the splitter's least")
            << QStringList{" 12 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 9450 ", " 0 "};
        QTest::newRow("nan") << QStringList{" 12 ", " 0 ", " 300 ", " 300 ", " nan ", " 9450 ", " nan "};
        QTest::newRow("inf") << QStringList{" 12 ", " 0 ", " 300 ", " inf ", " 6975 ", " 9450 ", " 2295 "};
        QTest::newRow("huge") << QStringList{" 12 ", " 0 ", " 300 ", " 300 ", " 6975 ", " 1e30 ", " 1e30 "};
    }
    void damaged_settings_leave_the_design_size_and_keep_the_counter()
    {
        QFETCH(QStringList, settings);
        put(app + "pelio.ini", lines(settings));
        auto f = start();
        QVERIFY(f);
        QCOMPARE(f->outer_width(), 9450.0);
        QCOMPARE(f->grid_height(), 2295.0);
        // The welcome memo takes the number after the counter that was kept.
        QCOMPARE(f->notebook().tables().last_memo_no.numeric(), 13.0);
        f->close();
        // Close writes a full seven-line settings file again, replacing the damaged one.
        QCOMPARE(read("pelio.ini").size(), 7);
        QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 13 "));
    }

    void both_quit_menus_write_the_files_once_and_end()
    {
        for (const char* name : {"Menu_quit", "Menu_file_quit"}) {
            // Called by hand because both menus are tried in one slot and each needs its own
            // folder and message record.
            init();
            auto f = start();
            QVERIFY(f);
            QSignalSpy ended(f.get(), &Main_form::program_ended);
            QAction* quit = f->findChild<QAction*>(QLatin1String(name));
            QVERIFY(quit);
            QCOMPARE(quit->text(), QStringLiteral("終了(&Q)"));
            quit->trigger();
            QCOMPARE(ended.count(), 1);
            QCOMPARE(read("pelio.ini").at(0), QStringLiteral(" 1 "));
            // Nothing is written a second time when the window goes.
            QFile::remove(app + "pelio.dat");
            f->close();
            f.reset();
            QVERIFY(!QFileInfo::exists(app + "pelio.dat"));
            QCOMPARE(ended.count(), 1);
            // cleanup() runs only after the whole slot, so the hold is released here before the
            // second menu starts a form.
            platform::release_single_instance();
        }
    }

    void the_design_font_is_drawn_with_a_japanese_gothic()
    {
        auto f = start();
        QVERIFY(f);
        const QFontInfo info(ui(f).Combo1->font());
        QVERIFY2(info.family().contains(QStringLiteral("Gothic")), qPrintable(info.family()));
        // The font must both report a Gothic family and carry the glyph 分, not merely fall back to
        // another font.
        QVERIFY(QFontMetrics(ui(f).Combo1->font()).inFont(QChar(0x5206)));   // 分
    }

    void the_menu_bar_stands_in_order()
    {
        auto f = start();
        QVERIFY(f);
        QStringList captions;
        for (QAction* a : f->menuBar()->actions())
            captions << a->text();
        // Only the top-level menu bar actions, in display order; the two category items are
        // checked on their own below.
        QCOMPARE(captions, (QStringList{"ﾌｧｲﾙ(&F)", "全文検索(&Z)", "分類の編集(&E)", "使い方(&U)", "終了(&Q)"}));
        QCOMPARE(ui(f).Menu_basyo->text(), QStringLiteral("分類１(&O)"));
        QCOMPARE(ui(f).Menu_hinsyu->text(), QStringLiteral("分類２(&T)"));
    }

    void a_second_instance_is_refused_before_touching_any_file()
    {
        auto first = start();
        QVERIFY(first);
        QTemporaryDir same_folder_again;   // unused: the second start is on the same folder
        auto second = std::make_unique<Main_form>(app, caches);
        QFile::remove(app + "pelio.ini");
        QVERIFY(!second->Form_Load());
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("【ペリオ】はすでに起動されています。"));
        QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("ペリオ"));
        QVERIFY(!QFileInfo::exists(app + "pelio.ini"));
    }

    void a_notebook_too_large_is_refused_and_left_unchanged()
    {
        QStringList index;
        // memo_capacity + 1 records, numbered 1 upward: one more than the notebook may hold.
        for (int i = 0; i <= memo_capacity; ++i)
            index += memo_record("2000/01/01", i + 1);
        const QByteArray stored = lines(index);
        put(app + "pelio.dat", stored);
        put(app + "pelio.ini", lines({" 0 ", " 0 ", " 0 ", " 0 ", " 6975 ", " 9450 ", " 2295 "}));
        const QByteArray ini = bytes(app + "pelio.ini");
        // start() would destroy the form on failure, so the form is built here on the stack and
        // file_guard is cleared by hand.
        store::file_guard::forget_all();
        Main_form f(app, caches);
        QVERIFY(!f.Form_Load());
        QCOMPARE(platform::shown_messages().size(), 1);
        // The message names the index file in native separators, and both files stay byte for byte
        // as stored.
        QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + "pelio.dat")));
        QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("【ペリオ】Ver.2.2"));
        QCOMPARE(bytes(app + "pelio.dat"), stored);
        QCOMPARE(bytes(app + "pelio.ini"), ini);
        // No default category file is written, so the refusal comes before any first-start files
        // are made.
        QVERIFY(!QFileInfo::exists(app + "bunrui1.dat"));
    }

    void a_file_that_cannot_be_written_is_named_and_the_program_goes_on()
    {
        // A folder in the settings file's place makes every write of it fail.
        QDir().mkpath(app + "pelio.ini");   // a folder where the settings file belongs
        auto f = start();
        QVERIFY(f);
        QCOMPARE(platform::shown_messages().size(), 1);
        QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + "pelio.ini")));
        QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("【ペリオ】Ver.2.2"));
        QCOMPARE(f->notebook().tables().memo_total, 1);
        f->close();
        // The failed write is reported again at exit, while the index is still written in full.
        QCOMPARE(platform::shown_messages().size(), 2);
        QCOMPARE(read("pelio.dat").size(), 7);
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests build real widgets.
QTEST_MAIN(startup_test)
#include "startup_test.moc"
