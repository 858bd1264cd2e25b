// The windows together, as a user drives them from the main window: every
// secondary window is opened by its real opener and answered while it is modal.
#include "app/platform.h"
#include "categories/f_basyo.h"
#include "common/controls.h"
#include "common/files.h"
#include "editor/f_kinyu.h"
#include "editor/f_title.h"
#include "images/f_gensun.h"
#include "images/f_picture.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/pictures/picker.h"
#include "store/table/state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using platform::answer;

namespace {

// Text files in the notebook are compared as CP932 bytes, the encoding the memo and category files
// are written in.
QByteArray sj(const QString& text) { return cp932::encode(text).bytes; }

// Lets every picture asked for come, as a user waits to see it.
void settle()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(pictures_settled(top));
}

// A double-click as the platform delivers it: press, release, double-click, release.
void double_click(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    settle();
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
}

// Types text key by key; QTest::keyClicks takes Latin-1 only.
void type(QWidget* w, const QString& text)
{
    // One key event per character with Qt::Key_unknown, so each character, Japanese text included,
    // arrives as typed text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces a text box's text as a user does: select all, then type.
void retype(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    // With the text all selected, one Backspace removes it, as a user would.
    QTest::keyClick(e, Qt::Key_Backspace);
    type(e, text);
}

// Chooses an entry from a combo box's drop-down list with the mouse.
void choose(QComboBox* c, const QString& text)
{
    const int i = c->findText(text, Qt::MatchExactly);
    // The entry must already be in the list; choose never adds one.
    QVERIFY2(i >= 0, qPrintable(text));
    c->showPopup();
    QAbstractItemView* view = c->view();
    // Scrolls the entry into view first, so its rectangle is on screen and the click hits it.
    view->scrollTo(view->model()->index(i, 0));
    const QRect r = view->visualRect(view->model()->index(i, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    // Confirms that the click, not a call, changed the combo's text.
    QCOMPARE(c->currentText(), text);
}

// Chooses a list entry by clicking it.
void click_entry(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    // Scrolls first, so the item rectangle is on screen when clicked.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    settle();
}

void double_click_entry(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    list->scrollToItem(item);
    double_click(list->viewport(), list->visualItemRect(item).center());
}

QStringList file_lines(const QString& path)
{
    const QByteArray b = testfiles::bytes(path);
    // Decoded from CP932 and split on CRLF. The empty piece after the last CRLF is dropped, so
    // "a\r\nb\r\n" gives ["a", "b"].
    QStringList out = cp932::decode(b).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A stamp written as yyyy/MM/dd hh:mm:ss, for example 2024/06/01 10:00:00.
const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

} // namespace

class integration_test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registering_a_memo_with_pictures_from_the_picker_shows_it_everywhere();
    void correcting_from_a_grid_double_click_rewrites_the_memo_files();
    void deleting_in_a_filtered_grid_removes_the_selected_memo();
    void a_search_hit_is_corrected_as_the_memo_it_names();
    void category_editor_feeds_the_filter_and_deletes_a_names_memos();
    void quitting_and_restarting_keeps_every_memo_and_its_numbering();
    void a_cancelled_editor_leaves_the_view_pane_on_its_memo();

private:
    // Runs act on the next modal window. A window that act leaves open is
    // closed afterwards, so a failed check cannot leave the test waiting.
    void on_modal(const char* expected_class, std::function<void(QWidget*)> act, bool* ran);
    void start();
    void click_row(int r);
    void menu(QAction* action, QMenu* from = nullptr);
    QString app() const { return dir->path() + QLatin1Char('/'); }
    QString memo_file(char kind, int no) const
    {
        // Seven digits padded with zeros: kind 'm' and number 5 give memo/m0000005.txt.
        return app() + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
    }
    QStringList grid_column(int c) const;
    // Walks the picker's drive and folder lists to folder, as a user does.
    void open_folder(F_picture* p, const QString& folder);
    // Registers the chosen file of the picker under title (the file name when empty).
    void register_file(F_picture* p, const QString& file, const QString& title);
    QString picture(const QString& name, int w, int h, const QColor& c);
    void write_notebook();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> pictures;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> form;
};

// Fonts are installed once for the whole run.
void integration_test::initTestCase() { platform::install_fonts(); }

void integration_test::init()
{
    // Both resets keep one test from seeing another's file state or the folder the picker last
    // showed.
    store::file_guard::forget_all();
    store::reset_picker_run();
    dir = std::make_unique<QTemporaryDir>();
    pictures = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid() && pictures->isValid());
    // Every message is answered yes, which confirms each deletion the tests ask for. The record of
    // shown messages starts empty.
    platform::answer_messages_with([](const platform::shown_message&) { return answer::yes; });
    platform::shown_messages().clear();
}

void integration_test::cleanup()
{
    // Removes polling timers whose window never opened, so none fires during the next test. This
    // happens before the window is destroyed.
    qDeleteAll(findChildren<QTimer*>(QStringLiteral("on_modal")));
    form.reset();
    platform::release_single_instance();
    platform::answer_messages_with(nullptr);
    dir.reset();
    pictures.reset();
}

void integration_test::start()
{
    // The notebook folder is the temporary dir. Pictures live in a separate temporary dir.
    form = std::make_unique<Main_form>(dir->path(), caches);
    QVERIFY(form->Form_Load());
    form->show();
    // Waits until the window is on screen, so clicks at computed positions land.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void integration_test::on_modal(const char* expected_class, std::function<void(QWidget*)> act, bool* ran)
{
    *ran = false;
    // Polled until a new modal window is open: pictures arriving in the
    // background let the event loop run before the window opens.
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* poll = new QTimer(this);
    poll->setObjectName(QStringLiteral("on_modal"));
    // An interval of 0 fires on every pass of the event loop, including the nested loop that a
    // modal window runs, so the window is answered from inside it.
    poll->setInterval(0);
    connect(poll, &QTimer::timeout, this, [poll, before, expected_class, act, ran] {
        QPointer<QWidget> w = QApplication::activeModalWidget();
        if (!w || w == before)
            return;
        // Stopped before act runs, since act may open another modal window and nested loops would
        // otherwise fire this timer again.
        poll->stop();
        poll->deleteLater();
        // The class name decides whether act runs. ran is set only when it does, so the caller's
        // QVERIFY(ran) fails on a wrong window.
        const bool expected = w->inherits(expected_class);
        if (expected) {
            *ran = true;
            act(w);
        }
        // act may already have closed or deleted the window; the QPointer is then null. A dialog
        // still visible is rejected so its loop ends.
        if (w && w->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->done(QDialog::Rejected);
        }
        // QVERIFY in the lambda records the failure and returns from the lambda only.
        QVERIFY2(expected, expected_class);
    });
    poll->start();
}

void integration_test::click_row(int r)
{
    // r counts grid rows from 1 while model rows count from 0: row 1 is index 0.
    const QModelIndex i = ui(form).grid->index(r - 1, 0);
    ui(form).Grid1->scrollTo(i);
    const QRect cell = ui(form).Grid1->visualRect(i);
    // An invalid rectangle means the cell is not on screen, so a click would land nowhere.
    QVERIFY(cell.isValid());
    QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    // The click must make r the main window's current row.
    QCOMPARE(form->current_row(), r);
}

void integration_test::menu(QAction* action, QMenu* from)
{
    QMenuBar* bar = form->menuBar();
    if (!from) {
        // With no menu given, the action sits on the menu bar itself and is clicked there.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
        return;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(from->menuAction()).center());
    // The menu opens as a popup; the test waits until it is shown before clicking the action
    // inside it.
    QTRY_VERIFY(from->isVisible());
    QTest::mouseClick(from, Qt::LeftButton, {}, from->actionGeometry(action).center());
}

QStringList integration_test::grid_column(int c) const
{
    QStringList out;
    // Grid rows are read from 1 up to and including rows().
    for (int r = 1; r <= ui(form).grid->rows(); ++r)
        out << ui(form).grid->cell(r, c);
    return out;
}

QString integration_test::picture(const QString& name, int w, int h, const QColor& c)
{
    // Every test picture sits in one folder, 写真, inside the pictures temp dir and apart from the
    // notebook.
    QDir().mkpath(pictures->path() + QStringLiteral("/写真"));
    const QString path = pictures->path() + QStringLiteral("/写真/") + name;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    // A picture that cannot be written ends the run, since later steps would compare against a
    // file that does not exist.
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void integration_test::open_folder(F_picture* p, const QString& folder)
{
    // The root drive holds every folder.
    int root = -1;
    for (size_t i = 0; i < p->drives().size(); ++i)
        if (p->drives()[i].root == QLatin1String("/"))
            root = int(i);
    QVERIFY(root >= 0);
    // Changed only when needed, since setting the same index again would not reload the lists.
    if (ui(p).Drive1->currentIndex() != root)
        ui(p).Drive1->setCurrentIndex(root);
    // The top of the folder list is the drive's root.
    double_click_entry(ui(p).Dir1, 0);
    QCOMPARE(p->dir_path(), QStringLiteral("/"));
    QString at = QStringLiteral("/");
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        int row = -1;
        for (int i = 0; i < ui(p).Dir1->count(); ++i)
            if (ui(p).Dir1->item(i)->text().trimmed() == part && i > 0)
                row = i;
        QVERIFY2(row > 0, qPrintable(part));
        double_click_entry(ui(p).Dir1, row);
        // Builds the expected path one folder at a time: "/" plus tmp gives /tmp, then /tmp/name.
        at = store::with_separator(at) + part;
        QCOMPARE(p->dir_path(), at);
    }
}

void integration_test::register_file(F_picture* p, const QString& file, const QString& title)
{
    const QList<QListWidgetItem*> found = ui(p).File1->findItems(file, Qt::MatchExactly);
    // Exactly one entry must carry the file name.
    QCOMPARE(found.size(), 1);
    click_entry(ui(p).File1, ui(p).File1->row(found.first()));
    QCOMPARE(ui(p).Text1->text(), file);   // the file name is the default title
    QVERIFY(p->preview_shown());
    QVERIFY(p->windowTitle().startsWith(QStringLiteral("画像ﾌｧｲﾙの日付：")));
    if (!title.isEmpty())
        retype(ui(p).Text1, title);
    // After registering, the title box is emptied and the preview hidden, ready for the next file.
    click(ui(p).Command2);
    QVERIFY(ui(p).Text1->text().isEmpty());
    QVERIFY(!p->preview_shown());
}

// Three memos laid down as the program writes them.
void integration_test::write_notebook()
{
    const QString a = picture(QStringLiteral("a.bmp"), 60, 40, Qt::red);
    const QString b = picture(QStringLiteral("b.jpg"), 30, 50, Qt::green);
    const QString c = picture(QStringLiteral("c.bmp"), 20, 20, Qt::blue);
    QDir().mkpath(app() + QStringLiteral("memo"));
    // Seven lines per memo: date, 分類１, 分類２, title, padded number and two stamps. Memos 5, 3 and 2
    // are listed in that order.
    const QStringList index = {
        QStringLiteral("2024/06/01"), QStringLiteral("旅行"), QStringLiteral("その他"), QStringLiteral("京都の寺"),
        QStringLiteral(" 5 "), QStringLiteral("2024/06/01 10:00:00"), QStringLiteral("2024/06/01 10:00:00"),
        QStringLiteral("2024/05/20"), QStringLiteral("園芸"), QStringLiteral("その他"), QStringLiteral("薔薇の剪定"),
        QStringLiteral(" 3 "), QStringLiteral("2024/05/20 09:00:00"), QStringLiteral("2024/05/20 09:00:00"),
        QStringLiteral("2024/05/01"), QStringLiteral("旅行"), QStringLiteral("デジカメ１号"), QStringLiteral("奈良の鹿"),
        QStringLiteral(" 2 "), QStringLiteral("2024/05/01 08:00:00"), QStringLiteral("2024/05/01 08:00:00")};
    testfiles::put(app() + store::index_file, testfiles::lines(index));
    // The first line, " 5 ", matches the highest memo number in the index. After memo 6 is saved
    // and the program quits, the restart test reads " 6 " here.
    testfiles::put(app() + store::settings_file,
                   testfiles::lines({QStringLiteral(" 5 "), QStringLiteral(" 0 "), QStringLiteral(" 1500 "),
                                     QStringLiteral(" 1500 "), QStringLiteral(" 6975 "), QStringLiteral(" 9450 "),
                                     QStringLiteral(" 2295 ")}));
    testfiles::put(memo_file('m', 5), sj(QStringLiteral("金閣寺と銀閣寺\r\n紅葉が見頃\r\n")));
    // A picture list alternates path and title: memo 5 has a, b and c, and memo 2 has c alone.
    // Memo 3 has no picture list.
    testfiles::put(memo_file('g', 5), testfiles::lines({a, QStringLiteral("金閣"), b, QStringLiteral("銀閣"), c,
                                                        QStringLiteral("庭")}));
    testfiles::put(memo_file('m', 3), sj(QStringLiteral("冬の剪定\r\n")));
    testfiles::put(memo_file('m', 2), sj(QStringLiteral("鹿せんべい\r\n")));
    testfiles::put(memo_file('g', 2), testfiles::lines({c, QStringLiteral("鹿")}));
}

void integration_test::registering_a_memo_with_pictures_from_the_picker_shows_it_everywhere()
{
    const QString a = picture(QStringLiteral("a.bmp"), 60, 40, Qt::red);
    const QString b = picture(QStringLiteral("b.jpg"), 30, 50, Qt::green);
    picture(QStringLiteral("z.bmp"), 10, 10, Qt::black);
    start();
    // A fresh notebook already holds one memo, the one at the top of the index below.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (1件)"));

    bool editor_ran = false, picker_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QCOMPARE(ed->windowTitle(), store::program_title);
        // Laid over the main window, 500 twips shorter.
        QCOMPARE(ed->pos(), form->pos());
        QVERIFY(qAbs(ed->outer_width() - form->outer_width()) <= 15);
        QVERIFY(qAbs(ed->outer_height() - (form->outer_height() - 500)) <= 15);
        choose(ui(ed).Combo1, QStringLiteral("旅行"));
        ui(ed).Combo2->setFocus();
        // A name not in the list, typed and confirmed with Return, becomes the memo's 分類２ and is
        // added to the category file.
        type(ui(ed).Combo2->lineEdit(), QStringLiteral("新しいカメラ"));
        QTest::keyClick(ui(ed).Combo2->lineEdit(), Qt::Key_Return);
        type(ui(ed).Text2, QStringLiteral("京都旅行"));
        retype(ui(ed).Text1, QStringLiteral("2024/05/03"));
        ui(ed).Text3->setFocus();
        type(ui(ed).Text3, QStringLiteral("一行目"));
        QTest::keyClick(ui(ed).Text3, Qt::Key_Return);
        type(ui(ed).Text3, QStringLiteral("二行目"));

        // Registered before Command5 is clicked, because the picker runs its own loop and the
        // click returns only after it closes.
        on_modal("F_picture", [&](QWidget* pw) {
            auto* p = static_cast<F_picture*>(pw);
            QCOMPARE(p->pos(), ed->pos());
            QCOMPARE(p->windowTitle(), QStringLiteral("登録する画像ファイルを選択して、タイトルを入力して下さい。"));
            open_folder(p, pictures->path() + QStringLiteral("/写真"));
            // a.bmp, b.jpg and z.bmp.
            QCOMPARE(ui(p).File1->count(), 3);
            register_file(p, QStringLiteral("a.bmp"), QStringLiteral("表紙"));
            // The file still chosen after a registration previews again when clicked.
            click_entry(ui(p).File1, 0);
            QCOMPARE(ui(p).Text1->text(), QStringLiteral("a.bmp"));
            QVERIFY(p->preview_shown());
            register_file(p, QStringLiteral("b.jpg"), QString());
            // Each registration reaches the editor's list at once, while the picker is still open.
            QCOMPARE(ui(ed).List1->count(), 2);
            click(ui(p).Command1);
        }, &picker_ran);
        click(ui(ed).Command5);
        QVERIFY(picker_ran);
        QCOMPARE(ui(ed).List1->count(), 2);
        QCOMPARE(ui(ed).List1->item(0)->text(), QStringLiteral("表紙"));
        QCOMPARE(ui(ed).List1->item(1)->text(), QStringLiteral("b.jpg"));
        // Nothing is shown until an entry is clicked.
        QVERIFY(!ed->picture_shown());
        click_entry(ui(ed).List1, 1);
        QCOMPARE(ui(ed).Label4->text(), b);
        QVERIFY(ed->picture_shown());
        click(ui(ed).Command1);
        QVERIFY(!ed->isVisible());
    }, &editor_ran);
    click(ui(form).Command6);
    QVERIFY(editor_ran);
    QVERIFY(platform::shown_messages().isEmpty());

    // The grid under no filter, the caption and every file the save wrote.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (2件)"));
    QCOMPARE(grid_column(3).last(), QStringLiteral("京都旅行"));
    // The memo from the index shows its padded " 1 "; the new memo shows a bare "2".
    QCOMPARE(grid_column(4), QStringList({QStringLiteral(" 1 "), QStringLiteral("2")}));
    QCOMPARE(testfiles::bytes(memo_file('m', 2)), sj(QStringLiteral("一行目\r\n二行目\r\n")));
    QCOMPARE(testfiles::bytes(memo_file('g', 2)),
             testfiles::lines({a, QStringLiteral("表紙"), b, QStringLiteral("b.jpg")}));
    const QStringList index = file_lines(app() + store::index_file);
    // Two memos of seven lines each.
    QCOMPARE(index.size(), 14);
    QCOMPARE(testfiles::bytes(app() + store::index_file), testfiles::lines(index));
    // The memo present from the start is dated today.
    QCOMPARE(index.mid(0, 5), QStringList({store::date_text(store::now()), QStringLiteral("雑メモ"),
                                           QStringLiteral("その他"), QStringLiteral("【ペリオ】ご利用のお礼"),
                                           QStringLiteral(" 1 ")}));
    QCOMPARE(index.mid(7, 5), QStringList({QStringLiteral("2024/05/03"), QStringLiteral("旅行"),
                                           QStringLiteral("新しいカメラ"), QStringLiteral("京都旅行"),
                                           QStringLiteral(" 2 ")}));
    // A new memo's two stamps are equal and in the stamp format.
    QVERIFY(stamp.match(index.at(12)).hasMatch() && index.at(12) == index.at(13));
    QVERIFY(testfiles::bytes(app() + store::bunrui2_file).endsWith(sj(QStringLiteral("その他\r\n新しいカメラ\r\n"))));
    QCOMPARE(ui(form).Combo2->findText(QStringLiteral("新しいカメラ")), ui(form).Combo2->count() - 1);
    // The new category is the last entry of Combo2, but the filter stays empty.
    QVERIFY(ui(form).Combo2->currentText().isEmpty());

    // The filters find it.
    choose(ui(form).Combo2, QStringLiteral("新しいカメラ"));
    QCOMPARE(grid_column(3), QStringList{QStringLiteral("京都旅行")});
    // Filters combine: 新しいカメラ and 雑メモ together match no memo.
    choose(ui(form).Combo1, QStringLiteral("雑メモ"));
    QCOMPARE(ui(form).grid->rows(), 0);
    // Command2 clears the filters, and both memos return.
    click(ui(form).Command2);
    QCOMPARE(ui(form).grid->rows(), 2);
    choose(ui(form).Combo1, QStringLiteral("旅行"));
    QCOMPARE(grid_column(3), QStringList{QStringLiteral("京都旅行")});

    // Its row shows the text, the titles, the first picture and its path.
    click_row(1);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("一行目\n二行目"));
    QCOMPARE(ui(form).List1->count(), 2);
    QCOMPARE(ui(form).List1->item(1)->text(), QStringLiteral("b.jpg"));
    QCOMPARE(ui(form).List1->currentRow(), 0);
    QVERIFY(form->picture_shown());
    QCOMPARE(ui(form).Label3->text(), a);
    // Red from a.bmp, the memo's first picture.
    QCOMPARE(ui(form).Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));

    // The viewer steps to picture 2; Esc leaves it in the main window.
    bool viewer_ran = false;
    on_modal("F_gensun", [&](QWidget* w) {
        auto* v = static_cast<F_gensun*>(w);
        QCOMPARE(v->windowTitle(), a + QStringLiteral("　（画像をクリックすると閉じます）"));
        QCOMPARE(ui(v).Text1->toPlainText(), QStringLiteral("表紙"));
        // Command3 steps to the next picture.
        click(ui(v).Command3);
        QCOMPARE(ui(v).Text1->toPlainText(), QStringLiteral("b.jpg"));
        QCOMPARE(v->windowTitle(), b + QStringLiteral("　（画像をクリックすると閉じます）"));
        QCOMPARE(ui(v).Image1->image().size(), QSize(30, 50));
        auto* bar = v->findChild<QMenuBar*>();
        QVERIFY(bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(ui(v).gensun_menu_file).center());
        // The file menu shows the picture path as a message. The record is then cleared for the
        // check after the viewer closes.
        QCOMPARE(platform::shown_messages().last().text, b);
        platform::shown_messages().clear();
        QTest::keyClick(v, Qt::Key_Escape);
        QVERIFY(!v->isVisible());
    }, &viewer_ran);
    double_click(ui(form).Image1, QPoint(5, 5));
    QVERIFY(viewer_ran);
    // The main window now shows picture 2, b.jpg, while List1 still has entry 0 selected.
    QCOMPARE(ui(form).Label3->text(), b);
    // b.jpg is a lossy JPEG, so green is checked within bounds rather than exactly.
    QVERIFY(ui(form).Image1->pixmap().toImage().pixelColor(5, 5).green() > 200);
    QVERIFY(ui(form).Image1->pixmap().toImage().pixelColor(5, 5).red() < 60);
    QCOMPARE(ui(form).List1->currentRow(), 0);
    QVERIFY(platform::shown_messages().isEmpty());
    // The entry still selected after the viewer shows its own picture again.
    click_entry(ui(form).List1, 0);
    QCOMPARE(ui(form).Label3->text(), a);
    QCOMPARE(ui(form).Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    // Clicking the selected entry returns to picture 1.
    QCOMPARE(form->shown_picture_no(), 1);
    // A double-click on an entry opens the viewer on that picture.
    viewer_ran = false;
    on_modal("F_gensun", [&](QWidget* w) {
        auto* v = static_cast<F_gensun*>(w);
        QCOMPARE(ui(v).Text1->toPlainText(), QStringLiteral("b.jpg"));
        click(ui(v).Command3);
        // On the last picture, Command3 shows a message instead of moving.
        QCOMPARE(platform::shown_messages().last().text, QStringLiteral("次の画像はありません"));
        // A click on the image closes the viewer.
        QTest::mouseClick(ui(v).Image1, Qt::LeftButton, {}, QPoint(3, 3));
    }, &viewer_ran);
    double_click_entry(ui(form).List1, 1);
    QVERIFY(viewer_ran);
    QCOMPARE(ui(form).Label3->text(), b);
    platform::shown_messages().clear();

    // A second picker opening in the run starts in the folder last shown.
    editor_ran = picker_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QCOMPARE(ui(ed).List1->count(), 0);
        on_modal("F_picture", [&](QWidget* pw) {
            auto* p = static_cast<F_picture*>(pw);
            // init resets the picker's memory between tests only, so within one run it reopens in
            // 写真.
            QCOMPARE(p->dir_path(), pictures->path() + QStringLiteral("/写真"));
            QTest::keyClick(p, Qt::Key_Escape);
        }, &picker_ran);
        click(ui(ed).Command5);
        QTest::keyClick(ed, Qt::Key_Escape);
    }, &editor_ran);
    click(ui(form).Command6);
    QVERIFY(editor_ran && picker_ran);
    // Leaving with Esc saves nothing; the count stays at two.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (2件)"));
}

