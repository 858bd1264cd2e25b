/*
 * Tests the memo editor window F_kinyu by driving it against a real Main_form built on a temporary
 * program folder. Each test builds a notebook fixture, which lays down data files, starts the main
 * window on them and clears the message record. It then opens the editor in sinki or teisei mode,
 * waits with pictures_settled, and works the widgets through ui(). Message boxes are answered by
 * the callback given to platform::answer_messages_with and recorded in platform::shown_messages.
 * Results are read back from widgets, from the shared tables, and from the files as CP932 bytes.
 */
#include "app/platform.h"
#include "app/twips.h"
#include "common/controls.h"
#include "editor/f_kinyu.h"
#include "editor/f_title.h"
#include "images/f_picture.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "layout/editor_layout.h"
#include "store/notebook/save_memo.h"
#include "store/table/state.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using platform::answer;

// Lets edit_mode serve as a QTest data column; the failed-write data function adds a column of
// this type, which would not compile without it.
Q_DECLARE_METATYPE(edit_mode)

namespace {

// Short names for the two modes the editor opens in. The tests use sinki for a memo that gets a
// new number and teisei for one that keeps the number of the selected row.
const edit_mode sinki = edit_mode::sinki;
const edit_mode teisei = edit_mode::teisei;
// Message boxes raised by the editor's own checks carry this title. Picture-file and removal
// messages carry platform::program_name instead, so the tests compare each message against the
// matching one.
const QString title_bar = store::program_title;

// Expected file contents are built as text and encoded here. They then compare byte for byte with
// what the program writes, including the CRLF line ends the tests spell out.
QByteArray sj(const QString& text) { return cp932::encode(text).bytes; }

// Gives an empty array when the file cannot be opened. A missing file and an empty one therefore
// read the same, and the before/after snapshots rely only on equality.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper returns from the helper on failure and marks the test failed; the
// calling test still goes on to its own checks.
void write_lines(const QString& path, const QStringList& lines)
{
    QVERIFY(store::write_line_file(path, lines).ok);
}

// Writes a solid w by h pixel BMP at folder + name, so folder must end with a slash, as
// notebook::app() does. The natural size is what the editor's Image1 is later compared against,
// e.g. 40 x 30 for one.bmp.
QString picture_file(const QString& folder, const QString& name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    const QString path = folder + name;
    image.save(path, "BMP");
    return path;
}

// One memo in pelio.dat takes seven lines: date, category 1, category 2, title, number, and the
// created time written twice, once as created and once as updated. Memo totals are checked as 7
// line ends per memo further down.
QStringList record(const QString& date, const QString& b1, const QString& b2, const QString& title,
                   const QString& no, const QString& created)
{
    return {date, b1, b2, title, no, created, created};
}

// A program folder with the main window started on it. prepare runs before
// start-up, to lay down the data files a test needs.
struct notebook {
    // The temporary folder is removed with the fixture, so every test starts from files it laid
    // down itself.
    QTemporaryDir dir;
    // Members are destroyed in reverse order of declaration, so keeping caches above main is what
    // makes the window go first.
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;

    // The order matters. prepare writes the files before Main_form exists, Form_Load then reads
    // the folder, and only after that are the messages cleared, so start-up messages never count
    // as a test's own.
    explicit notebook(const std::function<void(const QString&)>& prepare = {})
    {
        // Called before any file of the new folder is touched, so state kept by store::file_guard
        // from an earlier test's folder cannot reach this one.
        store::file_guard::forget_all();
        // Every question defaults to "no" unless a test installs another answer; tests that remove
        // pictures switch to yes after construction.
        answer_with(answer::no);
        if (prepare)
            prepare(app());
        main = std::make_unique<Main_form>(dir.path(), caches);
        main->Form_Load();
        platform::shown_messages().clear();
    }
    // Installs one answer for every later message box. cleanup() puts back an empty answerer after
    // each test, so the choice never leaks into the next test.
    static void answer_with(answer a)
    {
        platform::answer_messages_with([a](const platform::shown_message&) { return a; });
    }
    // Always ends in '/', so the helpers below and picture_file can join a relative name straight
    // on.
    QString app() const { return dir.path() + QLatin1Char('/'); }
    QString file(const QString& relative) const { return app() + relative; }
    // kind is 'm' for the text file or 'g' for the picture list; the number is zero-padded to
    // seven digits, so memo_file('g', 7) gives memo/g0000007.txt.
    QString memo_file(char kind, int no) const
    {
        return app() + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
    }
    // Plain file names only. A folder made in a file's place by the failed-write test is not
    // listed, which is why that test expects one file fewer when the list file is blocked.
    QStringList memo_folder() const { return QDir(app() + QStringLiteral("memo")).entryList(QDir::Files); }
    // Test rows are 1-based like the memo table, while the grid model is 0-based; row 1 is model
    // row 0, the newest memo in two_memos.
    void select_row(int r) { ui(main).Grid1->setCurrentIndex(ui(main).grid->index(r - 1, 0)); }
    // The editor is shown before it is returned, so focus, visibility and widget-geometry checks
    // see a live window.
    std::unique_ptr<F_kinyu> open(edit_mode mode)
    {
        auto ed = main->new_editor(mode);
        ed->show();
        return ed;
    }
};

// Two memos: 7 with text and two pictures, 3 without any memo file.
void two_memos(const QString& app)
{
    // Lays memo 7 (2024/05/01) before memo 3 (2024/04/01), the newest first as the grid shows
    // them. Only memo 7 has an m file and a g file; the g file holds path/title line pairs.
    QDir(app).mkpath(QStringLiteral("memo"));
    const QString p1 = picture_file(app, QStringLiteral("one.bmp"), 40, 30);
    const QString p2 = picture_file(app, QStringLiteral("two.bmp"), 20, 10);
    QStringList index = record(QStringLiteral("2024/05/01"), QStringLiteral("旅行"), QStringLiteral("その他"),
                               QStringLiteral("京都"), QStringLiteral(" 7 "), QStringLiteral("2024/05/01 10:00:00"));
    index += record(QStringLiteral("2024/04/01"), QStringLiteral("園芸"), QStringLiteral("デジカメ１号"),
                    QStringLiteral("薔薇"), QStringLiteral(" 3 "), QStringLiteral("2024/04/01 09:00:00"));
    write_lines(app + QStringLiteral("pelio.dat"), index);
    write_lines(app + QStringLiteral("memo/m0000007.txt"), {QStringLiteral("一行目"), QStringLiteral("二行目")});
    write_lines(app + QStringLiteral("memo/g0000007.txt"),
                {p1, QStringLiteral("一枚目"), p2, QStringLiteral("二枚目")});
}

// What the picker does for each picture it registers.
void add_picture(F_kinyu& ed, const QString& path, const QString& title) { ed.add_picture({path, title}); }

// setEditText puts typed text into the combos, not a chosen list item, so new category names can
// be tried as well as listed ones.
void fill_fields(F_kinyu& ed, const QString& c1, const QString& c2, const QString& title)
{
    ui(ed).Combo1->setEditText(c1);
    ui(ed).Combo2->setEditText(c2);
    ui(ed).Text2->setText(title);
}

// Paired with own_titles: the tests compare the visible list with the editor's own picture records
// to prove both change together.
QStringList list_texts(const QListWidget* l)
{
    QStringList t;
    for (int i = 0; i < l->count(); ++i)
        t << l->item(i)->text();
    return t;
}

QStringList own_titles(const F_kinyu& ed) { return store::picture_titles(ed.pictures()); }
int pictures_of(const F_kinyu& ed) { return int(ed.pictures().size()); }

QStringList combo_items(const QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i)
        t << c->itemText(i);
    return t;
}

// Sent synchronously, so the widget has handled the enter before the caller writes over the help
// line.
void send_enter(QWidget* w, QPoint at = QPoint(1, 1))
{
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &e);
}

// A move of the pointer resting over w, on w's viewport for a view.
void move_over(QWidget* w, QPoint at = QPoint(2, 2))
{
    // Item views take mouse events on their viewport, not on the view itself, so the move is
    // redirected there.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(w))
        w = view->viewport();
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// k is a 0-based list row. Selecting a row may start loading its picture, so the helper waits for
// pictures_settled before the caller checks anything.
void select_entry(F_kinyu& ed, int k)
{
    ui(ed).List1->setCurrentRow(k);
    QVERIFY(pictures_settled(&ed));
}

} // namespace

