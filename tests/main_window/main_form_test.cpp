// The main window as a user drives it: filters, the view pane and its
// commands, the layout and splitter, the help line and the menus.
#include "app/platform.h"
#include "app/twips.h"
#include "common/controls.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "pictures/decoder.h"
#include "pictures/picture_loader.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <functional>
#include <memory>

namespace {

// One memo of the index as init writes it. The fields go out in this order, followed by two
// timestamps built from `no`, so each memo takes seven lines of pelio.dat.
struct memo_line {
    const char* date;
    const char* bunrui1;
    const char* bunrui2;
    const char* title;
    int no;
};

// Newest first, as the index file keeps them.
const memo_line memos[] = {
    {"2024/05/03", "旅行", "その他", "京都", 3},
    {"2024/04/01", "旅行", "家族", "海", 2},
    {"2024/03/01", "仕事", "その他", "会議", 1},
    {"2024/02/01", "旅行 ", "その他", "末尾に空白", 4},
    {"2024/01/01", "ｶﾒﾗ", "家族", "半角", 5},
};

// Builds the memo folder path of one memo file: `dir` must already end in a separator, as `root`
// does in init. For example, kind 'm' and number 3 give `dir + "memo/m0000003.txt"`.
QString memo_file(const QString& dir, QChar kind, int no)
{
    // The number is written in base 10 and zero-filled to a width of 7, so 101 becomes 0000101.
    return dir + QStringLiteral("memo/") + kind + QStringLiteral("%1.txt").arg(no, 7, 10, QLatin1Char('0'));
}

// Writes a solid dark green RGB32 picture of w x h pixels in the given format. A failed save is
// recorded as a failure of the running test.
void save_picture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, format));
}

// Reads the title cell (column 3) of every grid row in display order. The rows passed to `cell`
// count from 1, up to `grid->rows()`.
QStringList titles_of(const Main_form& f)
{
    QStringList t;
    for (int r = 1; r <= ui(f).grid->rows(); ++r)
        t.append(ui(f).grid->cell(r, 3));
    return t;
}

// The texts of the list's items, top to bottom, so tests can compare the whole list at once.
QStringList list_entries(const QListWidget* l)
{
    QStringList t;
    for (int i = 0; i < l->count(); ++i)
        t.append(l->item(i)->text());
    return t;
}

// Converts a rectangle given in twips to the pixel QRect the widgets use, so geometries can be
// compared with the design's numbers.
QRect px(double left, double top, double width, double height) { return twips::rect(left, top, width, height); }

} // namespace

// Each test gets a fresh temporary folder holding five memos, three pictures and the two name
// lists, plus a fresh Main_form built on it by init. Cleanup tears both down again.
class main_form_test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filter_rule_data();
    void filter_rule();
    void choosing_from_the_list_uses_the_typed_text_of_the_other_combo();
    void enter_in_combo2_is_dropped();
    void typed_filter_text_is_taken_as_typed();
    void tab_order_reaches_every_command();
    void reset_lists_every_memo_and_empties_filters_and_view_pane();
    void filter_change_empties_the_view_pane_even_without_a_filter();
    void rows_keep_their_memos_when_the_table_is_read_again();

    void clicking_a_memo_row_shows_text_titles_and_first_picture();
    void clicking_a_title_shows_that_picture_fitted();
    void a_missing_first_picture_is_named_and_not_shown();
    void slow_picture_never_shows_in_place_of_a_later_one();
    void a_memo_without_image_list_shows_its_text_only();
    void memos_with_empty_fields_still_show_when_clicked();
    void a_click_in_the_title_column_never_scrolls_sideways();
    void damaged_memo_files_are_reported_data();
    void damaged_memo_files_are_reported();
    void refusals_on_an_empty_grid_data();
    void refusals_on_an_empty_grid();
    void register_opens_the_editor_and_sets_the_caption_again();
    void titles_still_show_their_pictures_after_a_cancelled_register();
    void correct_and_delete_open_their_windows_on_a_memo_row();
    void picture_area_double_click_opens_the_viewer_only_with_a_picture();

    void window_never_gets_smaller_than_the_minimum();
    void controls_follow_the_window_size();
    void grid_limit_on_a_lower_window();
    void picture_is_fitted_again_after_a_resize();
    void splitter_drag_and_release();
    void splitter_drag_with_the_right_button_and_release_outside();
    void bare_surface_outside_the_strip_empties_the_help_line();

    void help_texts_on_mouse_over_data();
    void help_texts_on_mouse_over();
    void filters_and_path_label_leave_the_help_line_alone();
    void focus_writes_help_and_never_stays_in_the_help_line();
    void menu_bar_order_and_captions();
    void new_file_commands_stand_above_quit_in_their_order();
    void menus_open_their_windows_data();
    void menus_open_their_windows();
    void manual_is_opened_or_reported_missing();

private:
    // Closes the next modal window once it shows, recording its name;
    // `inside` runs while it is open.
    void close_next_modal(std::function<void()> inside = {});
    // `r` counts from 1, as the grid's rows do; the click lands on column 0 of that row.
    void click_row(int r);
    void double_click(QWidget* w, QPoint at);
    void move_over(QWidget* w);
    // Sends a mouse event straight to the form's surface at a position in its own pixels, so no
    // real pointer or window placement is needed.
    void surface_event(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton);
    // Full path of a file in the test's picture folder; init writes a.bmp, b.jpg and c.bmp there.
    QString pic(const char* name) const { return dir->path() + QStringLiteral("/pics/") + QLatin1String(name); }
    // The folder the notebook reads its tables from. Tests append `store::index_file`,
    // `manual.wri` or the memo folder to it.
    QString app() const { return form->notebook().tables().app_dir; }

    // A new folder is made in each init. Cleanup resets it only after the form has been destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    // Declared before `form`, so it is destroyed after the window. Moving it below `form` would
    // end that order.
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> form;
    QStringList opened;   // names of the modal windows that were opened
    // The help line's text at the moment close_next_modal found the modal window open.
    QString help_when_opened;
    QStringList help_written;   // every text the help line was given, in order
};

// Runs once, before the first init, so every window of every test is built with the fonts already
// installed.
void main_form_test::initTestCase() { platform::install_fonts(); }