void integration_test::correcting_from_a_grid_double_click_rewrites_the_memo_files()
{
    write_notebook();
    start();
    const QString a = pictures->path() + QStringLiteral("/写真/a.bmp");
    const QString b = pictures->path() + QStringLiteral("/写真/b.jpg");
    const QString c = pictures->path() + QStringLiteral("/写真/c.bmp");
    // The main window is enlarged first, so the editor must follow the new size within the same
    // tolerance.
    form->resize(form->width() + 200, form->height() + 100);
    choose(ui(form).Combo1, QStringLiteral("旅行"));
    QCOMPARE(grid_column(3), QStringList({QStringLiteral("京都の寺"), QStringLiteral("奈良の鹿")}));

    click_row(1);
    bool editor_ran = false, title_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QVERIFY(qAbs(ed->outer_width() - form->outer_width()) <= 15);
        QVERIFY(qAbs(ed->outer_height() - (form->outer_height() - 500)) <= 15);
        QCOMPARE(ui(ed).Text2->text(), QStringLiteral("京都の寺"));
        QCOMPARE(ui(ed).Text3->toPlainText(), QStringLiteral("金閣寺と銀閣寺\n紅葉が見頃"));
        QCOMPARE(ui(ed).List1->count(), 3);
        QCOMPARE(ui(ed).Label4->text(), a);
        retype(ui(ed).Text2, QStringLiteral("京都の古寺"));
        // Remove 金閣, move 庭 up, retitle 銀閣.
        click_entry(ui(ed).List1, 0);
        QCOMPARE(ui(ed).Label4->text(), a);
        // Command4 removes the selected picture after a question, answered yes.
        click(ui(ed).Command4);
        QCOMPARE(ui(ed).List1->count(), 2);
        click_entry(ui(ed).List1, 1);
        QCOMPARE(ui(ed).Label4->text(), c);
        // Command7 moves the selected entry up one place, and the selection moves with it.
        click(ui(ed).Command7);
        QCOMPARE(ui(ed).List1->item(0)->text(), QStringLiteral("庭"));
        QCOMPARE(ui(ed).List1->currentRow(), 0);
        on_modal("F_title", [&](QWidget* tw) {
            auto* t = static_cast<F_title*>(tw);
            QCOMPARE(ui(t).Text1->text(), QStringLiteral("銀閣"));
            retype(ui(t).Text1, QStringLiteral("銀閣寺"));
            click(ui(t).Command1);
        }, &title_ran);
        // A double-click on an entry opens the title window for it.
        double_click_entry(ui(ed).List1, 1);
        QVERIFY(title_ran);
        QCOMPARE(ui(ed).List1->item(1)->text(), QStringLiteral("銀閣寺"));
        click(ui(ed).Command1);
    }, &editor_ran);
    double_click(ui(form).Grid1->viewport(), ui(form).Grid1->visualRect(ui(form).grid->index(0, 0)).center());
    QVERIFY(editor_ran);
    // The only message is the removal question.
    QCOMPARE(platform::shown_messages().size(), 1);   // the question of 画像削除
    QCOMPARE(platform::shown_messages().first().text, QStringLiteral("『金閣』を削除してもいいですか？"));

    QCOMPARE(testfiles::bytes(memo_file('g', 5)),
             testfiles::lines({c, QStringLiteral("庭"), b, QStringLiteral("銀閣寺")}));
    // The text was not edited, so its file is unchanged.
    QCOMPARE(testfiles::bytes(memo_file('m', 5)), sj(QStringLiteral("金閣寺と銀閣寺\r\n紅葉が見頃\r\n")));
    const QStringList index = file_lines(app() + store::index_file);
    // Three memos of seven lines each.
    QCOMPARE(index.size(), 21);
    QCOMPARE(index.mid(0, 6), QStringList({QStringLiteral("2024/06/01"), QStringLiteral("旅行"),
                                           QStringLiteral("その他"), QStringLiteral("京都の古寺"),
                                           QStringLiteral(" 5 "), QStringLiteral("2024/06/01 10:00:00")}));
    // Saving changes the second stamp and leaves the first.
    QVERIFY(index.at(6) != index.at(5));
    QCOMPARE(grid_column(3), QStringList({QStringLiteral("京都の古寺"), QStringLiteral("奈良の鹿")}));
    QCOMPARE(ui(form).Combo1->currentText(), QStringLiteral("旅行"));
    // The caption counts all three memos, while the filtered grid shows two.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));

    // 訂正 on the second row of the filtered grid edits 奈良の鹿; clearing its text
    // and pictures removes both memo files.
    editor_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QCOMPARE(ui(ed).Text2->text(), QStringLiteral("奈良の鹿"));
        ui(ed).Text3->selectAll();
        QTest::keyClick(ui(ed).Text3, Qt::Key_Delete);
        click_entry(ui(ed).List1, 0);
        click(ui(ed).Command4);
        QCOMPARE(ui(ed).List1->count(), 0);
        click(ui(ed).Command1);
    }, &editor_ran);
    // Row 2 of the filtered grid is memo 2. Command8 opens the editor on the current row.
    click_row(2);
    click(ui(form).Command8);
    QVERIFY(editor_ran);
    // A memo with no text and no pictures keeps neither file.
    QVERIFY(!QFileInfo::exists(memo_file('m', 2)));
    QVERIFY(!QFileInfo::exists(memo_file('g', 2)));
    // Removing an entry never deletes the picture file itself.
    QVERIFY(QFileInfo::exists(c));
    // The memos read from the index keep their padded numbers.
    QCOMPARE(grid_column(4), QStringList({QStringLiteral(" 5 "), QStringLiteral(" 2 ")}));
}