// One test per behaviour of the editor; names ending in _data are QTest data functions that feed
// the test of the same name, one run per row.
class editor_test : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole suite, before any window is built.
    void initTestCase() { platform::install_fonts(); }
    // Runs after every test, including failed ones, so an answer_with from one test cannot answer
    // the next test's messages.
    void cleanup() { platform::answer_messages_with({}); }

    // Opening
    void new_memo_opens_with_today_and_empty_fields();
    void correction_opens_with_the_memo_of_the_current_row_data();
    void correction_opens_with_the_memo_of_the_current_row();
    void editor_lies_over_the_main_window_500_twips_shorter();
    void unreadable_picture_and_overlong_image_list_are_reported();
    void layout_gives_extra_room_to_text_and_picture_data();
    void layout_gives_extra_room_to_text_and_picture();
    void window_does_not_shrink_below_its_minimum();
    void picture_is_fitted_into_the_editor_area_data();
    void picture_is_fitted_into_the_editor_area();
    void enter_and_tab_move_the_focus_data();
    void enter_and_tab_move_the_focus();
    void choosing_from_a_combo_list_moves_to_the_title();
    void enter_presses_only_a_focused_button();
    void today_button_fills_the_date();
    void help_texts_reach_the_main_help_line_data();
    void help_texts_reach_the_main_help_line();
    void cancel_and_escape_leave_everything_data();
    void cancel_and_escape_leave_everything();

    // The picture list
    void clicking_a_title_shows_its_picture();
    void removing_picture_3_of_5_keeps_the_order();
    void removing_the_only_picture_empties_the_list();
    void answering_no_removes_nothing();
    void moving_picture_2_of_3_down_and_up();
    void moves_refuse_without_selection_or_at_the_ends_data();
    void moves_refuse_without_selection_or_at_the_ends();
    void title_dialog_changes_only_to_a_non_empty_title_data();
    void title_dialog_changes_only_to_a_non_empty_title();
    void title_dialog_opens_centred_on_double_click();
    void f2_retitles_the_selected_picture_from_the_keyboard();
    void add_button_opens_the_picture_picker();

    // Saving
    void new_memo_with_text_and_two_pictures_is_saved();
    void new_memo_without_text_or_pictures_writes_no_memo_file();
    void correction_that_clears_text_and_pictures_deletes_both_files();
    void checks_run_in_order_and_refuse_without_change_data();
    void checks_run_in_order_and_refuse_without_change();
    void new_category_names_reach_list_file_and_main_combo();
    void memos_of_one_date_list_the_later_registered_first();
    void new_memo_outside_the_filter_is_counted_but_not_listed();
    void notebook_of_29999_memos_refuses_every_save();
    void notebook_of_29998_memos_takes_one_more();
    void category_limit_refuses_before_anything_changes_data();
    void category_limit_refuses_before_anything_changes();
    void characters_outside_code_page_932_are_refused_data();
    void characters_outside_code_page_932_are_refused();
    void tab_in_title_or_category_keeps_the_memo_number_column();
    void failed_write_keeps_the_editor_open_and_the_files_whole_data();
    void failed_write_keeps_the_editor_open_and_the_files_whole();
    void save_button_is_disabled_while_saving();
};

// A help text and two shown pictures are put in place first, so the checks show that a new memo
// starts empty and that opening clears the main help line.
void editor_test::new_memo_opens_with_today_and_empty_fields()
{
    notebook nb(two_memos);
    nb.main->help(QStringLiteral("登録画面を起動中です。少々お待ち下さい。"));
    // The main window was showing a memo with pictures.
    nb.select_row(1);
    nb.main->Grid1_Click();
    // Guards the set-up: without two shown pictures the later emptiness checks would prove
    // nothing.
    QCOMPARE(int(nb.main->shown_pictures().size()), 2);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));

    QCOMPARE(ed->windowTitle(), title_bar);
    // The date is today's, formatted yyyy/MM/dd as in the data files.
    QCOMPARE(ui(ed).Text1->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(combo_items(ui(ed).Combo1), store::default_bunrui1());
    QCOMPARE(combo_items(ui(ed).Combo2), store::default_bunrui2());
    QCOMPARE(ui(ed).Combo1->currentText(), QString());
    QCOMPARE(ui(ed).Combo2->currentText(), QString());
    QCOMPARE(ui(ed).Text2->text(), QString());
    QCOMPARE(ui(ed).Text3->toPlainText(), QString());
    QCOMPARE(ui(ed).Label4->text(), QString());
    QCOMPARE(ui(ed).List1->count(), 0);
    QCOMPARE(pictures_of(*ed), 0);
    QVERIFY(!ed->picture_shown());
    QCOMPARE(ui(nb.main).Text1->text(), QString());
    QVERIFY(platform::shown_messages().isEmpty());
}

// Row 1 is memo 7 with text and two pictures; row 2 is memo 3, which has neither an m nor a g
// file.
void editor_test::correction_opens_with_the_memo_of_the_current_row_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("delete_first_picture");
    QTest::newRow("memo with text and pictures") << 1 << false;
    QTest::newRow("first picture file missing") << 1 << true;
    QTest::newRow("memo without memo files") << 2 << false;
}

// Checks that each field comes from the table row that the grid selection names, and that a
// missing picture file is reported but still listed.
void editor_test::correction_opens_with_the_memo_of_the_current_row()
{
    QFETCH(int, row);
    QFETCH(bool, delete_first_picture);
    notebook nb(two_memos);
    const QString p1 = nb.file(QStringLiteral("one.bmp"));
    if (delete_first_picture)
        QFile::remove(p1);
    nb.select_row(row);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));

    QCOMPARE(ed->edit_row(), row);
    // The table is indexed with the same 1-based row as the grid, so the row checked here is the
    // one selected above.
    const memo_rec& m = nb.main->notebook().tables().memo_table[size_t(row)];
    QCOMPARE(ui(ed).Text1->text(), m.date);
    QCOMPARE(ui(ed).Combo1->currentText(), m.bunrui1);
    QCOMPARE(combo_items(ui(ed).Combo1), store::default_bunrui1());
    QCOMPARE(ui(ed).Combo2->currentText(), m.bunrui2);
    QCOMPARE(ui(ed).Text2->text(), m.title);
    // A memo with no files opens with empty text and no pictures, and raises no message at all.
    if (row == 2) {
        QCOMPARE(ui(ed).Text3->toPlainText(), QString());
        QCOMPARE(ui(ed).List1->count(), 0);
        QCOMPARE(pictures_of(*ed), 0);
        QVERIFY(!ed->picture_shown());
        QCOMPARE(ui(ed).Label4->text(), QString());
        QVERIFY(platform::shown_messages().isEmpty());
        return;
    }
    QCOMPARE(ui(ed).Text3->toPlainText(), QStringLiteral("一行目\n二行目"));
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{QStringLiteral("一枚目"), QStringLiteral("二枚目")}));
    QCOMPARE(own_titles(*ed), list_texts(ui(ed).List1));
    // No list entry is selected, yet the first picture's path is in Label4 and the picture itself
    // is shown when its file exists.
    QCOMPARE(ed->selected_entry(), -1);
    QCOMPARE(ui(ed).Label4->text(), p1);
    // A missing first picture gives exactly one message, "<path>がありません。", titled with program_name
    // rather than title_bar, and leaves the picture area empty while Label4 still shows the path.
    if (delete_first_picture) {
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, p1 + QStringLiteral("がありません。"));
        QCOMPARE(platform::shown_messages().at(0).title, platform::program_name);
        QVERIFY(!ed->picture_shown());
    } else {
        QVERIFY(platform::shown_messages().isEmpty());
        QVERIFY(ed->picture_shown());
        QCOMPARE(ui(ed).Image1->pixmap().size(), QSize(40, 30));
        QCOMPARE(ed->shown_picture_path(), p1);
    }
}

// Sizes are in twips. The editor's height is rounded to whole pixels, so the 500-twip difference
// is allowed one pixel's worth of twips either way.
void editor_test::editor_lies_over_the_main_window_500_twips_shorter()
{
    notebook nb;
    nb.main->set_outer_size(12000, 9000);
    nb.main->move(40, 30);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ed->pos(), nb.main->pos());
    QCOMPARE(ed->outer_width(), nb.main->outer_width());
    QVERIFY(qAbs(ed->outer_height() - (nb.main->outer_height() - 500)) <= twips::per_pixel());
}

// Widths and heights in twips; 9450 x 6975 is the size at which the layout has no extra room, and
// 6475 is 500 shorter.
void editor_test::layout_gives_extra_room_to_text_and_picture_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::newRow("design size") << 9450.0 << 6975.0;
    QTest::newRow("800 wider, 1000 taller") << 10250.0 << 7975.0;
    QTest::newRow("minimum height") << 9450.0 << 6475.0;
}