void main_form_test::init()
{
    store::file_guard::forget_all();
    // Every message box is answered with OK without waiting for a user. Tests then read what was
    // shown through `platform::shown_messages`.
    platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
    opened.clear();
    help_when_opened.clear();
    help_written.clear();
    // A new folder per test, so files written or removed by one test never reach the next.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QString root = dir->path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(root + QStringLiteral("memo")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("pics")));

    QStringList index;
    // Each memo becomes seven lines: date, bunrui1, bunrui2, title, the number with a space on
    // each side, and two equal timestamps ending in the number. Memo 3, for example, gives " 3 "
    // and "2024/01/01 10:00:03".
    for (const memo_line& m : memos)
        index << QString::fromUtf8(m.date) << QString::fromUtf8(m.bunrui1) << QString::fromUtf8(m.bunrui2)
              << QString::fromUtf8(m.title) << QStringLiteral(" %1 ").arg(m.no)
              << QStringLiteral("2024/01/01 10:00:0%1").arg(m.no) << QStringLiteral("2024/01/01 10:00:0%1").arg(m.no);
    // The index keeps the array's order, so grid row 1 is 京都 (memo 3), row 2 is 海, row 3 is 会議,
    // row 4 is 末尾に空白 and row 5 is 半角.
    QVERIFY(store::write_line_file(root + QStringLiteral("pelio.dat"), index).ok);
    // The first name list holds three names, with 旅行 first, so one Down key in Combo1 chooses it.
    // The names 旅行 with a trailing space and ｶﾒﾗ are carried by memos but are not on this list.
    QVERIFY(store::write_line_file(root + QStringLiteral("bunrui1.dat"),
                                   {QStringLiteral("旅行"), QStringLiteral("仕事"), QStringLiteral("カメラ")})
                .ok);
    QVERIFY(store::write_line_file(root + QStringLiteral("bunrui2.dat"),
                                   {QStringLiteral("その他"), QStringLiteral("家族")})
                .ok);

    save_picture(pic("a.bmp"), 200, 100, "BMP");    // 3000 x 1500 twips
    // 60 x 40 pixels, small enough to be shown at its natural size.
    save_picture(pic("b.jpg"), 60, 40, "JPG");
    save_picture(pic("c.bmp"), 400, 300, "BMP");    // larger than the picture area
    // 京都: text and three pictures; 海: first picture missing; 会議: text only.
    QVERIFY(store::write_memo_text(memo_file(root, 'm', 3), QStringLiteral("紅葉がきれいだった。\n二日目は雨。")).ok);
    // Memo 3's picture list alternates path and title lines: three pictures, so List1 shows three
    // titles.
    QVERIFY(store::write_line_file(memo_file(root, 'g', 3),
                                   {pic("a.bmp"), QStringLiteral("清水寺"), pic("b.jpg"), QStringLiteral("金閣寺"),
                                    pic("c.bmp"), QStringLiteral("嵐山")})
                .ok);
    // Memo 2's first picture gone.jpg is never created, while its second picture b.jpg exists.
    QVERIFY(store::write_line_file(memo_file(root, 'g', 2),
                                   {pic("gone.jpg"), QStringLiteral("消えた写真"), pic("b.jpg"), QStringLiteral("砂浜")})
                .ok);
    // Memo 1 gets a text but no picture list. Memos 4 and 5 get neither file.
    QVERIFY(store::write_memo_text(memo_file(root, 'm', 1), QStringLiteral("議事録")).ok);

    form = std::make_unique<Main_form>(dir->path(), caches);
    QVERIFY(form->Form_Load());
    // Every text Text1 is given is logged, so a help text replaced before the test looks can still
    // be checked in `help_written`.
    connect(ui(form).Text1, &QLineEdit::textChanged, this, [this](const QString& t) { help_written << t; });
    form->show();
    // Sizes are checked only after the window is exposed, once it has its real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The starting outer size, grid height and row count in twips that the layout and splitter
    // tests measure their changes from.
    QCOMPARE(form->outer_width(), 9450.0);
    QCOMPARE(form->outer_height(), 6975.0);
    QCOMPARE(form->grid_height(), 2295.0);
    QCOMPARE(form->shown_rows(), 5);
}

// The form is destroyed before the single-instance hold is released. Every test that makes a
// second Main_form does the same two steps between windows.
void main_form_test::cleanup()
{
    form.reset();
    platform::release_single_instance();
    // Tests set the pointer to size_ns on purpose, so it is put back to the arrow for the next
    // test.
    platform::set_pointer(platform::pointer::arrow);
    platform::answer_messages_with(nullptr);
    dir.reset();
}

// The timer fires on the next event loop pass. When a click opens a modal window, that pass runs
// inside the window's own loop, so the window is already active. If no modal window is up then,
// the timer does nothing and `opened` stays empty; tests use this to show that no window opened.
void main_form_test::close_next_modal(std::function<void()> inside)
{
    QTimer::singleShot(0, this, [this, inside] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        opened.append(w->objectName());
        help_when_opened = ui(form).Text1->text();
        // `inside` runs while the modal window is still open, for example to change the tables as
        // a save in that window would.
        if (inside)
            inside();
        // Dialogs are rejected, so their exec returns as after a cancel; other windows are just
        // closed.
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
}

void main_form_test::click_row(int r)
{
    // Row `r` maps to model row `r - 1`. An invalid rect means the row is not listed, and the test
    // stops there.
    const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(r - 1, 0));
    QVERIFY(cell.isValid());
    QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    // Waits until the picture work started by the click has finished, then checks that the form
    // took the clicked row as current.
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->current_row(), r);
}

// The windows made while a slow decode is set hold a.bmp until the test lets
// it go: a picture asked for later never yields to it.
void main_form_test::slow_picture_never_shows_in_place_of_a_later_one()
{
    // The decode replacements below are lambdas without captures, so they reach the test's flags
    // through these statics. The statics keep their values between runs, hence the resets just
    // after.
    static std::atomic<bool> released{false};
    static std::atomic<int> held{0};
    released = false;
    held = 0;
    // Only a.bmp is held. The loop polls every millisecond until the test releases it or the
    // loader cancels the decode, so a cancelled decode ends without a release.
    pictures::picture_loader::set_default_decode(
        [](const QString& path, const pictures::target& where, pictures::decode_progress& progress) {
            if (path.endsWith(QLatin1String("a.bmp"))) {
                ++held;
                while (!released && !progress.cancelled())
                    QThread::msleep(1);
            }
            return pictures::decode(path, where, progress);
        });
    // The decode set above is picked up by windows made while it is set, so the form is rebuilt
    // here. The default is cleared right after the construction.
    form.reset();
    platform::release_single_instance();
    form = std::make_unique<Main_form>(dir->path(), caches);
    pictures::picture_loader::set_default_decode(nullptr);
    QVERIFY(form->Form_Load());
    form->show();
    // Like click_row but without waiting for pictures to settle, which could not happen while
    // a.bmp is held.
    const auto press_row = [this](int r) {
        const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(r - 1, 0));
        QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    };

    // 京都 (a.bmp first, held), then at once 海, whose first picture is missing.
    press_row(1);
    // Waits until the decode thread is actually sitting on a.bmp before the second row is pressed.
    QTRY_COMPARE(held.load(), 1);
    press_row(2);
    // Pressing row 2 reports gone.jpg at once, while a.bmp is still held.
    QCOMPARE(platform::shown_messages().size(), 1);
    // Once released, a.bmp's late result arrives. The 20 ms wait gives it time to be delivered,
    // and it must not replace the pane now showing 海's missing picture.
    released = true;
    QVERIFY(pictures_settled(form));
    QTest::qWait(20);
    QVERIFY(!form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), pic("gone.jpg"));

    // A title clicked before the held picture came: the later title's picture stays.
    released = false;
    held = 0;
    // The file is replaced, so the decode runs, and is held, again instead of being served from
    // the cache.
    QVERIFY(QFile::remove(pic("a.bmp")));
    save_picture(pic("a.bmp"), 200, 100, "BMP");   // a new file: not in the cache
    press_row(1);
    QTRY_COMPARE(held.load(), 1);
    // The second title is chosen while 京都's first picture is still held.
    ui(form).List1->setCurrentRow(1);   // b.jpg, 60 x 40
    QVERIFY(pictures_settled(form));
    released = true;
    // Only once the held decode has finished can the test show that its result did not overwrite
    // b.jpg.
    QVERIFY(pictures::picture_loader::wait_for_idle(10000));
    QTest::qWait(20);
    QVERIFY(form->picture_shown());
    QCOMPARE(ui(form).Image1->pixmap().size(), QSize(60, 40));
    // The shown width in twips is b.jpg's 60 pixels, not a.bmp's 200.
    QCOMPARE(form->shown_picture_size().width, twips::from_px(60));

    // The viewer closed while its picture is still held: nothing comes to it.
    released = false;
    held = 0;
    QVERIFY(QFile::remove(pic("a.bmp")));
    // A width of 210 makes yet another new file. `set_shown_picture` then points picture 1 at it,
    // and the viewer built next opens that picture.
    save_picture(pic("a.bmp"), 210, 100, "BMP");
    form->set_shown_picture(1, pic("a.bmp"));
    // This replacement holds every path, so whatever the viewer loads first is held.
    pictures::picture_loader::set_default_decode(
        [](const QString& path, const pictures::target& where, pictures::decode_progress& progress) {
            ++held;
            while (!released && !progress.cancelled())
                QThread::msleep(1);
            return pictures::decode(path, where, progress);
        });
    auto viewer = form->new_viewer();
    pictures::picture_loader::set_default_decode(nullptr);
    // `>= 1` accepts any number of held loads; one is enough for the viewer to be destroyed with a
    // decode pending.
    QTRY_VERIFY(held.load() >= 1);
    // The viewer is destroyed before the release. No check follows: the loader must go idle and
    // deliver its late result with the viewer already gone.
    viewer.reset();
    released = true;
    QVERIFY(pictures::picture_loader::wait_for_idle(10000));
    QTest::qWait(20);
}