void integration_test::deleting_in_a_filtered_grid_removes_the_selected_memo()
{
    write_notebook();
    start();
    // Memos 5 and 3 carry その他 in 分類２.
    choose(ui(form).Combo2, QStringLiteral("その他"));
    QCOMPARE(grid_column(3), QStringList({QStringLiteral("京都の寺"), QStringLiteral("薔薇の剪定")}));
    click_row(2);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("冬の剪定"));

    bool ran = false;
    on_modal("F_sakujo", [&](QWidget* w) {
        auto* d = static_cast<F_sakujo*>(w);
        QCOMPARE(d->windowTitle(), QStringLiteral("メモの削除"));
        // While the dialog is open, the main window's Text1 shows what Command1 will do.
        QCOMPARE(ui(form).Text1->text(), QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。"));
        click(ui(d).Command1);
    }, &ran);
    click(ui(form).Command7);
    QVERIFY(ran);
    QCOMPARE(grid_column(3), QStringList{QStringLiteral("京都の寺")});
    QCOMPARE(ui(form).Combo2->currentText(), QStringLiteral("その他"));
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (2件)"));
    // With its memo gone, the text pane is empty.
    QVERIFY(ui(form).Text2->toPlainText().isEmpty());
    QVERIFY(!QFileInfo::exists(memo_file('m', 3)));
    QVERIFY(QFileInfo::exists(memo_file('m', 5)) && QFileInfo::exists(memo_file('m', 2)));
    const QStringList index = file_lines(app() + store::index_file);
    QCOMPARE(index.size(), 14);
    // Memo 5 still starts the index, and memo 2 follows at the next seven-line block.
    QCOMPARE(index.at(3), QStringLiteral("京都の寺"));
    QCOMPARE(index.at(10), QStringLiteral("奈良の鹿"));

    // やっぱりダメ changes nothing.
    ran = false;
    // Command2 closes the dialog without deleting.
    on_modal("F_sakujo", [&](QWidget* w) { click(ui(static_cast<F_sakujo*>(w)).Command2); }, &ran);
    click_row(1);
    click(ui(form).Command7);
    QVERIFY(ran);
    QCOMPARE(file_lines(app() + store::index_file), index);
    QCOMPARE(ui(form).grid->rows(), 1);
}