// Worked example for "800 wider, 1000 taller": dW = 800, dH = 1000, so Text3 is 4995 + 400 = 5395
// wide and 6415 high, List1 moves to 5500, and Command1 moves to 7860. Combo2's width and List1's
// height stay fixed whatever the size.
void editor_test::layout_gives_extra_room_to_text_and_picture()
{
    QFETCH(double, W);
    QFETCH(double, H);
    // For "minimum height" dH is -500, so Text3 shrinks to 4915 high and Command1 rises to 5560;
    // negative extra room runs through the same formulas.
    const double dW = W - 9450, dH = H - 6975;
    const geometry::editor_layout l = geometry::layout_editor(W, H);
    QCOMPARE(l.Combo1.width, 3375 + dW);
    QCOMPARE(l.Combo2.left, 4620 + dW);
    QCOMPARE(l.Combo2.width, 4635.0);
    QCOMPARE(l.Text2.width, 5715 + dW);
    QCOMPARE(l.Command3.left, 8580 + dW);
    QCOMPARE(l.Text3.width, 4995 + dW / 2);
    QCOMPARE(l.Text3.height, 5415 + dH);
    QCOMPARE(l.List1.left, 5100 + dW / 2);
    QCOMPARE(l.List1.height, 1410.0);
    QCOMPARE(l.Command7.left, 6180 + dW * 5 / 8);
    QCOMPARE(l.Command5.width, 975 + dW / 8);
    QCOMPARE(l.Image1.height, 3015 + dH);
    QCOMPARE(l.Label4.top, 5700 + dH);
    QCOMPARE(l.Command1.left, 7260 + dW * 3 / 4);
    QCOMPARE(l.Command1.top, 6060 + dH);
    QCOMPARE(l.Command2.width, 2055 + dW / 4);
    // The picture-area helpers must agree with the Image1 box, as the fitting test depends on
    // them.
    QCOMPARE(geometry::editor_picture_area_width(W), l.Image1.width);
    QCOMPARE(geometry::editor_picture_area_height(H), l.Image1.height);
}

// A 100 x 100 resize must be held at the minimum of 9450 x 6475 twips, the height within two
// pixels of it. Then 2000 twips are added each way: Combo1 becomes 5375, Text3 7415, and Command1
// sits at 8760, 8060, 2555 wide, 435 high.
void editor_test::window_does_not_shrink_below_its_minimum()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ed->resize(100, 100);
    QVERIFY(pictures_settled(ed));
    QVERIFY(ed->outer_width() >= 9450);
    QVERIFY(ed->outer_height() >= 6475);
    QVERIFY(ed->outer_height() < 6475 + 2 * twips::per_pixel());
    ed->resize(twips::client_width_px(11450), twips::client_height_px(8975, false));
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ui(ed).Combo1->width(), twips::to_px(3375 + 2000));
    QCOMPARE(ui(ed).Text3->height(), twips::to_px(5415 + 2000));
    QCOMPARE(ui(ed).Command1->geometry(), twips::rect(7260 + 1500, 6060 + 2000, 2055 + 500, 435));
}

void editor_test::picture_is_fitted_into_the_editor_area_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("smaller than the area") << QSize(40, 30) << QSize(40, 30);
    // 12000 x 3000 twips into 4215 x 3015: r = 4215 / 12000, shown 4215 x 1053.75.
    QTest::newRow("too wide") << QSize(800, 200) << QSize(twips::to_px(4215), twips::to_px(1053.75));
    // 1500 x 6000 twips: r = 3015 / 6000, shown 753.75 x 3015.
    QTest::newRow("too tall") << QSize(100, 400) << QSize(twips::to_px(753.75), twips::to_px(3015));
    // A strip whose fitted height is under one pixel still shows, one pixel high.
    QTest::newRow("thin strip") << QSize(6000, 10) << QSize(twips::to_px(4215), 1);
}

void editor_test::picture_is_fitted_into_the_editor_area()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, shown);
    // The expected sizes in the data rows are worked out at 15 twips per pixel, so other screen
    // densities skip the test.
    if (twips::per_pixel() != 15)
        QSKIP("the cases are worked out at 96 dots per inch");
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    // Forces the design size, so the picture area is exactly 4215 x 3015 twips and the data rows
    // hold.
    ed->resize(twips::client_width_px(9450), twips::client_height_px(6975, false));
    QVERIFY(pictures_settled(ed));
    const QString p = picture_file(nb.app(), QStringLiteral("p.bmp"), natural.width(), natural.height());
    ed->show_picture(p);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ui(ed).Image1->pixmap().size(), shown);
    QVERIFY(platform::shown_messages().isEmpty());
    // At the design size Image1's top-left is fixed at 5100, 2940 twips.
    QCOMPARE(ui(ed).Image1->pos(), twips::rect(5100, 2940, 0, 0).topLeft());
    QCOMPARE(ed->shown_picture_path(), p);
    // Twice as much room: a large picture grows with the box, a small one keeps its size.
    ed->resize(twips::client_width_px(9450 + 2 * 4215), twips::client_height_px(6975 + 3015, false));
    QVERIFY(pictures_settled(ed));
    if (natural == shown)
        QCOMPARE(ui(ed).Image1->pixmap().size(), shown);
    else
        QVERIFY(ui(ed).Image1->pixmap().width() > shown.width());
}

// Enter and Tab both move forward. From either combo focus goes to the title, Text2, and from the
// title to Text3.
void editor_test::enter_and_tab_move_the_focus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Enter in the date") << "Text1" << int(Qt::Key_Return) << "Text2";
    QTest::newRow("Tab in the date") << "Text1" << int(Qt::Key_Tab) << "Text2";
    QTest::newRow("Enter in the title") << "Text2" << int(Qt::Key_Return) << "Text3";
    QTest::newRow("Tab in the title") << "Text2" << int(Qt::Key_Tab) << "Text3";
    QTest::newRow("Enter in category 1") << "Combo1" << int(Qt::Key_Enter) << "Text2";
    QTest::newRow("Tab in category 2") << "Combo2" << int(Qt::Key_Tab) << "Text2";
}

void editor_test::enter_and_tab_move_the_focus()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    QWidget* source = ed->findChild<QWidget*>(from);
    QVERIFY(source);
    source->setFocus();
    // The date is remembered so the test can show that Enter leaves it as it was, unlike the today
    // button.
    const QString before = from == QLatin1String("Text1") ? ui(ed).Text1->text() : QString();
    QTest::keyClick(source, Qt::Key(key));
    QCOMPARE(ed->focusWidget(), ed->findChild<QWidget*>(to));
    // The keys only move the focus: no text is typed into the fields and the editor stays open.
    QCOMPARE(ui(ed).Text3->toPlainText(), QString());
    QCOMPARE(ui(ed).Text2->text(), QString());
    QCOMPARE(ui(ed).Text1->text(), from == QLatin1String("Text1") ? before : ui(ed).Text1->text());
    QCOMPARE(ui(ed).Combo1->count(), store::default_bunrui1().size());
    QVERIFY(ed->isVisible());
}

// The signal is emitted by hand, as when an item is chosen from the drop-down list; the editor
// moves the focus on to the title.
void editor_test::choosing_from_a_combo_list_moves_to_the_title()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Combo2->setFocus();
    emit ui(ed).Combo2->activated(2);
    QCOMPARE(ed->focusWidget(), ui(ed).Text2);
}