// A double-click as the platform delivers it: press, release, double-click, release.
void main_form_test::double_click(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

void main_form_test::move_over(QWidget* w)
{
    // Moves to (2, 2) inside `w` with no button held, sent directly to the widget.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void main_form_test::surface_event(QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // The held buttons are reported only on a press. Moves and releases carry none, so a drag is
    // followed by the form's own drag state, not by the event's buttons.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent e(type, QPointF(at), form->form_surface()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(form->form_surface(), &e);
}

// Filters.

void main_form_test::filter_rule_data()
{
    // Each row gives the edit texts of both combos and the titles expected in grid order.
    QTest::addColumn<QString>("combo1");
    QTest::addColumn<QString>("combo2");
    QTest::addColumn<QStringList>("titles");
    const QString all_travel = QStringLiteral("旅行");
    // Only 京都 and 海 carry 旅行 exactly. 末尾に空白 carries "旅行 " and is left out.
    QTest::newRow("category 1 only") << all_travel << QString() << QStringList{"京都", "海"};
    QTest::newRow("both together") << all_travel << QStringLiteral("その他") << QStringList{"京都"};
    QTest::newRow("category 2 only") << QString() << QStringLiteral("その他")
                                     << QStringList{"京都", "会議", "末尾に空白"};
    QTest::newRow("trailing space is a different name") << QStringLiteral("旅行 ") << QString()
                                                       << QStringList{"末尾に空白"};
    // カメラ is on the first name list, yet no memo carries it in that form, so the grid is empty.
    QTest::newRow("full width does not match half width") << QStringLiteral("カメラ") << QString() << QStringList{};
    QTest::newRow("half width matches itself") << QStringLiteral("ｶﾒﾗ") << QString() << QStringList{"半角"};
    QTest::newRow("typed name nobody carries") << QString() << QStringLiteral("存在しない") << QStringList{};
}

void main_form_test::filter_rule()
{
    QFETCH(QString, combo1);
    QFETCH(QString, combo2);
    // The texts are set without choosing from the lists. `Combo2_Click` then applies both texts at
    // once.
    ui(form).Combo1->setEditText(combo1);
    ui(form).Combo2->setEditText(combo2);
    form->Combo2_Click();
    QTEST(titles_of(*form), "titles");
    // The form's own row count matches what the grid model lists.
    QCOMPARE(form->shown_rows(), ui(form).grid->rows());
    // The caption counts every memo, not the rows shown.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (5件)"));
}

void main_form_test::choosing_from_the_list_uses_the_typed_text_of_the_other_combo()
{
    ui(form).Combo2->setEditText(QStringLiteral("その他"));   // typed, not chosen: nothing yet
    QCOMPARE(ui(form).grid->rows(), 5);
    // Key events reach Combo1 only while the window is active and the combo has focus.
    form->activateWindow();
    ui(form).Combo1->setFocus();
    QTest::keyClick(ui(form).Combo1, Qt::Key_Down);            // chooses 旅行, the first name
    QCOMPARE(ui(form).Combo1->currentText(), QStringLiteral("旅行"));
    // The typed その他 counts together with the chosen 旅行, so only 京都 is left, as in filter_rule's
    // "both together".
    QCOMPARE(titles_of(*form), QStringList{QStringLiteral("京都")});
    // Choosing again in Combo1 keeps the Combo2 condition.
    QTest::keyClick(ui(form).Combo1, Qt::Key_Down);            // 仕事
    // 仕事 with その他 matches memo 1 alone.
    QCOMPARE(titles_of(*form), QStringList{QStringLiteral("会議")});
}

void main_form_test::typed_filter_text_is_taken_as_typed()
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    ui(form).Combo2->setFocus();
    // Typed as the keyboard delivers a Japanese character (QTest takes Latin-1 only).
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("そ"));
    QApplication::sendEvent(ui(form).Combo2->lineEdit(), &press);
    QCOMPARE(ui(form).Combo2->currentText(), QStringLiteral("そ"));
    ui(form).Combo1->setFocus();
    QTest::keyClick(ui(form).Combo1, Qt::Key_Down);   // chooses 旅行
    // 旅行 with そ lists nothing: そ does not match その他, so the typed text is compared whole, not as a
    // start.
    QCOMPARE(form->shown_rows(), 0);
}

void main_form_test::tab_order_reaches_every_command()
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Clicking a row puts focus in the grid, the first of the six stops.
    click_row(1);
    // The grid is one stop: Tab leaves it instead of walking its cells.
    QStringList stops;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(stops, (QStringList{"Text2", "List1", "Command7", "Command8", "Command6", "Combo1"}));
    // Shift+Tab from Command7 goes back to List1, the stop before it in the forward order.
    ui(form).Command7->setFocus();
    QTest::keyClick(ui(form).Command7, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui(form).List1));
}

void main_form_test::enter_in_combo2_is_dropped()
{
    QSignalSpy chosen(ui(form).Combo2, &QComboBox::activated);
    form->activateWindow();
    ui(form).Combo2->setFocus();
    ui(form).Combo2->setEditText(QStringLiteral("家族"));
    // A known help text is set first, so the test can show that Enter leaves the help line as it
    // was.
    form->help(QStringLiteral("前の案内"));
    // Both the main Return key and the keypad Enter key are tried.
    QTest::keyClick(ui(form).Combo2->lineEdit(), Qt::Key_Return);
    QTest::keyClick(ui(form).Combo2->lineEdit(), Qt::Key_Enter);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(ui(form).grid->rows(), 5);
    QCOMPARE(ui(form).Combo2->currentText(), QStringLiteral("家族"));
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("前の案内"));
    // Other keys still type.
    QTest::keyClicks(ui(form).Combo2->lineEdit(), QStringLiteral("x"));
    QCOMPARE(ui(form).Combo2->currentText(), QStringLiteral("家族x"));
}

void main_form_test::reset_lists_every_memo_and_empties_filters_and_view_pane()
{
    // With 旅行 the grid holds two rows, so the reset's return to five rows can be seen.
    ui(form).Combo1->setEditText(QStringLiteral("旅行"));
    form->Combo1_Click();
    QCOMPARE(ui(form).grid->rows(), 2);
    click_row(1);
    QVERIFY(form->picture_shown());
    // Command2 is the reset button.
    QTest::mouseClick(ui(form).Command2, Qt::LeftButton);
    QCOMPARE(titles_of(*form).size(), 5);
    QCOMPARE(form->shown_rows(), 5);
    QCOMPARE(ui(form).Combo1->currentText(), QString());
    QCOMPARE(ui(form).Combo2->currentText(), QString());
    // Reset empties the combos' texts but keeps their three names.
    QCOMPARE(ui(form).Combo1->count(), 3);   // the lists stay
    QVERIFY(!form->picture_shown());
    QVERIFY(ui(form).Text2->toPlainText().isEmpty());
    QCOMPARE(ui(form).List1->count(), 0);
    QVERIFY(ui(form).Label3->text().isEmpty());
}