void integration_test::a_search_hit_is_corrected_as_the_memo_it_names()
{
    write_notebook();
    start();
    // A filter set before the search, to show that the search clears it.
    choose(ui(form).Combo1, QStringLiteral("園芸"));
    bool ran = false;
    on_modal("F_zenbun", [&](QWidget* w) {
        auto* z = static_cast<F_zenbun*>(w);
        QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
        type(ui(z).Text1, QStringLiteral("鹿"));
        // Return in the search box runs no search; the grid keeps its one row.
        QTest::keyClick(ui(z).Text1, Qt::Key_Return);   // Enter starts nothing
        QCOMPARE(ui(form).grid->rows(), 1);
        // Memo text and picture titles as the program stored them.
        for (const QString& only_in_files : {QStringLiteral("紅葉"), QStringLiteral("庭")}) {
            retype(ui(z).Text1, only_in_files);
            click(ui(z).Command1);
            QCOMPARE(grid_column(3), QStringList{QStringLiteral("京都の寺")});
        }
        retype(ui(z).Text1, QStringLiteral("鹿"));
        click(ui(z).Command1);
        QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
        click(ui(z).Command2);
    }, &ran);
    menu(ui(form).Menu_zenbun);
    QVERIFY(ran);
    // The last search, 鹿, leaves memo 2 in the grid.
    QCOMPARE(grid_column(3), QStringList{QStringLiteral("奈良の鹿")});
    QVERIFY(ui(form).Combo1->currentText().isEmpty());
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));

    bool editor_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QCOMPARE(ui(ed).Text2->text(), QStringLiteral("奈良の鹿"));
        QCOMPARE(ui(ed).Text3->toPlainText(), QStringLiteral("鹿せんべい"));
        retype(ui(ed).Text2, QStringLiteral("奈良公園の鹿"));
        click(ui(ed).Command1);
    }, &editor_ran);
    click_row(1);
    click(ui(form).Command8);
    QVERIFY(editor_ran);
    const QStringList index = file_lines(app() + store::index_file);
    // The third block of the index: memo 2's title sits at position 17.
    QCOMPARE(index.at(17), QStringLiteral("奈良公園の鹿"));
    QCOMPARE(index.at(3), QStringLiteral("京都の寺"));
    QCOMPARE(index.at(10), QStringLiteral("薔薇の剪定"));
    QCOMPARE(ui(form).grid->rows(), 3);   // the save lists under the emptied filters
}