// The editor must be the active window before any key is sent, so the key events go through it as
// when a user types.
void editor_test::enter_presses_only_a_focused_button()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    ed->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ed.get()));
    // Enter in the picture list must not reach some button of the window.
    ui(ed).List1->setFocus();
    select_entry(*ed, 1);
    QTest::keyClick(ui(ed).List1, Qt::Key_Return);
    // The date is unchanged, so Enter in the list did not press Command3, the button that fills in
    // today.
    QCOMPARE(ui(ed).Text1->text(), QStringLiteral("2024/05/01"));
    QVERIFY(ed->isVisible());
    // On a button Enter presses it.
    ui(ed).Command3->setFocus();
    QTest::keyClick(ui(ed).Command3, Qt::Key_Return);
    QCOMPARE(ui(ed).Text1->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

// The g file lists 102 pictures, all the same unreadable file. The editor keeps 100 of them and
// gives two messages: first that 2 were left out of the list file, then that the picture it tries
// to show cannot be read.
void editor_test::unreadable_picture_and_overlong_image_list_are_reported()
{
    notebook nb([](const QString& app) {
        two_memos(app);
        QFile junk(app + QStringLiteral("junk.bmp"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        QStringList lines;
        for (int i = 1; i <= 102; ++i)
            lines << app + QStringLiteral("junk.bmp") << QStringLiteral("写真%1").arg(i);
        write_lines(app + QStringLiteral("memo/g0000007.txt"), lines);
    });
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    const QString junk = nb.file(QStringLiteral("junk.bmp"));
    // Both the list widget and the editor's own records stop at 100.
    QCOMPARE(ui(ed).List1->count(), 100);
    QCOMPARE(pictures_of(*ed), 100);
    QVERIFY(!ed->picture_shown());
    QCOMPARE(ui(ed).Label4->text(), junk);
    const QList<platform::shown_message> shown = platform::shown_messages();
    QCOMPARE(shown.size(), 2);
    // The pictures past 100 would be left out by 登録: the user hears of it.
    QVERIFY(shown.at(0).text.contains(QDir::toNativeSeparators(nb.memo_file('g', 7))));
    QVERIFY(shown.at(0).text.contains(QStringLiteral("2枚")));
    // The reason in Japanese, whatever the locale, after the file's name.
    QCOMPARE(shown.at(1).text, junk + QStringLiteral("を画像として読み込めません。\n画像ファイルではありません。"));
    QCOMPARE(shown.at(1).title, title_bar);
}

// Command3 writes today's date over a memo's own date and then moves the focus to the title.
void editor_test::today_button_fills_the_date()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ui(ed).Text1->text(), QStringLiteral("2024/05/01"));
    QTest::mouseClick(ui(ed).Command3, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ui(ed).Text1->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(ed->focusWidget(), ui(ed).Text2);
}

// Each row names a control and the help text it must put on the main window's help line. Label5
// has none, and the window itself is named by its class name.
void editor_test::help_texts_reach_the_main_help_line_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("window") << "F_kinyu" << "メモの登録・訂正の画面です。";
    QTest::newRow("Label1") << "Label1" << "分類１を選択または入力して下さい。";
    QTest::newRow("Label3") << "Label3" << "分類２を選択または入力して下さい。";
    QTest::newRow("Label2") << "Label2" << "デフォルトでは、メモの登録日となります。";
    QTest::newRow("Text1") << "Text1" << "デフォルトでは、メモの登録日となります。";
    QTest::newRow("Command3") << "Command3" << "今日の日付を記入します。";
    QTest::newRow("Text2") << "Text2" << "登録するメモのタイトルを入力して下さい。";
    QTest::newRow("Text3") << "Text3" << "作業内容や観察の記録などを記入するスペースです。";
    QTest::newRow("List1") << "List1" << "クリックで画像表示。ダブルクリックで画像タイトル変更。";
    QTest::newRow("Image1") << "Image1" << "画像を表示するエリアです。";
    QTest::newRow("Command6") << "Command6" << "選択した画像を、一つ下に移動します。";
    QTest::newRow("Command7") << "Command7" << "選択した画像を、一つ上に移動します。";
    QTest::newRow("Command4") << "Command4" << "リストでタイトルを指定した画像を削除します。";
    QTest::newRow("Command5") << "Command5" << "新しい画像を追加します。";
    QTest::newRow("Command2") << "Command2" << "メモの登録・訂正を中止してメイン画面に戻ります。";
    QTest::newRow("Command1") << "Command1" << "現在の内容でメモを登録します。";
    QTest::newRow("Label5 has none") << "Label5" << "";
    QTest::newRow("Combo1 on focus") << "Combo1" << "分類１を選択または入力して下さい。";
    QTest::newRow("Combo2 on focus") << "Combo2" << "分類２を選択または入力して下さい。";
}

void editor_test::help_texts_reach_the_main_help_line()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    // findChild only searches children, so the row naming the window maps to the editor itself.
    QWidget* w = control == QLatin1String("F_kinyu") ? ed.get() : ed->findChild<QWidget*>(control);
    QVERIFY(w);
    // Combos show their help when they get focus, not on pointer movement.
    if (control.startsWith(QLatin1String("Combo"))) {
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &focus);
    } else if (w == ed.get()) {
        // A point between the category row and the title row: no control there.
        const QPoint free_spot(twips::to_px(2000), twips::to_px(380));
        QVERIFY(!ed->childAt(free_spot));
        send_enter(w, free_spot);
        nb.main->help(QStringLiteral("別の説明"));
        move_over(w, free_spot);
    } else {
        // The pointer comes to rest over the control; something else writes
        // the help line (as Shift+Tab into a combo does); the next move over
        // the control brings its text back.
        send_enter(w);
        nb.main->help(QString());
        move_over(w);
    }
    QCOMPARE(ui(nb.main).Text1->text(), text);
}

void editor_test::cancel_and_escape_leave_everything_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("中止") << false;
    QTest::newRow("Esc") << true;
}

// The answer is set to yes so the picture removal goes through. Title and pictures are changed,
// and the index and list file are snapshotted first so the test can show cancelling writes
// nothing.
void editor_test::cancel_and_escape_leave_everything()
{
    QFETCH(bool, escape);
    notebook nb(two_memos);
    notebook::answer_with(answer::yes);
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));
    const QByteArray list = read_all(nb.memo_file('g', 7));
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text2->setText(QStringLiteral("変えたタイトル"));
    select_entry(*ed, 0);
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    QCOMPARE(pictures_of(*ed), 1);
    if (escape)
        QTest::keyClick(ed.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(ui(ed).Command2, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QVERIFY(!ed->isVisible());
    // Both ways close the editor with Rejected.
    QCOMPARE(ed->result(), int(QDialog::Rejected));
    // The change stays in the editor's own pictures; nothing else is touched.
    QCOMPARE(pictures_of(*ed), 1);
    QVERIFY(nb.main->shown_pictures().empty());
    // The shared table keeps the mode and the old title; the title changed in the editor never
    // reached it.
    QCOMPARE(nb.main->notebook().tables().edit_mode, teisei);
    QCOMPARE(nb.main->notebook().tables().memo_table[1].title, QStringLiteral("京都"));
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), index);
    QCOMPARE(read_all(nb.memo_file('g', 7)), list);
}

// The click lands on the centre of the second entry in viewport coordinates, as a user's click
// would, and shows that 20 x 10 picture in its natural size.
void editor_test::clicking_a_title_shows_its_picture()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    const QRect second = ui(ed).List1->visualItemRect(ui(ed).List1->item(1));
    QTest::mouseClick(ui(ed).List1->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ed->selected_entry(), 1);
    QCOMPARE(ui(ed).Image1->pixmap().size(), QSize(20, 10));
    QCOMPARE(ui(ed).Label4->text(), nb.file(QStringLiteral("two.bmp")));
    QCOMPARE(ed->shown_picture_path(), nb.file(QStringLiteral("two.bmp")));

    // A picture file deleted meanwhile: its message, no picture, the path label stays.
    QFile::remove(nb.file(QStringLiteral("one.bmp")));
    select_entry(*ed, 0);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, nb.file(QStringLiteral("one.bmp")) + QStringLiteral("がありません。"));
    QVERIFY(!ed->picture_shown());
    QCOMPARE(ui(ed).Label4->text(), nb.file(QStringLiteral("two.bmp")));
}

// Five pictures 10 to 50 pixels wide. Removing t3 (row 2) must close the gap without reordering t4
// and t5.
void editor_test::removing_picture_3_of_5_keeps_the_order()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths << picture_file(nb.app(), QStringLiteral("p%1.bmp").arg(i), 10 * i, 10);
        add_picture(*ed, paths.last(), QStringLiteral("t%1").arg(i));
    }
    notebook::answer_with(answer::yes);
    select_entry(*ed, 2);
    QTest::mouseClick(ui(ed).Command4, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));

    // The removal asks one question naming the picture's title, with "no" as the default button.
    QCOMPARE(platform::shown_messages().size(), 1);
    const platform::shown_message q = platform::shown_messages().at(0);
    QCOMPARE(q.text, QStringLiteral("『t3』を削除してもいいですか？"));
    QCOMPARE(q.title, platform::program_name);
    QVERIFY(q.question);
    QVERIFY(!q.default_yes);
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{"t1", "t2", "t4", "t5"}));
    QCOMPARE(own_titles(*ed), list_texts(ui(ed).List1));
    QCOMPARE(ed->pictures()[2].path, paths[3]);
    QCOMPARE(ed->pictures()[3].path, paths[4]);
    // After a removal nothing is selected and the first picture (10 x 10) is shown again.
    QCOMPARE(ed->selected_entry(), -1);
    QCOMPARE(ui(ed).Label4->text(), paths[0]);
    QCOMPARE(ui(ed).Image1->pixmap().size(), QSize(10, 10));
    QVERIFY(QFile::exists(paths[2]));   // the picture file itself stays
}

// Covers removal down to an empty list: no picture, empty path label, zero records.
void editor_test::removing_the_only_picture_empties_the_list()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    add_picture(*ed, picture_file(nb.app(), QStringLiteral("p.bmp"), 10, 10), QStringLiteral("t"));
    select_entry(*ed, 0);
    QVERIFY(ed->picture_shown());
    notebook::answer_with(answer::yes);
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    QCOMPARE(ui(ed).List1->count(), 0);
    QCOMPARE(pictures_of(*ed), 0);
    QVERIFY(!ed->picture_shown());
    QCOMPARE(ui(ed).Label4->text(), QString());

    // Nothing selected (and nothing left): no question, and the count stays at 0.
    platform::shown_messages().clear();
    // With nothing selected the button gives a plain message instead of a question, and the count
    // stays at zero.
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    QCOMPARE(pictures_of(*ed), 0);
    QCOMPARE(platform::shown_messages().size(), 1);
    QVERIFY(!platform::shown_messages().at(0).question);
}