// A row shows the memo as it was listed: a table read again (another program
// wrote the index) leaves the rows listed before readable beside new ones.
void main_form_test::rows_keep_their_memos_when_the_table_is_read_again()
{
    QCOMPARE(titles_of(*form).size(), 5);
    const QString index = app() + store::index_file;
    // `lines[3]` is the title field of the first record, 京都, in the seven-line layout init writes.
    QStringList lines = store::read_line_file(index).lines;
    lines[3] = QStringLiteral("書き換えた題名");
    QVERIFY(store::write_line_file(index, lines).ok);
    // The table is re-read behind the form's back, and the rows already listed are left unchanged.
    QVERIFY(store::load_index(index, form->notebook().tables_for_fixtures()).error.isEmpty());
    // Appends a row for table position 1, which now carries the rewritten title as row 6.
    form->add_row(1);
    QCOMPARE(titles_of(*form), (QStringList{"京都", "海", "会議", "末尾に空白", "半角", "書き換えた題名"}));
    // Rows 1 and 6 hold the same memo number; row 1 still shows the title it was listed with.
    QCOMPARE(ui(form).grid->cell(1, memo_grid_model::memo_no_column), ui(form).grid->cell(6, memo_grid_model::memo_no_column));
}

void main_form_test::filter_change_empties_the_view_pane_even_without_a_filter()
{
    click_row(1);
    QVERIFY(!ui(form).Text2->toPlainText().isEmpty());
    const int shown_before = form->shown_picture_no();
    // With both combos empty the grid still lists five rows, yet the pane is emptied.
    form->Combo1_Click();
    QCOMPARE(ui(form).grid->rows(), 5);
    QVERIFY(ui(form).Text2->toPlainText().isEmpty());
    QCOMPARE(ui(form).List1->count(), 0);
    QVERIFY(!form->picture_shown());
    QVERIFY(ui(form).Label3->text().isEmpty());
    // The image list behind the pane is kept.
    QCOMPARE(int(form->shown_pictures().size()), 3);
    QCOMPARE(form->shown_picture_no(), shown_before);
}

// View pane.

void main_form_test::clicking_a_memo_row_shows_text_titles_and_first_picture()
{
    // Row 1 is 京都: its text, its three titles, and a.bmp as the first picture.
    click_row(1);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("紅葉がきれいだった。\n二日目は雨。"));
    QCOMPARE(list_entries(ui(form).List1), (QStringList{"清水寺", "金閣寺", "嵐山"}));
    QCOMPARE(ui(form).List1->currentRow(), 0);
    QVERIFY(form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), pic("a.bmp"));
    QCOMPARE(form->shown_picture_no(), 1);
    QCOMPARE(form->shown_picture_path(), pic("a.bmp"));
    // 3000 x 1500 twips fits the 3675 x 2305 area: natural size, at the area's corner.
    const geometry::fitted f = form->shown_picture_size();
    QCOMPARE(f.width, twips::from_px(200));
    QCOMPARE(f.height, twips::from_px(100));
    QVERIFY(!f.stretched);
    QCOMPARE(ui(form).Image1->pixmap().size(), QSize(200, 100));
    // 3470 is 420 + 2295 + 55 + 700, the grid top plus the starting grid height plus the same
    // offsets the splitter test checks after a resize.
    QCOMPARE(ui(form).Image1->pos(), px(form->layout().Image1.left, 3470, 0, 0).topLeft());
    QVERIFY(platform::shown_messages().isEmpty());
}

void main_form_test::clicking_a_title_shows_that_picture_fitted()
{
    click_row(1);
    // Clicks the third title, 嵐山, which is c.bmp.
    const QRect third = ui(form).List1->visualItemRect(ui(form).List1->item(2));
    QTest::mouseClick(ui(form).List1->viewport(), Qt::LeftButton, {}, third.center());
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->shown_picture_no(), 3);
    QCOMPARE(ui(form).Label3->text(), pic("c.bmp"));
    // 6000 x 4500 twips into 3675 x 2305: the height ratio is the smaller.
    const geometry::fitted f = form->shown_picture_size();
    QVERIFY(f.stretched);
    QCOMPARE(f.height, 2305.0);
    // The width is scaled by the height ratio: 6000 x 2305 / 4500, about 3073 twips.
    QCOMPARE(f.width, twips::from_px(400) * 2305.0 / twips::from_px(300));
    QCOMPARE(ui(form).Image1->pixmap().size(), px(0, 0, f.width, f.height).size());

    // A title whose file is gone: message, no picture, path label and number unchanged.
    QVERIFY(QFile::remove(pic("b.jpg")));
    ui(form).List1->setCurrentRow(1);
    QVERIFY(pictures_settled(form));
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, pic("b.jpg") + QStringLiteral("がありません。"));
    QCOMPARE(platform::shown_messages().at(0).title, platform::program_name);
    QVERIFY(!form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), pic("c.bmp"));
    QCOMPARE(form->shown_picture_no(), 3);
}

void main_form_test::a_missing_first_picture_is_named_and_not_shown()
{
    // Row 1 first, so the shown number and path hold 京都's values when 海 fails.
    click_row(1);
    click_row(2);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, pic("gone.jpg") + QStringLiteral("がありません。"));
    QCOMPARE(platform::shown_messages().at(0).title, platform::program_name);
    QVERIFY(!form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), pic("gone.jpg"));
    QCOMPARE(ui(form).List1->count(), 2);
    // No title is selected, because the first picture was not shown.
    QCOMPARE(ui(form).List1->currentRow(), -1);
    QVERIFY(ui(form).List1->selectedItems().isEmpty());
    QCOMPARE(form->shown_picture_no(), 1);                 // still the 京都 picture's values
    QCOMPARE(form->shown_picture_path(), pic("a.bmp"));
    // The second title shows its picture.
    ui(form).List1->setCurrentRow(1);
    QVERIFY(pictures_settled(form));
    QVERIFY(form->picture_shown());
    QCOMPARE(form->shown_picture_no(), 2);
    QCOMPARE(ui(form).Label3->text(), pic("b.jpg"));
}

void main_form_test::a_memo_without_image_list_shows_its_text_only()
{
    click_row(1);
    // Row 3 is 会議: a text and no picture list.
    click_row(3);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("議事録"));
    QCOMPARE(ui(form).List1->count(), 0);
    QVERIFY(!form->picture_shown());
    QVERIFY(ui(form).Label3->text().isEmpty());
    QCOMPARE(int(form->shown_pictures().size()), 3);   // the pane's list is left as it was
    // A memo without a text file either: an empty pane, no message.
    click_row(4);
    QVERIFY(ui(form).Text2->toPlainText().isEmpty());
    QVERIFY(platform::shown_messages().isEmpty());
}

// A hand-made index may leave fields empty: every memo row still shows its
// memo, whatever the table holds at the position of that row.
// The title column is wider than the grid, so the view's own scroll to a
// clicked cell would hide the date column.
void main_form_test::a_click_in_the_title_column_never_scrolls_sideways()
{
    QTableView* grid = ui(form).Grid1;
    QScrollBar* across = grid->horizontalScrollBar();
    // The title column is wider than the grid, so a horizontal scroll range exists.
    QVERIFY(across->maximum() > 0);
    const QRect title = grid->visualRect(ui(form).grid->index(1, 3));
    // Clicks 10 pixels into the left edge of row 2's title cell, where the view would otherwise
    // scroll to show the whole cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, title.topLeft() + QPoint(10, title.height() / 2));
    QCOMPARE(form->current_row(), 2);
    // The view scrolls to a clicked cell once a double-click is no longer possible.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QCOMPARE(across->value(), 0);

    // The keyboard moves from memo to memo without going sideways either.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(form->current_row(), 3);
    QCOMPARE(across->value(), 0);
    // Moving to the next column by the keyboard scrolls to it.
    QTest::keyClick(grid, Qt::Key_Right);
    QVERIFY(across->value() > 0);
    // The scroll bar still scrolls, and a later click keeps where it stands.
    across->setValue(across->maximum() / 2);
    const QRect date = grid->visualRect(ui(form).grid->index(0, 3));
    // Clicks the middle of the viewport at row 1's height; `index(0, 3)` is used only for its y.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->viewport()->width() / 2, date.center().y()));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QCOMPARE(form->current_row(), 1);
    QCOMPARE(across->value(), across->maximum() / 2);
}