void integration_test::category_editor_feeds_the_filter_and_deletes_a_names_memos()
{
    write_notebook();
    start();
    bool ran = false;
    on_modal("F_basyo", [&](QWidget* w) {
        auto* e = static_cast<category_editor*>(w);
        QCOMPARE(e->windowTitle(), QStringLiteral("分類１の編集"));
        type(ui(e).Text1, QStringLiteral("山歩き"));
        // Command6 adds the typed name at the end of the list.
        click(ui(e).Command6);
        QCOMPARE(ui(e).List1->item(ui(e).List1->count() - 1)->text(), QStringLiteral("山歩き"));
        click_entry(ui(e).List1, ui(e).List1->count() - 1);
        // Command1 moves the selected name up one place, so it becomes second from last.
        click(ui(e).Command1);
        QCOMPARE(ui(e).List1->item(ui(e).List1->count() - 2)->text(), QStringLiteral("山歩き"));
        QTest::keyClick(e, Qt::Key_Escape);
    }, &ran);
    menu(ui(form).Menu_basyo, ui(form).Menu_bunrui_edit);
    QVERIFY(ran);
    // The default names with 山歩き placed before the last one; the file and Combo1 must both match
    // this.
    QStringList expected = store::default_bunrui1();
    expected.insert(expected.size() - 1, QStringLiteral("山歩き"));
    QCOMPARE(testfiles::bytes(app() + store::bunrui1_file), testfiles::lines(expected));
    QStringList combo;
    for (int i = 0; i < ui(form).Combo1->count(); ++i)
        combo << ui(form).Combo1->itemText(i);
    QCOMPARE(combo, expected);
    QCOMPARE(ui(form).grid->rows(), 3);

    // メモ削除 of 旅行 after a filter on 分類２.
    choose(ui(form).Combo2, QStringLiteral("その他"));
    click_row(1);
    ran = false;
    on_modal("F_basyo", [&](QWidget* w) {
        auto* e = static_cast<category_editor*>(w);
        click_entry(ui(e).List1, 1);
        QCOMPARE(ui(e).List1->currentItem()->text(), QStringLiteral("旅行"));
        // Command5 deletes the memos filed under the selected name, after a question answered yes,
        // and removes the name.
        click(ui(e).Command5);
    }, &ran);
    menu(ui(form).Menu_basyo, ui(form).Menu_bunrui_edit);
    QVERIFY(ran);
    QCOMPARE(grid_column(3), QStringList{QStringLiteral("薔薇の剪定")});
    QVERIFY(ui(form).Combo2->currentText().isEmpty());
    // Memos 5 and 2 filed under 旅行 are gone, which leaves memo 3.
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (1件)"));
    QVERIFY(ui(form).Text2->toPlainText().isEmpty() && ui(form).List1->count() == 0);
    for (int no : {5, 2})
        QVERIFY(!QFileInfo::exists(memo_file('m', no)) && !QFileInfo::exists(memo_file('g', no)));
    QVERIFY(QFileInfo::exists(memo_file('m', 3)));
    // The memos' pictures are left on disk.
    QVERIFY(QFileInfo::exists(pictures->path() + QStringLiteral("/写真/a.bmp")));
    // One memo remains, seven lines.
    QCOMPARE(file_lines(app() + store::index_file).size(), 7);
    expected.removeAll(QStringLiteral("旅行"));
    QCOMPARE(testfiles::bytes(app() + store::bunrui1_file), testfiles::lines(expected));

    // 分類２ opens the twin window, which hands its list to Combo2 alone.
    ran = false;
    on_modal("F_hinsyu", [&](QWidget* w) {
        auto* e = static_cast<category_editor*>(w);
        QCOMPARE(e->windowTitle(), QStringLiteral("分類２の編集"));
        type(ui(e).Text1, QStringLiteral("スマホ"));
        click(ui(e).Command6);
        QTest::keyClick(e, Qt::Key_Escape);
    }, &ran);
    menu(ui(form).Menu_hinsyu, ui(form).Menu_bunrui_edit);
    QVERIFY(ran);
    QCOMPARE(ui(form).Combo2->itemText(ui(form).Combo2->count() - 1), QStringLiteral("スマホ"));
    QCOMPARE(ui(form).Combo1->findText(QStringLiteral("旅行")), 1);   // refilled only by its own editor
}