// The fixture's default answer is no, so the question is shown and declined; the list, the records
// and the selection stay as they were.
void editor_test::answering_no_removes_nothing()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    select_entry(*ed, 1);
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{QStringLiteral("一枚目"), QStringLiteral("二枚目")}));
    QCOMPARE(pictures_of(*ed), 2);
    QCOMPARE(ed->selected_entry(), 1);
}

// Three pictures 10, 20 and 30 pixels wide. t2 moves down to the end and then up twice to the top;
// the selection and the shown picture follow it.
void editor_test::moving_picture_2_of_3_down_and_up()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    QStringList paths;
    for (int i = 1; i <= 3; ++i) {
        paths << picture_file(nb.app(), QStringLiteral("p%1.bmp").arg(i), 10 * i, 10);
        add_picture(*ed, paths.last(), QStringLiteral("t%1").arg(i));
    }
    select_entry(*ed, 1);
    QTest::mouseClick(ui(ed).Command6, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{"t1", "t3", "t2"}));
    QCOMPARE(own_titles(*ed), list_texts(ui(ed).List1));
    QCOMPARE(ed->pictures()[2].path, paths[1]);
    // The selection goes with the moved picture, so the 20-pixel picture stays on show.
    QCOMPARE(ed->selected_entry(), 2);
    QCOMPARE(ui(ed).Label4->text(), paths[1]);
    QCOMPARE(ui(ed).Image1->pixmap().size(), QSize(20, 10));

    QTest::mouseClick(ui(ed).Command7, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QTest::mouseClick(ui(ed).Command7, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{"t2", "t1", "t3"}));
    QCOMPARE(ed->pictures()[0].path, paths[1]);
    QCOMPARE(ed->selected_entry(), 0);
    QVERIFY(platform::shown_messages().isEmpty());
}

// Each row gives the button (down or up), the preselected row (-1 for none) and the message
// expected.
void editor_test::moves_refuse_without_selection_or_at_the_ends_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("message");
    QTest::newRow("down, nothing selected") << true << -1 << "下に移動する画像を選んでください";
    QTest::newRow("down, the last") << true << 2 << "これより下には移動できません";
    QTest::newRow("up, nothing selected") << false << -1 << "上に移動する画像を選んでください";
    QTest::newRow("up, the first") << false << 0 << "これより上には移動できません";
}

// A refused move leaves the order and the selection as they were, and shows one message titled
// title_bar.
void editor_test::moves_refuse_without_selection_or_at_the_ends()
{
    QFETCH(bool, down);
    QFETCH(int, selected);
    QFETCH(QString, message);
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    for (int i = 1; i <= 3; ++i)
        add_picture(*ed, picture_file(nb.app(), QStringLiteral("p%1.bmp").arg(i), 10, 10), QStringLiteral("t%1").arg(i));
    if (selected >= 0)
        select_entry(*ed, selected);
    QTest::mouseClick(down ? ui(ed).Command6 : ui(ed).Command7, Qt::LeftButton);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, message);
    QCOMPARE(platform::shown_messages().at(0).title, title_bar);
    QCOMPARE(list_texts(ui(ed).List1), (QStringList{"t1", "t2", "t3"}));
    QCOMPARE(own_titles(*ed), list_texts(ui(ed).List1));
    QCOMPARE(ed->selected_entry(), selected);
}

void editor_test::title_dialog_changes_only_to_a_non_empty_title_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("変更 with a new title") << "新しい題" << "変更" << "新しい題";
    QTest::newRow("変更 with an empty title") << "" << "変更" << "二枚目";
    QTest::newRow("Enter with a new title") << "題" << "Enter" << "題";
    QTest::newRow("中止") << "新しい題" << "中止" << "二枚目";
    QTest::newRow("Esc") << "新しい題" << "Esc" << "二枚目";
}

// List1_DblClick opens F_title modally and blocks. The zero-time timer runs inside that dialog's
// event loop and answers it. If no modal F_title is found, the lambda leaves caption empty and the
// comparisons fail.
void editor_test::title_dialog_changes_only_to_a_non_empty_title()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    const QByteArray list_file = read_all(nb.memo_file('g', 7));
    select_entry(*ed, 1);
    QString caption, shown_title;
    bool closed = false;
    // Captures by reference: the lambda runs before List1_DblClick returns, and the locals outlive
    // it.
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<F_title*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto* text = dlg->findChild<QLineEdit*>(QStringLiteral("Text1"));
        caption = dlg->windowTitle();
        shown_title = text->text();
        text->setText(typed);
        if (how == QStringLiteral("変更"))
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        else if (how == QStringLiteral("中止"))
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        else
            QTest::keyClick(text, how == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Return);
        // Checked right after the answer, so each way of leaving the dialog is shown to close it.
        closed = !dlg->isVisible();
    });
    ed->List1_DblClick();
    QCOMPARE(caption, QStringLiteral("画像のタイトルを変更します。"));
    QCOMPARE(shown_title, QStringLiteral("二枚目"));
    QVERIFY(closed);
    // An empty title with 変更 keeps the old one, like 中止 and Esc do, and only the double-clicked
    // entry changes.
    QCOMPARE(ui(ed).List1->item(1)->text(), expected);
    QCOMPARE(ed->pictures()[1].title, expected);
    QCOMPARE(ui(ed).List1->item(0)->text(), QStringLiteral("一枚目"));
    QCOMPARE(ed->selected_entry(), 1);
    // The file changes only on 登録.
    QCOMPARE(read_all(nb.memo_file('g', 7)), list_file);
}

// The editor is moved first, so a dialog centred on the screen could not pass. The dialog's client
// rectangle must share the editor's centre within one pixel.
void editor_test::title_dialog_opens_centred_on_double_click()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    ed->move(100, 50);
    const QRect item = ui(ed).List1->visualItemRect(ui(ed).List1->item(0));
    QRect dialog_client;
    QString shown_title;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<F_title*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dialog_client = dlg->geometry();
        auto* text = dlg->findChild<QLineEdit*>(QStringLiteral("Text1"));
        shown_title = text->text();
        text->setText(QStringLiteral("表紙"));
        dlg->Command1_Click();
    });
    // The entry is clicked first, so the double-click acts on a selected entry.
    QTest::mouseClick(ui(ed).List1->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(ui(ed).List1->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(shown_title, QStringLiteral("一枚目"));
    QCOMPARE(ui(ed).List1->item(0)->text(), QStringLiteral("表紙"));
    QCOMPARE(ed->pictures()[0].title, QStringLiteral("表紙"));
    const QRect editor = ed->geometry();
    QVERIFY(qAbs(dialog_client.center().x() - editor.center().x()) <= 1);
    QVERIFY(qAbs(dialog_client.center().y() - editor.center().y()) <= 1);
}

// F2 on a selected entry opens the same title dialog. Return in the dialog accepts it and does not
// also close the editor.
void editor_test::f2_retitles_the_selected_picture_from_the_keyboard()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    ui(ed).List1->setFocus();
    select_entry(*ed, 1);
    QString shown_title;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<F_title*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto* text = dlg->findChild<QLineEdit*>(QStringLiteral("Text1"));
        shown_title = text->text();
        text->setText(QStringLiteral("裏表紙"));
        QTest::keyClick(text, Qt::Key_Return);
    });
    QTest::keyClick(ui(ed).List1, Qt::Key_F2);
    QCOMPARE(shown_title, QStringLiteral("二枚目"));
    QCOMPARE(ui(ed).List1->item(1)->text(), QStringLiteral("裏表紙"));
    QCOMPARE(ed->pictures()[1].title, QStringLiteral("裏表紙"));
    QVERIFY(ed->isVisible());
}