void main_form_test::memos_with_empty_fields_still_show_when_clicked()
{
    // The form must be rebuilt to read the replaced index. The old one is destroyed and the
    // single-instance hold released first.
    form.reset();
    platform::release_single_instance();
    const QString root = dir->path() + QLatin1Char('/');
    // Two memos: 京都 (number 3) with an empty bunrui2, and memo 1 with every text field empty.
    const QStringList index = {
        "2024/05/03", "旅行", "", "京都", " 3 ", "2024/01/01 10:00:03", "2024/01/01 10:00:03",
        "2024/03/01", "", "", "", " 1 ", "2024/01/01 10:00:01", "2024/01/01 10:00:01",
    };
    QVERIFY(store::write_line_file(root + QStringLiteral("pelio.dat"), index).ok);
    form = std::make_unique<Main_form>(dir->path(), caches);
    QVERIFY(form->Form_Load());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // The untitled memo itself.
    click_row(2);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("議事録"));
    // Filtered, row 2 is gone and row 1 is still 京都.
    ui(form).Combo1->setEditText(QStringLiteral("旅行"));
    form->Combo1_Click();
    click_row(1);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("紅葉がきれいだった。\n二日目は雨。"));
    // Reversed: the untitled memo at table position 1 must not hide the memo on row 1.
    form.reset();
    platform::release_single_instance();
    // The untitled memo now stands first in the table, while the filter leaves 京都 alone on row 1.
    const QStringList reversed = {
        "2024/05/03", "", "", "", " 1 ", "2024/01/01 10:00:01", "2024/01/01 10:00:01",
        "2024/03/01", "旅行", "", "京都", " 3 ", "2024/01/01 10:00:03", "2024/01/01 10:00:03",
    };
    QVERIFY(store::write_line_file(root + QStringLiteral("pelio.dat"), reversed).ok);
    form = std::make_unique<Main_form>(dir->path(), caches);
    QVERIFY(form->Form_Load());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    ui(form).Combo1->setEditText(QStringLiteral("旅行"));
    form->Combo1_Click();
    QCOMPARE(titles_of(*form), QStringList{"京都"});
    click_row(1);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("紅葉がきれいだった。\n二日目は雨。"));
    // 京都's three titles appear, not the untitled memo's empty pane.
    QCOMPARE(ui(form).List1->count(), 3);
}

void main_form_test::damaged_memo_files_are_reported_data()
{
    QTest::addColumn<QStringList>("list_lines");
    QTest::addColumn<QByteArray>("memo_bytes");
    QTest::addColumn<QString>("message_part");
    QTest::addColumn<int>("titles");
    QTest::addColumn<bool>("picture");
    // "@name" stands for a file of the test's picture folder.
    QStringList many;
    for (int i = 1; i <= 101; ++i)
        many << QStringLiteral("@a.bmp") << QStringLiteral("写真%1").arg(i);
    // Three lines leave a path without a title. The form reports a damaged file, yet lists two
    // titles and shows the picture.
    QTest::newRow("odd number of lines") << QStringList{"@a.bmp", "一枚目", "@b.jpg"} << QByteArray("ok\r\n")
                                         << QStringLiteral("壊れています") << 2 << true;
    // The titles stop at 100 and a message names the limit.
    QTest::newRow("more than 100 pictures") << many << QByteArray("ok\r\n") << QStringLiteral("100枚を超える")
                                            << 100 << true;
    // bad.jpg is text, not a picture: the title is listed but no picture is shown.
    QTest::newRow("not a picture file") << QStringList{"@bad.jpg", "壊れた写真"} << QByteArray("ok\r\n")
                                        << QStringLiteral("を画像として読み込めません") << 1 << false;
    QTest::newRow("empty picture file") << QStringList{"@empty.bmp", "空"} << QByteArray("ok\r\n")
                                        << QStringLiteral("を画像として読み込めません") << 1 << false;
    // A one-byte memo text is shown as it stands, with no message.
    QTest::newRow("memo text of one byte") << QStringList{"@a.bmp", "一枚目"} << QByteArray("a") << QString() << 1
                                           << true;
    // An empty picture list and an empty memo text give no titles, no picture and no message.
    QTest::newRow("empty memo text file") << QStringList{} << QByteArray() << QString() << 0 << false;
}

void main_form_test::damaged_memo_files_are_reported()
{
    QFETCH(QStringList, list_lines);
    QFETCH(QByteArray, memo_bytes);
    QFETCH(QString, message_part);
    // Both broken pictures are written for every row, so any row can name them.
    QFile bad(pic("bad.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a JPEG file");
    bad.close();
    QFile empty(pic("empty.bmp"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // `@` names are turned into full picture-folder paths. `pic` takes a C string, hence the UTF-8
    // conversion.
    for (QString& l : list_lines)
        if (l.startsWith(QLatin1Char('@')))
            l = pic(l.mid(1).toUtf8().constData());
    // These files belong to memo 1, which is grid row 3 (会議).
    QVERIFY(store::write_line_file(memo_file(app(), 'g', 1), list_lines).ok);
    QVERIFY(store::write_bytes(memo_file(app(), 'm', 1), memo_bytes).ok);

    click_row(3);
    const QList<platform::shown_message>& shown = platform::shown_messages();
    if (message_part.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).text.contains(message_part), qPrintable(shown.at(0).text));
    }
    QTEST(ui(form).List1->count(), "titles");
    QTEST(form->picture_shown(), "picture");
    // However long the picture list was, the pane keeps at most `image_capacity` pictures.
    QVERIFY(form->shown_pictures().size() <= size_t(image_capacity));
    if (memo_bytes == "a")
        QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("a"));
}

void main_form_test::refusals_on_an_empty_grid_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("削除") << QStringLiteral("Command7") << QStringLiteral("削除する項目が選択されていません。");
    QTest::newRow("訂正") << QStringLiteral("Command8") << QStringLiteral("訂正する項目が選択されていません。");
}

void main_form_test::refusals_on_an_empty_grid()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    // A name nobody carries empties the grid, so neither command has a row to act on.
    ui(form).Combo1->setEditText(QStringLiteral("存在しない"));
    form->Combo1_Click();
    QCOMPARE(form->shown_rows(), 0);
    // The modal closer is armed, yet `opened` stays empty: the command refuses before any window
    // opens.
    close_next_modal();
    QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, message);
    // The refusal is titled with the caption without the memo count.
    QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("【ペリオ】Ver.2.2"));
    // A refused command leaves the edit mode untouched.
    QCOMPARE(form->notebook().tables().edit_mode, edit_mode::none);
}

void main_form_test::register_opens_the_editor_and_sets_the_caption_again()
{
    // While the editor is open the total is set to 6, so the caption read after it closes must
    // show 6件.
    close_next_modal([this] { form->notebook().tables_for_fixtures().memo_total = 6; });   // as a save would
    QTest::mouseClick(ui(form).Command6, Qt::LeftButton);
    QCOMPARE(opened, QStringList{QStringLiteral("F_kinyu")});
    // The wait text stands until the editor, on opening, empties the help line.
    QVERIFY(help_written.contains(QStringLiteral("登録画面を起動中です。少々お待ち下さい。")));
    QVERIFY(help_when_opened.isEmpty());
    QCOMPARE(form->notebook().tables().edit_mode, edit_mode::sinki);
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (6件)"));
}