void integration_test::quitting_and_restarting_keeps_every_memo_and_its_numbering()
{
    write_notebook();
    start();
    bool ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        choose(ui(ed).Combo1, QStringLiteral("街角"));
        choose(ui(ed).Combo2, QStringLiteral("その他"));
        type(ui(ed).Text2, QStringLiteral("新しいメモ"));
        retype(ui(ed).Text1, QStringLiteral("2024/07/01"));
        click(ui(ed).Command1);
    }, &ran);
    click(ui(form).Command6);
    QVERIFY(ran);
    // The memo saved in this run shows a bare "6"; the memos read from the index keep their padded
    // numbers.
    QCOMPARE(grid_column(4), QStringList({QStringLiteral("6"), QStringLiteral(" 5 "), QStringLiteral(" 3 "),
                                          QStringLiteral(" 2 ")}));

    form->resize(form->width() + 150, form->height() + 90);
    form->move(form->pos() + QPoint(30, 20));
    // A grid height, a window position and a window size changed before quitting, then checked
    // after restarting.
    form->set_grid_height(3000);
    const QPoint place = form->pos();
    const QSize size = form->size();
    menu(ui(form).Menu_quit);
    QVERIFY(form->ended());
    QVERIFY(!form->isVisible());
    const QByteArray index = testfiles::bytes(app() + store::index_file);
    // Quitting writes the settings with " 6 " first, the last number given out.
    QCOMPARE(file_lines(app() + store::settings_file).first(), QStringLiteral(" 6 "));
    // Written once: a later close of the window writes nothing.
    const QByteArray settings = testfiles::bytes(app() + store::settings_file);
    QFile::remove(app() + store::settings_file);
    // The settings file was removed, so any write by this close would make it appear again.
    form->close();
    QVERIFY(!QFileInfo::exists(app() + store::settings_file));
    QVERIFY(platform::shown_messages().isEmpty());

    // Restart on the same folder: the window where it was left.
    form.reset();
    store::file_guard::forget_all();
    // Restores the settings the quit wrote, so the restart reads them.
    testfiles::put(app() + store::settings_file, settings);
    start();
    QCOMPARE(form->pos(), place);
    QCOMPARE(form->size(), size);
    QCOMPARE(form->grid_height(), 3000.0);
    QCOMPARE(testfiles::bytes(app() + store::index_file), index);
    QCOMPARE(form->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (4件)"));
    // After the restart, memo 6 also shows as " 6 ", like every memo read from the index.
    QCOMPARE(grid_column(4), QStringList({QStringLiteral(" 6 "), QStringLiteral(" 5 "), QStringLiteral(" 3 "),
                                          QStringLiteral(" 2 ")}));
    // Once more without the settings file: the counter comes from the index.
    form->shut_down();
    form.reset();
    store::file_guard::forget_all();
    QFile::remove(app() + store::settings_file);
    start();
    // Row 2 is memo 5, with its text and three pictures.
    click_row(2);
    QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("金閣寺と銀閣寺\n紅葉が見頃"));
    QCOMPARE(ui(form).List1->count(), 3);

    // The memo saved in the last run is corrected by its " 6 " row; a new memo gets 7.
    ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        QCOMPARE(ui(ed).Text2->text(), QStringLiteral("新しいメモ"));
        type(ui(ed).Text3, QStringLiteral("本文"));
        click(ui(ed).Command1);
    }, &ran);
    // Row 1 is memo 6, saved in the first run. Its text goes to m0000006.
    click_row(1);
    click(ui(form).Command8);
    QVERIFY(ran);
    QCOMPARE(testfiles::bytes(memo_file('m', 6)), sj(QStringLiteral("本文\r\n")));
    ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        choose(ui(ed).Combo1, QStringLiteral("雲"));
        choose(ui(ed).Combo2, QStringLiteral("その他"));
        type(ui(ed).Text2, QStringLiteral("夕焼け"));
        type(ui(ed).Text3, QStringLiteral("赤い"));
        click(ui(ed).Command1);
    }, &ran);
    click(ui(form).Command6);
    QVERIFY(ran);
    // The next new memo gets 7, counted from the index because no settings file was present.
    QVERIFY(QFileInfo::exists(memo_file('m', 7)));
    menu(ui(form).Menu_file_quit, ui(form).Menu_file);
    QVERIFY(form->ended());
    const QStringList lines = file_lines(app() + store::index_file);
    QStringList numbers;
    // The number is the fifth line of each seven-line block: 4, 11, 18 and so on.
    for (int i = 4; i < lines.size(); i += 7)
        numbers << lines.at(i);
    QCOMPARE(numbers, QStringList({QStringLiteral(" 7 "), QStringLiteral(" 6 "), QStringLiteral(" 5 "),
                                   QStringLiteral(" 3 "), QStringLiteral(" 2 ")}));
    // Quitting again writes 7 as the first settings line.
    QCOMPARE(file_lines(app() + store::settings_file).first(), QStringLiteral(" 7 "));
}