// Command5 must open F_picture as a modal child of the editor; the picker is rejected at once, and
// the editor stays open.
void editor_test::add_button_opens_the_picture_picker()
{
    notebook nb;
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    bool opened = false;
    QTimer::singleShot(0, this, [&] {
        if (auto* picker = qobject_cast<F_picture*>(QApplication::activeModalWidget())) {
            opened = picker->parentWidget() == ed.get();
            picker->reject();
        }
    });
    QTest::mouseClick(ui(ed).Command5, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QVERIFY(opened);
    QVERIFY(ed->isVisible());
}

// A new memo gets number 8, one past the last number 7. Its 2024/06/01 date is the newest, so it
// becomes row 1 and its record comes first in pelio.dat, ahead of the old index bytes.
void editor_test::new_memo_with_text_and_two_pictures_is_saved()
{
    notebook nb(two_memos);
    const QByteArray old_index = read_all(nb.file(QStringLiteral("pelio.dat")));
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->setText(QStringLiteral("2024/06/01"));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("奈良"));
    ui(ed).Text3->setPlainText(QStringLiteral("abc\n鹿"));
    const QString p1 = nb.file(QStringLiteral("one.bmp"));
    const QString p2 = nb.file(QStringLiteral("two.bmp"));
    add_picture(*ed, p1, QStringLiteral("鹿"));
    // An empty picture title is written as an empty line after its path, as the expected g file
    // shows.
    add_picture(*ed, p2, QString());
    ui(nb.main).Text2->setPlainText(QStringLiteral("view pane"));
    QTest::mouseClick(ui(ed).Command1, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));

    QVERIFY(platform::shown_messages().isEmpty());
    QVERIFY(!ed->isVisible());
    QCOMPARE(ed->result(), int(QDialog::Accepted));
    const shared_state& s = nb.main->notebook().tables();
    QCOMPARE(s.memo_total, 3);
    QCOMPARE(s.last_memo_no.numeric(), 8.0);
    QCOMPARE(s.edit_mode, sinki);
    const memo_rec& m = s.memo_table[1];
    QCOMPARE(m.memo_no.joined(), QStringLiteral("8"));
    QCOMPARE(m.created, m.updated);
    // Text is written with CRLF line ends and a final CRLF: "abc\n鹿" becomes "abc\r\n鹿\r\n".
    QCOMPARE(read_all(nb.memo_file('m', 8)), sj(QStringLiteral("abc\r\n鹿\r\n")));
    QCOMPARE(read_all(nb.memo_file('g', 8)), sj(p1 + QStringLiteral("\r\n鹿\r\n") + p2 + QStringLiteral("\r\n\r\n")));
    const QByteArray new_record = sj(QStringLiteral("2024/06/01\r\n旅行\r\nその他\r\n奈良\r\n 8 \r\n") + m.created +
                                     QStringLiteral("\r\n") + m.updated + QStringLiteral("\r\n"));
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), new_record + old_index);
    // Known category names are not added again.
    QCOMPARE(s.bunrui1_count, 9);
    QCOMPARE(combo_items(ui(nb.main).Combo1), store::default_bunrui1());
    QCOMPARE(ui(nb.main).grid->rows(), 3);
    QCOMPARE(ui(nb.main).grid->cell(1, 3), QStringLiteral("奈良"));
    QCOMPARE(ui(nb.main).grid->cell(1, 4), QStringLiteral("8"));
    QCOMPARE(nb.main->shown_rows(), 3);
    // The main title counts all memos, here 3.
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));
    // After a save the main window's view pane is emptied and Command1 is enabled again.
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    QVERIFY(ui(ed).Command1->isEnabled());
}

// With no text and no pictures neither m0000008.txt nor g0000008.txt is written, yet number 8 is
// still used up.
void editor_test::new_memo_without_text_or_pictures_writes_no_memo_file()
{
    notebook nb(two_memos);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->clear();
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("空"));
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    QCOMPARE(nb.memo_folder(), (QStringList{QStringLiteral("g0000007.txt"), QStringLiteral("m0000007.txt")}));
    QCOMPARE(nb.main->notebook().tables().last_memo_no.numeric(), 8.0);
    // An empty date sorts after every other.
    QCOMPARE(nb.main->notebook().tables().memo_table[3].title, QStringLiteral("空"));
    QCOMPARE(nb.main->notebook().tables().memo_table[3].date, QString());
}

// Clearing the text and removing both pictures deletes both memo files. The entry at row 0 is
// removed twice because the second picture moves up into row 0.
void editor_test::correction_that_clears_text_and_pictures_deletes_both_files()
{
    notebook nb(two_memos);
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    const memo_rec before = nb.main->notebook().tables().memo_table[1];
    ui(ed).Text3->clear();
    ui(ed).Text2->setText(QStringLiteral("京都・嵐山"));
    ui(ed).Text1->setText(QStringLiteral("2023/01/01"));
    notebook::answer_with(answer::yes);
    select_entry(*ed, 0);
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    select_entry(*ed, 0);
    ed->Command4_Click();
    QVERIFY(pictures_settled(ed));
    platform::shown_messages().clear();
    ed->Command1_Click();

    QVERIFY(platform::shown_messages().isEmpty());
    QVERIFY(!ed->isVisible());
    QVERIFY(!QFile::exists(nb.memo_file('m', 7)));
    QVERIFY(!QFile::exists(nb.memo_file('g', 7)));
    const shared_state& s = nb.main->notebook().tables();
    QCOMPARE(s.memo_total, 2);
    // A correction keeps its number, keeps its created time and gets a new updated time.
    QCOMPARE(s.last_memo_no.numeric(), 7.0);
    // Older date now: the corrected memo moves below memo 3.
    const memo_rec& m = s.memo_table[2];
    QCOMPARE(m.title, QStringLiteral("京都・嵐山"));
    QCOMPARE(m.memo_no.text, QStringLiteral(" 7 "));
    QCOMPARE(m.created, before.created);
    QVERIFY(m.updated != before.updated);
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));
    // Its record is now the last one in pelio.dat, since the file follows the table order.
    QVERIFY(index.endsWith(sj(QStringLiteral("2023/01/01\r\n旅行\r\nその他\r\n京都・嵐山\r\n 7 \r\n2024/05/01 10:00:00\r\n") +
                              m.updated + QStringLiteral("\r\n"))));
    QCOMPARE(ui(nb.main).grid->cell(2, 4), QStringLiteral(" 7 "));
}

// Category 1 is checked before category 2, and both before the title; only the first failing check
// is reported.
void editor_test::checks_run_in_order_and_refuse_without_change_data()
{
    QTest::addColumn<QString>("c1");
    QTest::addColumn<QString>("c2");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("everything empty") << "" << "" << "" << "分類１を入力して下さい。";
    QTest::newRow("category 1 empty, title empty") << "" << "その他" << "" << "分類１を入力して下さい。";
    QTest::newRow("category 2 empty") << "旅行" << "" << "" << "分類２を入力して下さい。";
    QTest::newRow("title empty") << "旅行" << "その他" << "" << "タイトルを入力して下さい。";
}

// A refused save keeps the editor open with its text, keeps Command1 enabled, and writes nothing.
void editor_test::checks_run_in_order_and_refuse_without_change()
{
    QFETCH(QString, c1);
    QFETCH(QString, c2);
    QFETCH(QString, title);
    QFETCH(QString, message);
    notebook nb(two_memos);
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    fill_fields(*ed, c1, c2, title);
    ui(ed).Text3->setPlainText(QStringLiteral("text"));
    QTest::mouseClick(ui(ed).Command1, Qt::LeftButton);
    QVERIFY(pictures_settled(ed));
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, message);
    QCOMPARE(platform::shown_messages().at(0).title, title_bar);
    QVERIFY(ed->isVisible());
    QVERIFY(ui(ed).Command1->isEnabled());
    QCOMPARE(ui(ed).Text3->toPlainText(), QStringLiteral("text"));
    QCOMPARE(nb.main->notebook().tables().memo_total, 2);
    QCOMPARE(nb.main->notebook().tables().last_memo_no.numeric(), 7.0);
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), index);
    QCOMPARE(nb.memo_folder().size(), 2);
}