void main_form_test::titles_still_show_their_pictures_after_a_cancelled_register()
{
    click_row(1);
    close_next_modal();
    // The register editor opens and is cancelled by the modal closer.
    QTest::mouseClick(ui(form).Command6, Qt::LeftButton);   // the editor starts without pictures
    QCOMPARE(opened, QStringList{QStringLiteral("F_kinyu")});
    // The three titles of 京都 are still listed after the editor closes.
    QCOMPARE(list_entries(ui(form).List1).size(), 3);
    // The titles still on show keep their pictures: a click must not do nothing.
    ui(form).List1->setCurrentRow(1);
    QVERIFY(pictures_settled(form));
    QVERIFY(form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), pic("b.jpg"));
    QCOMPARE(form->shown_picture_no(), 2);
    QVERIFY(platform::shown_messages().isEmpty());
}

void main_form_test::correct_and_delete_open_their_windows_on_a_memo_row()
{
    // Row 2 is 海.
    click_row(2);
    close_next_modal();
    // Command8 opens the editor in teisei mode.
    QTest::mouseClick(ui(form).Command8, Qt::LeftButton);
    QCOMPARE(opened, QStringList{QStringLiteral("F_kinyu")});
    QVERIFY(help_written.contains(QStringLiteral("訂正画面を起動中です。少々お待ち下さい。")));
    QCOMPARE(form->notebook().tables().edit_mode, edit_mode::teisei);

    close_next_modal();
    // Command7 opens F_sakujo.
    QTest::mouseClick(ui(form).Command7, Qt::LeftButton);
    QCOMPARE(opened.last(), QStringLiteral("F_sakujo"));

    // A double-click on a row shows it and corrects it.
    form->notebook().set_edit_mode(edit_mode::none);
    close_next_modal();
    // The double-click targets row 1, column 1.
    const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(0, 1));
    double_click(ui(form).Grid1->viewport(), cell.center());
    QCOMPARE(opened.last(), QStringLiteral("F_kinyu"));
    QCOMPARE(form->notebook().tables().edit_mode, edit_mode::teisei);
    QCOMPARE(form->current_row(), 1);
    // Three windows in all: one per button and one for the double-click.
    QCOMPARE(opened.size(), 3);
}

void main_form_test::picture_area_double_click_opens_the_viewer_only_with_a_picture()
{
    // No row has been clicked yet, so no picture is shown and the double-click opens nothing.
    close_next_modal();
    double_click(ui(form).Image1, QPoint(5, 5));
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());

    click_row(1);
    close_next_modal();
    // With a picture shown, the double-click opens F_gensun.
    double_click(ui(form).Image1, QPoint(5, 5));
    QCOMPARE(opened, QStringList{QStringLiteral("F_gensun")});

    close_next_modal();
    // The signal is emitted directly: a double-click on a title opens the viewer too.
    emit ui(form).List1->itemDoubleClicked(ui(form).List1->item(0));
    QCOMPARE(opened.size(), 2);
}

// Layout and splitter.

void main_form_test::window_never_gets_smaller_than_the_minimum()
{
    // The request for 100 x 100 pixels is undone asynchronously, so QTRY waits for the width to
    // return to the minimum.
    form->resize(100, 100);
    QTRY_COMPARE(form->outer_width(), 9450.0);
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->outer_height(), 6975.0);
    // Asking in twips for less than the minimum is refused the same way.
    form->set_outer_size(8000, 5000);
    QCOMPARE(form->outer_width(), 9450.0);
    QCOMPARE(form->outer_height(), 6975.0);
}

void main_form_test::controls_follow_the_window_size()
{
    // Compares each control with what `layout_main` gives for the size, with the grid height held
    // at 2295.
    auto check = [this](double W, double H) {
        const geometry::main_layout l = geometry::layout_main(W, H, 2295);
        QCOMPARE(ui(form).Text2->geometry(), px(l.Text2.left, l.Text2.top, l.Text2.width, l.Text2.height));
        QCOMPARE(ui(form).Image1->geometry(), px(l.Image1.left, l.Image1.top, l.Image1.width, l.Image1.height));
        // The button keeps its 1155 x 435 size; only its position follows the layout.
        QCOMPARE(ui(form).Command6->geometry(), px(l.Command6.left, l.Command6.top, 1155, 435));
        QCOMPARE(ui(form).Combo2->geometry(), px(l.Combo2.left, 60, l.Combo2.width, 315));
        QCOMPARE(ui(form).Grid1->geometry(), px(0, 420, l.Grid1.width, 2295));
        QCOMPARE(ui(form).Text1->geometry(), px(60, l.Text1.top, l.Text1.width, 315));
        QCOMPARE(ui(form).Grid1->columnWidth(3), twips::to_px(l.title_column_width));
    };
    check(9450, 6975);
    QCOMPARE(ui(form).Text2->geometry(), px(60, 2770, 5535, 3005));
    const int reset_left = ui(form).Command2->x();
    const int combo_width = ui(form).Combo1->width();
    // Sizes in whole pixels: 1005 twips wider, then 1500 higher.
    form->set_outer_size(10455, 6975);
    QTRY_COMPARE(form->outer_width(), 10455.0);
    QVERIFY(pictures_settled(form));
    check(10455, 6975);
    // Command2 moves right by the whole 1005 twips.
    QCOMPARE(ui(form).Command2->x() - reset_left, twips::to_px(1005));
    // Combo1 grows by half the widening, 502.5 twips.
    QCOMPARE(ui(form).Combo1->width() - combo_width, twips::to_px(502.5));
    form->set_outer_size(10455, 8475);
    QTRY_COMPARE(form->outer_height(), 8475.0);
    QVERIFY(pictures_settled(form));
    check(10455, 8475);
}

void main_form_test::grid_limit_on_a_lower_window()
{
    form->set_outer_size(9450, 9000);
    QTRY_COMPARE(form->outer_height(), 9000.0);
    QVERIFY(pictures_settled(form));
    // On a 9000-high window a 6000 grid leaves Text2 1325 twips.
    form->set_grid_height(6000);
    QCOMPARE(form->layout().Text2.height, 1325.0);
    // Back at 6975 high, the grid shrinks to 4250, Text2 to 1050 and Image1 to 350.
    form->set_outer_size(9450, 6975);
    QTRY_COMPARE(form->outer_height(), 6975.0);
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->grid_height(), 4250.0);
    QCOMPARE(form->layout().Text2.height, 1050.0);
    QCOMPARE(form->layout().Image1.height, 350.0);
    QCOMPARE(ui(form).Grid1->geometry(), px(0, 420, 9315, 4250));
}

void main_form_test::picture_is_fitted_again_after_a_resize()
{
    click_row(1);
    // The third title, c.bmp, is larger than the area and is shown stretched.
    ui(form).List1->setCurrentRow(2);   // 6000 x 4500 twips
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->shown_picture_size().height, 2305.0);
    // 2010 twips wider and 1005 higher give 11460 x 7980.
    form->set_outer_size(9450 + 2010, 6975 + 1005);
    QTRY_COMPARE(form->outer_height(), 7980.0);
    QVERIFY(pictures_settled(form));
    // Area 4680 x 3310: the height ratio 3310 / 4500 is smaller than 4680 / 6000.
    const geometry::fitted f = form->shown_picture_size();
    QVERIFY(f.stretched);
    QCOMPARE(f.height, 3310.0);
    QCOMPARE(form->layout().Image1.width, 4680.0);
    QCOMPARE(ui(form).Image1->pixmap().size(), px(0, 0, f.width, f.height).size());
    // The natural-size picture stays unscaled.
    ui(form).List1->setCurrentRow(0);
    QVERIFY(pictures_settled(form));
    form->set_outer_size(9450, 6975);
    QTRY_COMPARE(form->outer_height(), 6975.0);
    QVERIFY(pictures_settled(form));
    QVERIFY(!form->shown_picture_size().stretched);
    QCOMPARE(form->shown_picture_size().width, twips::from_px(200));
    // A file that disappeared leaves the area empty at the next resize.
    QVERIFY(QFile::remove(pic("a.bmp")));
    form->set_outer_size(9945, 6975);
    QTRY_COMPARE(form->outer_width(), 9945.0);
    QVERIFY(pictures_settled(form));
    QVERIFY(!form->picture_shown());
}