void integration_test::a_cancelled_editor_leaves_the_view_pane_on_its_memo()
{
    write_notebook();
    const QString a = pictures->path() + QStringLiteral("/写真/a.bmp");
    picture(QStringLiteral("z.bmp"), 10, 10, Qt::black);
    start();
    click_row(1);
    QCOMPARE(ui(form).Label3->text(), a);
    // Samples near the corner, which the picture's single colour covers.
    auto shown_colour = [&] { return ui(form).Image1->pixmap().toImage().pixelColor(1, 1); };
    QCOMPARE(shown_colour(), QColor(Qt::red));

    // 登録, a picture added from the picker, then 中止.
    bool ran = false, picker_ran = false;
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        on_modal("F_picture", [&](QWidget* pw) {
            auto* p = static_cast<F_picture*>(pw);
            open_folder(p, pictures->path() + QStringLiteral("/写真"));
            register_file(p, QStringLiteral("z.bmp"), QString());
            click(ui(p).Command1);
        }, &picker_ran);
        click(ui(ed).Command5);
        QCOMPARE(ui(ed).List1->count(), 1);
        // Command2 leaves the editor without saving the picture just added.
        click(ui(ed).Command2);
    }, &ran);
    click(ui(form).Command6);
    QVERIFY(ran && picker_ran);
    // 訂正 showing the memo's third picture, then 中止.
    on_modal("F_kinyu", [&](QWidget* w) {
        auto* ed = static_cast<F_kinyu*>(w);
        // Selecting the third entry shows c.bmp in the editor's own pane, not in the main window.
        click_entry(ui(ed).List1, 2);
        QCOMPARE(ui(ed).Label4->text(), pictures->path() + QStringLiteral("/写真/c.bmp"));
        click(ui(ed).Command2);
    }, &ran);
    click(ui(form).Command8);
    QVERIFY(ran);

    // The titles on show still open their own pictures, and a resize keeps the picture shown.
    form->resize(form->width() + 40, form->height() + 40);
    // The resize keeps the main window on a.bmp, its first picture.
    QCOMPARE(shown_colour(), QColor(Qt::red));
    click_entry(ui(form).List1, 1);
    click_entry(ui(form).List1, 0);
    QCOMPARE(ui(form).Label3->text(), a);
    QCOMPARE(shown_colour(), QColor(Qt::red));
    bool viewer_ran = false;
    on_modal("F_gensun", [&](QWidget* w) {
        auto* v = static_cast<F_gensun*>(w);
        // Two steps from picture 1 reach the third picture, 庭.
        click(ui(v).Command3);
        click(ui(v).Command3);
        QCOMPARE(ui(v).Text1->toPlainText(), QStringLiteral("庭"));
        // Command1 closes the viewer.
        click(ui(v).Command1);
    }, &viewer_ran);
    double_click(ui(form).Image1, QPoint(2, 2));
    QVERIFY(viewer_ran);
    QVERIFY(platform::shown_messages().isEmpty());
}


QTEST_MAIN(integration_test)
#include "integration_test.moc"