// The name differs only in character width from a listed one. It becomes entry 10 of the category
// 1 list, and bunrui1.dat is rewritten with all ten names. The main combos keep their filter
// texts, so the grid still shows only その他 memos.
void editor_test::new_category_names_reach_list_file_and_main_combo()
{
    notebook nb(two_memos);
    ui(nb.main).Combo2->setEditText(QStringLiteral("その他"));   // a filter is set
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    // A name differing only in width from a listed one ("雑メモ") counts as new.
    fill_fields(*ed, QStringLiteral("雑ﾒﾓ"), QStringLiteral("その他"), QStringLiteral("題"));
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    QStringList names = store::default_bunrui1();
    names << QStringLiteral("雑ﾒﾓ");
    QCOMPARE(nb.main->notebook().tables().bunrui1_count, 10);
    QCOMPARE(nb.main->notebook().tables().bunrui1_list[10], QStringLiteral("雑ﾒﾓ"));
    QCOMPARE(read_all(nb.file(QStringLiteral("bunrui1.dat"))), sj(names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    QCOMPARE(combo_items(ui(nb.main).Combo1), names);
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
    QCOMPARE(ui(nb.main).Combo2->currentText(), QStringLiteral("その他"));
    QCOMPARE(nb.main->notebook().tables().bunrui2_count, 7);
    // The grid follows the filter: the new memo and memo 7, not memo 3.
    QCOMPARE(ui(nb.main).grid->rows(), 2);

    // A main combo with an empty list does not take the new name as its filter.
    auto ed2 = nb.open(sinki);
    ui(nb.main).Combo2->clear();
    ui(nb.main).Combo2->setEditText(QString());
    fill_fields(*ed2, QStringLiteral("旅行"), QStringLiteral("新しい機材"), QStringLiteral("題2"));
    ed2->Command1_Click();
    QCOMPARE(combo_items(ui(nb.main).Combo2), QStringList{QStringLiteral("新しい機材")});
    QCOMPARE(ui(nb.main).Combo2->currentText(), QString());
    QCOMPARE(ui(nb.main).grid->rows(), 4);
    QVERIFY(read_all(nb.file(QStringLiteral("bunrui2.dat"))).endsWith(sj(QStringLiteral("その他\r\n新しい機材\r\n"))));
}

// A memo with the same date as memo 7 but a later created time is listed above it.
void editor_test::memos_of_one_date_list_the_later_registered_first()
{
    notebook nb(two_memos);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->setText(QStringLiteral("2024/05/01"));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("後から"));
    ed->Command1_Click();
    QCOMPARE(ui(nb.main).grid->cell(1, 3), QStringLiteral("後から"));
    QCOMPARE(ui(nb.main).grid->cell(2, 3), QStringLiteral("京都"));
    QCOMPARE(ui(nb.main).grid->cell(3, 3), QStringLiteral("薔薇"));

    // Equal in date and created: the earlier order stays.
    shared_state& s = nb.main->notebook().tables_for_fixtures();
    s.memo_table.change(1, [&](memo_rec& m) { m.created = s.memo_table[2].created; });
    const QString first = s.memo_table[1].title;
    // Assigning a new editor to ed destroys the previous one.
    ed = nb.open(sinki);
    ui(ed).Text1->setText(QStringLiteral("2000/01/01"));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("古い"));
    ed->Command1_Click();
    QCOMPARE(s.memo_table[1].title, first);
    QCOMPARE(s.memo_table[4].title, QStringLiteral("古い"));
}

// With a category 1 filter of 園芸 only memo 3 is listed, yet the window title counts all 3 memos.
void editor_test::new_memo_outside_the_filter_is_counted_but_not_listed()
{
    notebook nb(two_memos);
    ui(nb.main).Combo1->setEditText(QStringLiteral("園芸"));
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("題"));
    ed->Command1_Click();
    QCOMPARE(ui(nb.main).grid->rows(), 1);
    QCOMPARE(ui(nb.main).grid->cell(1, 3), QStringLiteral("薔薇"));
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));
}

namespace {

// Fills the table with n memos dated 2000/01/01, numbered 1 to n.
void fill_memos(shared_state& s, int n)
{
    // Only the in-memory table is filled; pelio.dat keeps what the fixture wrote until a save
    // writes the whole table.
    for (int i = 1; i <= n; ++i) {
        s.memo_table.set(size_t(i), memo_rec{QStringLiteral("2000/01/01"), QStringLiteral("旅行"), QStringLiteral("その他"),
                                             QStringLiteral("memo %1").arg(i), vvalue::from_number(i),
                                             QStringLiteral("2000/01/01 00:00:00"), QStringLiteral("2000/01/01 00:00:00")});
    }
    s.memo_total = n;
    s.last_memo_no = vvalue::from_number(n);
}

} // namespace

// With 29999 memos both modes are refused with the same message, even a correction that would add
// no memo. The count and pelio.dat stay unchanged.
void editor_test::notebook_of_29999_memos_refuses_every_save()
{
    notebook nb;
    fill_memos(nb.main->notebook().tables_for_fixtures(), 29999);
    // Refreshes the grid from the filled table so select_row finds row 1.
    nb.main->list_all_memos();
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));
    for (edit_mode mode : {sinki, teisei}) {
        nb.select_row(1);
        auto ed = nb.open(mode);
        QVERIFY(pictures_settled(ed));
        fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("題"));
        platform::shown_messages().clear();
        ed->Command1_Click();
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("これ以上メモを登録できません。"));
        QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("メモの数が限界(30000)を越えます"));
        QVERIFY(ed->isVisible());
    }
    QCOMPARE(nb.main->notebook().tables().memo_total, 29999);
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), index);
}

// With 29998 memos one more is taken. Its 2099 date puts it first and shifts the others down one
// row. pelio.dat then holds all 29999 memos at 7 lines each.
void editor_test::notebook_of_29998_memos_takes_one_more()
{
    notebook nb;
    fill_memos(nb.main->notebook().tables_for_fixtures(), 29998);
    nb.main->list_all_memos();
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->setText(QStringLiteral("2099/12/31"));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("最新"));
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    QCOMPARE(nb.main->notebook().tables().memo_total, 29999);
    QCOMPARE(nb.main->notebook().tables().memo_table[1].title, QStringLiteral("最新"));
    QCOMPARE(nb.main->notebook().tables().memo_table[2].title, QStringLiteral("memo 1"));
    QCOMPARE(nb.main->notebook().tables().memo_table[29999].title, QStringLiteral("memo 29998"));
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))).count("\r\n"), 7 * 29999);
    QCOMPARE(ui(nb.main).grid->rows(), 29999);
}

void editor_test::category_limit_refuses_before_anything_changes_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("category 1") << 1 << "これ以上分類１を登録できません。" << "分類１の数が限界(1000)を越えます";
    QTest::newRow("category 2") << 2 << "これ以上分類２を登録できません。" << "分類２の数が限界(1000)を越えます";
}

// The chosen list is filled to 999 names, so a new name in it is refused. The other combo also
// gets a new name, and it must not be stored either.
void editor_test::category_limit_refuses_before_anything_changes()
{
    QFETCH(int, list);
    QFETCH(QString, message);
    QFETCH(QString, title);
    notebook nb(two_memos);
    shared_state& s = nb.main->notebook().tables_for_fixtures();
    // These are references into the shared table, so the names and the count written here change
    // the notebook itself; the list is indexed from 1.
    std::vector<QString>& names = list == 1 ? s.bunrui1_list : s.bunrui2_list;
    int& count = list == 1 ? s.bunrui1_count : s.bunrui2_count;
    for (int i = 1; i <= 999; ++i)
        names[size_t(i)] = QStringLiteral("n%1").arg(i);
    count = 999;
    const QString file = nb.file(list == 1 ? QStringLiteral("bunrui1.dat") : QStringLiteral("bunrui2.dat"));
    const QByteArray category_file = read_all(file);
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));

    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    // The other list gets a new name too: it must not be stored either.
    fill_fields(*ed, list == 1 ? QStringLiteral("新1") : QStringLiteral("旅行"),
                QStringLiteral("新2"), QStringLiteral("題"));
    ui(ed).Text3->setPlainText(QStringLiteral("本文"));
    add_picture(*ed, nb.file(QStringLiteral("one.bmp")), QStringLiteral("絵"));
    // Two attempts in a row must each be refused the same way, with no count, number, file or memo
    // folder change.
    for (int attempt = 0; attempt < 2; ++attempt) {
        platform::shown_messages().clear();
        ed->Command1_Click();
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, message);
        QCOMPARE(platform::shown_messages().at(0).title, title);
        QVERIFY(ed->isVisible());
        QCOMPARE(s.memo_total, 2);
        QCOMPARE(s.last_memo_no.numeric(), 7.0);
        QCOMPARE(s.edit_mode, sinki);
        QCOMPARE(count, 999);
        QCOMPARE(list == 1 ? s.bunrui2_count : s.bunrui1_count, list == 1 ? 7 : 9);
        QCOMPARE(nb.memo_folder().size(), 2);
        QCOMPARE(read_all(file), category_file);
        QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), index);
    }
    // Listed names then save the memo exactly once.
    ui(ed).Combo1->setEditText(list == 1 ? QStringLiteral("n5") : QStringLiteral("旅行"));
    ui(ed).Combo2->setEditText(list == 1 ? QStringLiteral("その他") : QStringLiteral("n5"));
    platform::shown_messages().clear();
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    QCOMPARE(s.memo_total, 3);
    QCOMPARE(s.last_memo_no.numeric(), 8.0);
    QCOMPARE(nb.memo_folder().size(), 4);
}

void editor_test::characters_outside_code_page_932_are_refused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600
    const QString rare = QString::fromUtf8("\xF0\xA0\xAE\xB7");    // U+20BB7
    QTest::newRow("title") << "title" << QStringLiteral("旅") + emoji << "タイトル";
    QTest::newRow("category 1") << "c1" << rare + QStringLiteral("田") << "分類１";
    QTest::newRow("category 2") << "c2" << emoji << "分類２";
    QTest::newRow("date") << "date" << emoji << "日付";
    QTest::newRow("text") << "text" << QStringLiteral("本文") + rare << "メモの本文";
    QTest::newRow("picture title") << "picture" << emoji << "画像1のタイトル";
}