void main_form_test::splitter_drag_and_release()
{
    click_row(1);
    // Hover in the strip between the grid (bottom 2715) and the text pane (top 2770).
    form->Form_MouseMove(2740);
    QCOMPARE(platform::current_pointer(), platform::pointer::size_ns);
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("マウスでドラッグして表示エリアのサイズを変更できます。"));
    form->Form_MouseDown();
    QVERIFY(form->splitter_dragging());

    // 300 − 470 would be negative, so the grid stops at 1000. Text2 then sits at 1525 and Image1
    // 720 below it, at 2245.
    form->Form_MouseMove(300);
    QCOMPARE(form->grid_height(), 1000.0);
    QCOMPARE(form->layout().Text2.top, 1525.0);
    QCOMPARE(form->layout().List1.top, 1525.0);
    QCOMPARE(form->layout().Image1.top, 2245.0);
    QCOMPARE(ui(form).Grid1->geometry(), px(0, 420, 9315, 1000));

    // The grid height is y − 470: 2000 − 470 = 1530. Text2's top is 420 + 1530 + 105 = 2055, and
    // Image1 is again 720 lower.
    form->Form_MouseMove(2000);
    QCOMPARE(form->grid_height(), 1530.0);
    QCOMPARE(form->layout().Text2.top, 2055.0);
    QCOMPARE(form->layout().Text2.height, 6975.0 - 3255);
    QCOMPARE(form->layout().List1.top, 2055.0);
    QCOMPARE(form->layout().Image1.top, 2775.0);
    QCOMPARE(ui(form).Text2->geometry(), px(60, 2055, 5535, 6975 - 3255));

    // Releasing keeps the last drag position and ends the drag.
    form->Form_MouseUp(2000);
    QVERIFY(pictures_settled(form));
    QVERIFY(!form->splitter_dragging());
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    QCOMPARE(form->grid_height(), 1530.0);
    QCOMPARE(form->layout().Image1.top, 2775.0);   // stays where the drag put it
    // The picture is fitted to the area it now has, at that area's corner.
    QVERIFY(form->picture_shown());
    QCOMPARE(ui(form).Image1->pos(), px(form->layout().Image1.left, 2775, 0, 0).topLeft());

    // The strip now lies between 1950 and 2055; a press outside it does nothing.
    form->Form_MouseMove(1000);
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    form->Form_MouseDown();
    QVERIFY(!form->splitter_dragging());
    form->Form_MouseMove(2000);
    QCOMPARE(platform::current_pointer(), platform::pointer::size_ns);

    // The next resize places everything by the table again, 700 below the list.
    form->set_outer_size(9945, 6975);
    QTRY_COMPARE(form->outer_width(), 9945.0);
    QVERIFY(pictures_settled(form));
    QCOMPARE(form->layout().Image1.top, 420 + 1530 + 55 + 700.0);
}

void main_form_test::splitter_drag_with_the_right_button_and_release_outside()
{
    QWidget* surface = form->form_surface();
    // Mouse tracking lets moves reach the surface with no button held.
    QVERIFY(surface->hasMouseTracking());
    // 2745 twips lies inside the strip at the start layout.
    const int strip_y = twips::to_px(2745);
    // No child covers that point, so the surface itself gets the events.
    QVERIFY(surface->childAt(300, strip_y) == nullptr);
    surface_event(QEvent::MouseMove, QPoint(300, strip_y));
    QCOMPARE(platform::current_pointer(), platform::pointer::size_ns);
    // Leaving the window takes the arrows away; coming back brings them.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(surface, &leave);
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    surface_event(QEvent::MouseMove, QPoint(300, strip_y));
    // A right-button press starts the drag just as a left one does.
    surface_event(QEvent::MouseButtonPress, QPoint(300, strip_y), Qt::RightButton);
    QVERIFY(form->splitter_dragging());
    // Moves over a control still drag while the button is held.
    const int y = 200;   // 3000 twips
    QVERIFY(surface->childAt(300, y) != nullptr);
    surface_event(QEvent::MouseMove, QPoint(300, y));
    QCOMPARE(form->grid_height(), twips::from_px(y) - 470);
    // Released far below the window: the lower limit.
    surface_event(QEvent::MouseButtonRelease, QPoint(300, 2000), Qt::RightButton);
    QVERIFY(!form->splitter_dragging());
    QCOMPARE(form->grid_height(), 6975.0 - 2725);
    QCOMPARE(form->layout().Text2.top, 6975.0 - 2200);
    QCOMPARE(form->layout().Text2.height, 1000.0);
}

void main_form_test::bare_surface_outside_the_strip_empties_the_help_line()
{
    form->help(QStringLiteral("前の案内"));
    QWidget* surface = form->form_surface();
    // 390 twips lies between the filter row and the grid's top at 420, where no child covers the
    // surface.
    const QPoint bare(300, twips::to_px(390));   // below the filters, above the grid
    QVERIFY(surface->childAt(bare) == nullptr);
    // The size pointer is set first, so the move's return to the arrow can be seen.
    platform::set_pointer(platform::pointer::size_ns);
    surface_event(QEvent::MouseMove, bare);
    QVERIFY(ui(form).Text1->text().isEmpty());
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
}

// Help line and menus.

void main_form_test::help_texts_on_mouse_over_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // true when moving over the control puts the arrow back, false when the size pointer set
    // before the move is left as it was.
    QTest::addColumn<bool>("default_pointer");
    QTest::newRow("リセット") << "Command2" << "分類１・分類２の選択を解除します。" << false;
    QTest::newRow("登録") << "Command6" << "新しい項目を登録します。" << false;
    QTest::newRow("削除") << "Command7" << "現在選択されている項目を削除します。" << false;
    QTest::newRow("訂正") << "Command8" << "現在選択されている項目を訂正します。" << false;
    QTest::newRow("grid") << "Grid1" << "クリックした項目のメモ･画像を表示します。(ﾀﾞﾌﾞﾙｸﾘｯｸで訂正)" << true;
    QTest::newRow("picture area") << "Image1" << "画像を表示するエリアです。(ﾀﾞﾌﾞﾙｸﾘｯｸで原寸表示)" << false;
    QTest::newRow("分類１ label") << "Label1" << "指定した分類１の項目だけを表示します。" << false;
    QTest::newRow("分類２ label") << "Label2" << "指定した分類２の項目だけを表示します。" << false;
    QTest::newRow("image list") << "List1" << "クリックするとその画像を表示します。(ﾀﾞﾌﾞﾙｸﾘｯｸで原寸表示)" << true;
    QTest::newRow("help line") << "Text1" << "【ペリオ】の機能・使用法のガイダンスを表示します。" << false;
    QTest::newRow("memo text") << "Text2" << "上のリストで選択した項目のメモを表示するエリアです。" << true;
}

void main_form_test::help_texts_on_mouse_over()
{
    QFETCH(QString, control);
    QFETCH(bool, default_pointer);
    QWidget* w = form->findChild<QWidget*>(control);
    QVERIFY(w);
    // Scroll views take mouse moves in their viewport, so the move is sent there.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(w))
        w = view->viewport();
    platform::set_pointer(platform::pointer::size_ns);
    move_over(w);
    QTEST(ui(form).Text1->text(), "text");
    QCOMPARE(platform::current_pointer(),
             default_pointer ? platform::pointer::arrow : platform::pointer::size_ns);
}

void main_form_test::filters_and_path_label_leave_the_help_line_alone()
{
    click_row(1);
    // Label1 writes its help text; Combo1 and its line edit must leave it in place.
    move_over(ui(form).Label1);
    move_over(ui(form).Combo1);
    move_over(ui(form).Combo1->lineEdit());
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("指定した分類１の項目だけを表示します。"));
    // Label3 and Combo2 leave it too, though Combo2's focus help would read 分類２.
    move_over(ui(form).Label3);
    move_over(ui(form).Combo2);
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("指定した分類１の項目だけを表示します。"));
}

void main_form_test::focus_writes_help_and_never_stays_in_the_help_line()
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Focus goes through Command2 each time, so each combo's setFocus is a real change of focus.
    ui(form).Command2->setFocus();
    ui(form).Combo2->setFocus();
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("指定した分類２の項目だけを表示します。"));
    ui(form).Command2->setFocus();
    ui(form).Combo1->setFocus();
    QCOMPARE(ui(form).Text1->text(), QStringLiteral("指定した分類１の項目だけを表示します。"));

    // A click on the help line moves focus on to Command6, so keys typed next cannot reach Text1.
    QTest::mouseClick(ui(form).Text1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui(form).Command6));
    const QString before = ui(form).Text1->text();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(ui(form).Text1->text(), before);
}

void main_form_test::menu_bar_order_and_captions()
{
    QStringList bar;
    for (QAction* a : form->menuBar()->actions())
        bar.append(a->text());
    QCOMPARE(bar, (QStringList{"ﾌｧｲﾙ(&F)", "全文検索(&Z)", "分類の編集(&E)", "使い方(&U)", "終了(&Q)"}));
    // The program's own commands stand above 終了, each with an access key of its own.
    QAction* album = form->findChild<QAction*>(QStringLiteral("Menu_kakidasi"));
    QAction* print = form->findChild<QAction*>(QStringLiteral("Menu_insatu"));
    QAction* sagasu = form->findChild<QAction*>(QStringLiteral("Menu_sagasu"));
    QAction* gomi = form->findChild<QAction*>(QStringLiteral("Menu_gomi"));
    QAction* torikomi = form->findChild<QAction*>(QStringLiteral("Menu_torikomi"));
    QAction* karenda = form->findChild<QAction*>(QStringLiteral("Menu_karenda"));
    QAction* omoide = form->findChild<QAction*>(QStringLiteral("Menu_omoide"));
    QAction* matome = form->findChild<QAction*>(QStringLiteral("Menu_matome"));
    QVERIFY(album && print && sagasu && gomi && torikomi && karenda && omoide && matome);
    QCOMPARE(ui(form).Menu_file->actions(),
             (QList<QAction*>{album, print, sagasu, gomi, torikomi, karenda, omoide, matome, ui(form).Menu_file_quit}));
    QCOMPARE(matome->text(), QStringLiteral("画像をメモ帳にまとめる(&T)"));
    QCOMPARE(torikomi->text(), QStringLiteral("写真からメモを作る(&I)"));
    QCOMPARE(karenda->text(), QStringLiteral("カレンダー(&K)"));
    QCOMPARE(omoide->text(), QStringLiteral("この日の思い出(&O)"));
    QCOMPARE(gomi->text(), QStringLiteral("ごみ箱(&G)"));
    QCOMPARE(sagasu->text(), QStringLiteral("見つからない画像を探す(&M)"));
    QCOMPARE(album->text(), QStringLiteral("Webアルバムの書き出し(&W)"));
    QCOMPARE(print->text(), QStringLiteral("印刷(&P)"));
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    QCOMPARE(ui(form).Menu_file_quit->text(), QStringLiteral("終了(&Q)"));
    // One mnemonic per File action: if two captions shared an access key, the set would be smaller
    // than the action count.
    QSet<QKeySequence> keys;
    for (const QAction* a : ui(form).Menu_file->actions())
        keys.insert(QKeySequence::mnemonic(a->text()));
    QCOMPARE(keys.size(), ui(form).Menu_file->actions().size());
    QCOMPARE(ui(form).Menu_bunrui_edit->actions(), (QList<QAction*>{ui(form).Menu_basyo, ui(form).Menu_hinsyu}));
    QCOMPARE(ui(form).Menu_basyo->text(), QStringLiteral("分類１(&O)"));
    QCOMPARE(ui(form).Menu_hinsyu->text(), QStringLiteral("分類２(&T)"));
}

void main_form_test::new_file_commands_stand_above_quit_in_their_order()
{
    QStringList ran;
    // Each added command takes its own object name, caption and callback.
    QAction* first = form->add_file_command("Menu_first", QStringLiteral("一番目(&1)"), [&] { ran << "first"; });
    QAction* second = form->add_file_command("Menu_second", QStringLiteral("二番目(&2)"), [&] { ran << "second"; });
    const QList<QAction*> file = ui(form).Menu_file->actions();
    // Added commands go in just above 終了, in the order they were added.
    QCOMPARE(file.mid(file.size() - 3), (QList<QAction*>{first, second, ui(form).Menu_file_quit}));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Menu_second")), second);
    // Triggering runs only that command's callback, and the order of the calls is kept.
    second->trigger();
    first->trigger();
    QCOMPARE(ran, (QStringList{"second", "first"}));
    // Running the added commands does not end the program.
    QVERIFY(!form->ended());
}

void main_form_test::menus_open_their_windows_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("window");
    QTest::newRow("全文検索") << "Menu_zenbun" << "F_zenbun";
    QTest::newRow("分類１") << "Menu_basyo" << "F_basyo";
    QTest::newRow("分類２") << "Menu_hinsyu" << "F_hinsyu";
    QTest::newRow("見つからない画像を探す") << "Menu_sagasu" << "F_sagasu";
    QTest::newRow("Webアルバムの書き出し") << "Menu_kakidasi" << "F_kakidasi";
    QTest::newRow("ごみ箱") << "Menu_gomi" << "F_gomi";
}

void main_form_test::menus_open_their_windows()
{
    QFETCH(QString, menu);
    QFETCH(QString, window);
    QAction* action = form->findChild<QAction*>(menu);
    QVERIFY(action);
    // Arms the closer, so the triggered window is seen, named and closed.
    close_next_modal();
    action->trigger();
    QCOMPARE(opened, QStringList{window});
}

void main_form_test::manual_is_opened_or_reported_missing()
{
    // The temporary folder holds no manual yet, so a message is shown and no document is opened.
    ui(form).menu_tukaikata->trigger();
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text,
             QStringLiteral("MANUAL.WRIファイルが無いので、使い方を表示できません。"));
    QCOMPARE(platform::shown_messages().at(0).title, platform::program_name);
    QVERIFY(platform::opened_documents().isEmpty());

    // A minimal file is written where the menu looks for the manual.
    QFile manual(app() + QStringLiteral("manual.wri"));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.write("{\\rtf1 }");
    manual.close();
    ui(form).menu_tukaikata->trigger();
    // Now the file is passed to the platform to open, and no second message is shown.
    QCOMPARE(platform::opened_documents(), QStringList{app() + QStringLiteral("manual.wri")});
    QCOMPARE(platform::shown_messages().size(), 1);
}

QTEST_MAIN(main_form_test)
#include "main_form_test.moc"