// Each row puts characters that code page 932 cannot hold into one field of memo 7's correction.
// The message must name the field, followed by に, and contain those characters; nothing is saved.
void editor_test::characters_outside_code_page_932_are_refused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, named);
    notebook nb(two_memos);
    const QByteArray index = read_all(nb.file(QStringLiteral("pelio.dat")));
    const QByteArray text = read_all(nb.memo_file('m', 7));
    nb.select_row(1);
    auto ed = nb.open(teisei);
    QVERIFY(pictures_settled(ed));
    if (field == QLatin1String("title"))
        ui(ed).Text2->setText(value);
    else if (field == QLatin1String("c1"))
        ui(ed).Combo1->setEditText(value);
    else if (field == QLatin1String("c2"))
        ui(ed).Combo2->setEditText(value);
    else if (field == QLatin1String("date"))
        ui(ed).Text1->setText(value);
    else if (field == QLatin1String("text"))
        ui(ed).Text3->setPlainText(value);
    else
        ui(ed).List1->item(0)->setText(value);
    ed->Command1_Click();
    QCOMPARE(platform::shown_messages().size(), 1);
    const QString shown = platform::shown_messages().at(0).text;
    QVERIFY2(shown.startsWith(named + QStringLiteral("に")), qPrintable(shown));
    QVERIFY(shown.contains(cp932::unmappable_chars(value)));
    QCOMPARE(platform::shown_messages().at(0).title, title_bar);
    QVERIFY(ed->isVisible());
    QCOMPARE(nb.main->notebook().tables().edit_mode, teisei);
    QCOMPARE(nb.main->notebook().tables().bunrui1_count, 9);
    QCOMPARE(nb.main->notebook().tables().memo_table[1].title, QStringLiteral("京都"));
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))), index);
    QCOMPARE(read_all(nb.memo_file('m', 7)), text);
}

// Tabs and line breaks in a title or category become single spaces: "x\ty\nz" is stored as "x y z"
// and "a\tb" as "a b".
void editor_test::tab_in_title_or_category_keeps_the_memo_number_column()
{
    notebook nb(two_memos);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->setText(QStringLiteral("2030/01/01"));
    fill_fields(*ed, QStringLiteral("a\tb"), QStringLiteral("その他"), QStringLiteral("x\ty\nz"));
    add_picture(*ed, nb.file(QStringLiteral("one.bmp")), QStringLiteral("line\rbreak"));
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    const memo_rec& m = nb.main->notebook().tables().memo_table[1];
    QCOMPARE(m.title, QStringLiteral("x y z"));
    QCOMPARE(m.bunrui1, QStringLiteral("a b"));
    QCOMPARE(nb.main->notebook().tables().bunrui1_list[10], QStringLiteral("a b"));
    // The number column still holds 8, and pelio.dat has 3 memos x 7 = 21 lines.
    QCOMPARE(ui(nb.main).grid->cell(1, 4), QStringLiteral("8"));
    QCOMPARE(read_all(nb.file(QStringLiteral("pelio.dat"))).count("\r\n"), 21);
    // The picture title's carriage return does not add a line to the g file: one path and one
    // title make two lines.
    QCOMPARE(read_all(nb.memo_file('g', 8)).count("\r\n"), 2);
    // The grid finds the memo again from its row.
    nb.select_row(1);
    auto again = nb.open(teisei);
    QCOMPARE(again->edit_row(), 1);
    QCOMPARE(ui(again).Text2->text(), QStringLiteral("x y z"));
}

// Each row names the file whose write is made to fail, for a memo with a new number or for a
// correction of memo 7.
void editor_test::failed_write_keeps_the_editor_open_and_the_files_whole_data()
{
    QTest::addColumn<edit_mode>("mode");
    QTest::addColumn<QString>("blocked");
    QTest::newRow("new memo, index cannot be written") << sinki << "pelio.dat";
    QTest::newRow("new memo, category file cannot be written") << sinki << "bunrui1.dat";
    QTest::newRow("new memo, text file cannot be written") << sinki << "memo/m0000008.txt";
    QTest::newRow("correction, index cannot be written") << teisei << "pelio.dat";
    QTest::newRow("correction, list file cannot be written") << teisei << "memo/g0000007.txt";
}

void editor_test::failed_write_keeps_the_editor_open_and_the_files_whole()
{
    QFETCH(edit_mode, mode);
    QFETCH(QString, blocked);
    // The five files are snapshotted, so every file but the blocked one can be shown to be
    // unchanged.
    notebook nb(two_memos);
    const QStringList files = {QStringLiteral("pelio.dat"), QStringLiteral("bunrui1.dat"),
                               QStringLiteral("bunrui2.dat"), QStringLiteral("memo/m0000007.txt"),
                               QStringLiteral("memo/g0000007.txt")};
    QHash<QString, QByteArray> before;
    for (const QString& f : files)
        before[f] = read_all(nb.file(f));
    nb.select_row(1);
    auto ed = nb.open(mode);
    QVERIFY(pictures_settled(ed));
    ui(ed).Text1->setText(QStringLiteral("2030/01/01"));
    fill_fields(*ed, QStringLiteral("新しい分類"), QStringLiteral("その他"), QStringLiteral("新しい題"));
    ui(ed).Text3->setPlainText(QStringLiteral("新しい本文"));
    if (mode == sinki)
        add_picture(*ed, nb.file(QStringLiteral("one.bmp")), QStringLiteral("絵"));
    else
        ui(ed).List1->item(0)->setText(QStringLiteral("変えた"));

    // A folder where the file should be: the write fails as on a read-only disk.
    const QString path = nb.file(blocked);
    // The file's bytes are kept so they can be put back once the folder is removed; m0000008.txt
    // does not exist yet, so it saves as empty.
    const QByteArray saved = read_all(path);
    QFile::remove(path);
    QVERIFY(QDir().mkdir(path));
    ed->Command1_Click();

    QCOMPARE(platform::shown_messages().size(), 1);
    QVERIFY2(platform::shown_messages().at(0).text.contains(store::native(path)),
             qPrintable(platform::shown_messages().at(0).text));
    QVERIFY(ed->isVisible());
    // After the failure the editor stays open with its fields, Command1 is enabled, and the counts
    // and table rows are as before.
    QVERIFY(ui(ed).Command1->isEnabled());
    QCOMPARE(ui(ed).Text2->text(), QStringLiteral("新しい題"));
    const shared_state& s = nb.main->notebook().tables();
    QCOMPARE(s.memo_total, 2);
    QCOMPARE(s.last_memo_no.numeric(), 7.0);
    QCOMPARE(s.bunrui1_count, 9);
    QCOMPARE(s.edit_mode, mode);
    QCOMPARE(s.memo_table[1].title, QStringLiteral("京都"));
    QCOMPARE(s.memo_table[2].title, QStringLiteral("薔薇"));
    QCOMPARE(ui(nb.main).Combo1->count(), 9);
    for (const QString& f : files)
        if (f != blocked)
            QCOMPARE(read_all(nb.file(f)), before[f]);
    // When the list file's place is a folder, memo_folder lists only m0000007.txt, as it counts
    // files alone.
    QCOMPARE(nb.memo_folder().size(), blocked == QStringLiteral("memo/g0000007.txt") ? 1 : 2);

    // With the folder gone the same 登録 saves once, under the next number.
    QVERIFY(QDir().rmdir(path));
    // Only files that existed are written back, so the new memo's text file is left for the save
    // to create.
    if (!saved.isEmpty())
        QVERIFY(store::write_bytes(path, saved).ok);
    platform::shown_messages().clear();
    // The folder in the file's place was another program's doing, and the
    // program noted it: those notes are not this save's.
    store::take_file_notices();
    ed->Command1_Click();
    QVERIFY(platform::shown_messages().isEmpty());
    QVERIFY(!ed->isVisible());
    QCOMPARE(s.memo_total, mode == sinki ? 3 : 2);
    QCOMPARE(s.last_memo_no.numeric(), mode == sinki ? 8.0 : 7.0);
    // The second save succeeds in both modes and stores the new category, so the count rises from
    // 9 to 10.
    QCOMPARE(s.bunrui1_count, 10);
}

// The grid model is reset during the save while the main list refills. Command1 must be disabled
// at that moment, exactly once, and enabled again afterwards.
void editor_test::save_button_is_disabled_while_saving()
{
    notebook nb(two_memos);
    auto ed = nb.open(sinki);
    QVERIFY(pictures_settled(ed));
    fill_fields(*ed, QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("題"));
    QList<bool> enabled_during_refill;
    connect(ui(nb.main).grid, &QAbstractItemModel::modelReset, this,
            [&] { enabled_during_refill << ui(ed).Command1->isEnabled(); });
    ed->Command1_Click();
    QCOMPARE(enabled_during_refill, QList<bool>{false});
    QVERIFY(ui(ed).Command1->isEnabled());
}

// Builds the application object and runs every private slot of editor_test in declaration order.
QTEST_MAIN(editor_test)
#include "editor_test.moc"
