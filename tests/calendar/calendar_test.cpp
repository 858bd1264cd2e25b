/*
 * Checks the calendar window and the date features of the main window against a notebook folder
 * written to a temporary directory. The notebook helper writes one memo text per memo and the
 * index file, then opens Main_form with a fixed clock, so every expectation about "today" gives
 * the same result on each run. Tests drive the calendar through its day view and month list with
 * simulated keys and clicks, then read the main grid. Grid rows are 1-based, with the title in
 * column 3 and the memo number in column 4. Each test builds its own notebook, and its destructor
 * releases the single instance before the next one starts.
 */
#include "app/platform.h"
#include "calendar/f_karenda.h"
#include "common/controls.h"
#include "common/files.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "store/calendar/memo_dates.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/files/memo_files.h"
#include "store/table/state.h"

#include <QCalendarWidget>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One fixture memo: date goes into the index exactly as written, so invalid dates reach the
// program unchanged, and title fills both the index title and the memo text.
struct dated_memo {
    QString date;
    QString bunrui1;
    QString title;
};

// In index order. Two invalid dates, a leap day in 2020 and in 2024, and
// 3 May over several years.
const QList<dated_memo> dated_memos = {
    {"2024/05/03", "旅行", "GW 2024"},
    {"2024/02/29", "家族", "閏日"},
    {"2024/02/28", "旅行", "前日"},
    {"2023/05/03", "家族", "GW 2023"},
    {"2023/05/03", "旅行", "GW 2023 朝"},
    {"2020/02/29", "旅行", "閏日 2020"},
    {"2019/05/03", "旅行", "GW 2019"},
    {"2018/13/01", "家族", "十三月"},
    {"不明", "旅行", "日付不明"},
};
// Titles in the index order of dated_memos; a grid with no filter must list exactly these.
const QStringList all_titles = {"GW 2024", "閏日",     "前日",      "GW 2023", "GW 2023 朝",
                                "閏日 2020", "GW 2019", "十三月", "日付不明"};

// A notebook folder with these memos (each with a text naming its title),
// opened in a main window whose clock says `today`.
struct notebook {
    // Declared first, so it is destroyed last, after the window that reads its files.
    QTemporaryDir dir;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;

    // more is called once per memo, after that memo's text is written and before the index exists,
    // with the folder path (ending in a slash) and the memo's 1-based number.
    notebook(const QList<dated_memo>& memos, const QDate& today,
             const std::function<void(const QString& app, int no)>& more = {})
    {
        store::file_guard::forget_all();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        // The memo subfolder must exist before write_memo_text stores the texts.
        QDir(dir.path()).mkpath(QStringLiteral("memo"));
        // The picture hook appends file names directly to app, so it ends in a slash.
        const QString app = dir.path() + QLatin1Char('/');
        QStringList index;
        int no = 0;
        for (const dated_memo& m : memos) {
            ++no;
            // Later memos of one date were made earlier.
            const QString created = QStringLiteral("2000/01/01 10:%1:00").arg(60 - no, 2, 10, QLatin1Char('0'));
            // Seven index lines per memo: date, bunrui1, a fixed bunrui2, title, the number with a
            // space on each side, then the stamp twice.
            index << m.date << m.bunrui1 << QStringLiteral("その他") << m.title << QStringLiteral(" %1 ").arg(no)
                  << created << created;
            // The text is the title, so the text pane shows which memo is loaded.
            QVERIFY(store::write_memo_text(store::memo_text_path(app, vvalue::from_number(no)), m.title).ok);
            if (more)
                more(app, no);
        }
        // The index is written last, so Form_Load finds every memo file it names.
        QVERIFY(store::write_line_file(app + QStringLiteral("pelio.dat"), index).ok);
        main = std::make_unique<Main_form>(dir.path(), caches);
        // The clock is set before Form_Load because the start-up help line, checked in
        // this_day_lists_earlier_years_on_a_fixed_clock, already depends on today.
        main->set_clock([today] { return QDateTime(today, QTime(9, 0)); });
        QVERIFY(main->Form_Load());
        main->show();
    }
    ~notebook() { platform::release_single_instance(); }

    // Reads only the rows the grid currently shows, from grid row 1, in display order.
    QStringList grid_titles() const
    {
        QStringList t;
        for (int r = 1; r <= ui(main).grid->rows(); ++r)
            t << ui(main).grid->cell(r, 3);
        return t;
    }
};

// Key presses for the calendar are sent to this table, which QCalendarWidget names
// qt_calendar_calendarview.
QTableView* day_view(QCalendarWidget* c) { return c->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")); }

// Chooses a day in the calendar as the keyboard does: select it, then Enter.
void choose_day(F_karenda& k, const QDate& d)
{
    auto* c = k.findChild<QCalendarWidget*>(QStringLiteral("Calendar1"));
    c->setSelectedDate(d);
    // Return goes to the day view after the selection moves, so the calendar acts on the new date.
    QTest::keyClick(day_view(c), Qt::Key_Return);
}

void choose_month_entry(F_karenda& k, int row)
{
    auto* l = k.findChild<QListWidget*>(QStringLiteral("List1"));
    l->setCurrentRow(row);
    // The row is made current, then clicked at its own rectangle, so the click handler sees that
    // entry.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

QStringList entries(const QListWidget* l)
{
    QStringList t;
    for (int i = 0; i < l->count(); ++i)
        t << l->item(i)->text();
    return t;
}

} // namespace

class calendar_test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::install_fonts(); }

    void dates_are_read_as_calendar_days_data();
    void dates_are_read_as_calendar_days();
    void the_calendar_counts_days_months_and_undated_memos();
    void keys_change_the_month_and_the_year();
    void choosing_a_day_or_a_month_lists_exactly_its_memos();
    void the_date_filter_narrows_with_bunrui1_and_reset_restores_every_memo();
    void this_day_lists_earlier_years_on_a_fixed_clock_data();
    void this_day_lists_earlier_years_on_a_fixed_clock();
    void arrow_keys_show_the_memo_of_the_new_row();
    void holding_down_never_shows_a_picture_of_another_memo();
};

// key is the date as yyyymmdd in one int, or 0 when the bytes are not a real date in
// year/month/day form with slashes. For example, 2000/9/5 gives 2000×10000 + 9×100 + 5 = 20000905,
// and 0001/01/01 gives 10101.
void calendar_test::dates_are_read_as_calendar_days_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<int>("key");
    QTest::newRow("usual") << QByteArray("2024/05/03") << 20240503;
    QTest::newRow("leap day") << QByteArray("2024/02/29") << 20240229;
    QTest::newRow("leap day of a century divisible by 400") << QByteArray("2000/02/29") << 20000229;
    QTest::newRow("no leap day in a common year") << QByteArray("2023/02/29") << 0;
    // 1900 is divisible by 100 but not by 400, so 29 February does not exist.
    QTest::newRow("no leap day in 1900") << QByteArray("1900/02/29") << 0;
    QTest::newRow("one-digit month and day") << QByteArray("2000/9/5") << 20000905;
    QTest::newRow("31 April") << QByteArray("2024/04/31") << 0;
    QTest::newRow("month 13") << QByteArray("2018/13/01") << 0;
    QTest::newRow("day 0") << QByteArray("2018/01/00") << 0;
    QTest::newRow("year 0") << QByteArray("0000/01/01") << 0;
    QTest::newRow("first year") << QByteArray("0001/01/01") << 10101;
    QTest::newRow("two-digit year") << QByteArray("24/05/03") << 0;
    QTest::newRow("trailing space") << QByteArray("2024/05/03 ") << 0;
    QTest::newRow("other separator") << QByteArray("2024-05-03") << 0;
    QTest::newRow("three-digit day") << QByteArray("2024/05/003") << 0;
    // The full-width digits are encoded in code page 932, so date_key gets the bytes an index file
    // would hold.
    QTest::newRow("full-width digits") << cp932::encode(QStringLiteral("２０２４/05/03")).bytes << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void calendar_test::dates_are_read_as_calendar_days()
{
    QFETCH(QByteArray, date);
    QFETCH(int, key);
    QCOMPARE(store::date_key(date), key);
}

void calendar_test::the_calendar_counts_days_months_and_undated_memos()
{
    notebook nb(dated_memos, QDate(2024, 2, 10));
    // 2024/02 counts 2 (29 and 28 February), and undated counts 2: 2018/13/01 and 不明.
    const store::date_counts c = store::count_dates(nb.main->notebook().tables().memo_table, nb.main->notebook().tables().memo_total);
    QCOMPARE(c.day(2024, 2, 29), 1);
    QCOMPARE(c.day(2023, 5, 3), 2);
    QCOMPARE(c.day(2023, 5, 4), 0);
    QCOMPARE(c.month(2024, 2), 2);
    QCOMPARE(c.month(2020, 2), 1);
    QCOMPARE(c.undated, 2);

    // The calendar is opened only after the counts above are checked from the tables.
    auto k = nb.main->new_calendar();
    k->show();
    QCOMPARE(k->windowTitle(), QStringLiteral("カレンダー"));
    auto* cal = k->findChild<QCalendarWidget*>(QStringLiteral("Calendar1"));
    QCOMPARE(cal->accessibleName(), QStringLiteral("カレンダー"));
    // Opens on today's month, with the months of today's year and the undated memos.
    QCOMPARE(cal->yearShown(), 2024);
    QCOMPARE(cal->monthShown(), 2);
    const auto* months = k->findChild<QListWidget*>(QStringLiteral("List1"));
    // Thirteen entries: twelve months of the shown year, then the undated memos. For 2024,
    // February has 2 and May has 1, so the year label in Label2 totals 3.
    QCOMPARE(entries(months),
             (QStringList{" 1月　0件", " 2月　2件", " 3月　0件", " 4月　0件", " 5月　1件", " 6月　0件", " 7月　0件",
                          " 8月　0件", " 9月　0件", "10月　0件", "11月　0件", "12月　0件", "日付なし　2件"}));
    QCOMPARE(k->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("2024年　3件"));
    QCOMPARE(k->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("2024年2月10日　0件"));
    // Selecting a day without Return already updates the day label.
    cal->setSelectedDate(QDate(2024, 2, 29));
    QCOMPARE(k->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("2024年2月29日　1件"));
    // The marked days: drawn with their counts.
    const QImage shot = cal->grab().toImage();
    QVERIFY(!shot.isNull());
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("日付または月を選ぶと、そのメモを一覧に表示します。"));
}

void calendar_test::keys_change_the_month_and_the_year()
{
    notebook nb(dated_memos, QDate(2024, 5, 3));
    auto k = nb.main->new_calendar();
    k->show();
    auto* cal = k->findChild<QCalendarWidget*>(QStringLiteral("Calendar1"));
    QTableView* view = day_view(cal);
    QVERIFY(view);
    // PageUp and PageDown move one month; with Ctrl they move one year and keep the month, so June
    // 2024 becomes June 2023.
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(cal->monthShown(), 4);
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(cal->monthShown(), 6);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(cal->yearShown(), 2023);
    QCOMPARE(cal->monthShown(), 6);
    // The month list follows the shown year.
    const auto* months = k->findChild<QListWidget*>(QStringLiteral("List1"));
    // Entry 4 is May, and 2023 has the two 2023/05/03 memos.
    QCOMPARE(months->item(4)->text(), QStringLiteral(" 5月　2件"));
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(cal->yearShown(), 2024);
}

void calendar_test::choosing_a_day_or_a_month_lists_exactly_its_memos()
{
    notebook nb(dated_memos, QDate(2024, 5, 3));
    // Captured before any choice, to show that filtering by date leaves the window title alone.
    const QString caption = nb.main->windowTitle();
    auto k = nb.main->new_calendar();
    k->show();
    choose_day(*k, QDate(2023, 5, 3));
    QCOMPARE(nb.grid_titles(), (QStringList{"GW 2023", "GW 2023 朝"}));
    QCOMPARE(nb.main->shown_rows(), 2);
    QCOMPARE(nb.main->windowTitle(), caption);
    choose_day(*k, QDate(2023, 5, 4));
    // A day with no memo empties the grid.
    QCOMPARE(nb.grid_titles(), QStringList());

    // The months of the shown year, newest first; then the memos without a valid date.
    k->findChild<QCalendarWidget*>(QStringLiteral("Calendar1"))->setCurrentPage(2024, 1);
    // Row 0 is January, so row 1 is February 2024; row 12 is the undated entry.
    choose_month_entry(*k, 1);
    QCOMPARE(nb.grid_titles(), (QStringList{"閏日", "前日"}));
    choose_month_entry(*k, 12);
    QCOMPARE(nb.grid_titles(), (QStringList{"十三月", "日付不明"}));
    QVERIFY(k->isVisible());
    // Escape hides the calendar but keeps the grid's last selection.
    QTest::keyClick(k.get(), Qt::Key_Escape);
    QVERIFY(!k->isVisible());
    QCOMPARE(nb.grid_titles(), (QStringList{"十三月", "日付不明"}));
}

void calendar_test::the_date_filter_narrows_with_bunrui1_and_reset_restores_every_memo()
{
    notebook nb(dated_memos, QDate(2024, 5, 3));
    nb.main->show_dates(store::date_filter::of_month(2024, 2));
    QCOMPARE(nb.grid_titles(), (QStringList{"閏日", "前日"}));
    // Choosing a memo row, then a category: the pane is emptied and both conditions hold.
    ui(nb.main).Grid1->setCurrentIndex(ui(nb.main).grid->index(0, 0));
    nb.main->Grid1_Click();
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("閏日"));
    // 閏日 is a 家族 memo, so under 旅行 only 前日 of February remains.
    ui(nb.main).Combo1->setCurrentText(QStringLiteral("旅行"));
    nb.main->Combo1_Click();
    QCOMPARE(nb.grid_titles(), QStringList{"前日"});
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    // A day chosen later keeps the category.
    nb.main->show_dates(store::date_filter::of_day(QDate(2023, 5, 3)));
    QCOMPARE(nb.grid_titles(), QStringList{"GW 2023 朝"});

    // Command2 clears the date filter, the category text and the grid selection together.
    QTest::mouseClick(ui(nb.main).Command2, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), all_titles);
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
    QVERIFY(!nb.main->date_filter().active());
    // The filter is gone: choosing a category again lists all its memos.
    ui(nb.main).Combo1->setCurrentText(QStringLiteral("家族"));
    nb.main->Combo1_Click();
    // All 家族 memos, in index order, across every date.
    QCOMPARE(nb.grid_titles(), (QStringList{"閏日", "GW 2023", "十三月"}));
}

void calendar_test::this_day_lists_earlier_years_on_a_fixed_clock_data()
{
    // titles lists memos with today's month and day from years before today's, in index order. On
    // 28 February of a common year, 29 February memos join them; on 1 March they do not.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("3 May, a year later") << QDate(2025, 5, 3) << QStringList{"GW 2024", "GW 2023", "GW 2023 朝", "GW 2019"};
    QTest::newRow("3 May of the newest memo's year: earlier years only")
        << QDate(2024, 5, 3) << QStringList{"GW 2023", "GW 2023 朝", "GW 2019"};
    QTest::newRow("28 Feb of a common year brings the leap days")
        << QDate(2025, 2, 28) << QStringList{"閏日", "前日", "閏日 2020"};
    QTest::newRow("28 Feb of a leap year: that day only") << QDate(2028, 2, 28) << QStringList{"前日"};
    QTest::newRow("29 Feb") << QDate(2028, 2, 29) << QStringList{"閏日", "閏日 2020"};
    QTest::newRow("1 March of a common year") << QDate(2025, 3, 1) << QStringList{};
    QTest::newRow("no memo") << QDate(2025, 1, 1) << QStringList{};
}

void calendar_test::this_day_lists_earlier_years_on_a_fixed_clock()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, titles);
    notebook nb(dated_memos, today);
    // Said once at start-up on the help line, without a message box.
    QCOMPARE(ui(nb.main).Text1->text(),
             titles.isEmpty() ? QString()
                              : QStringLiteral("今日と同じ月日の思い出が%1件あります。(ﾌｧｲﾙ→この日の思い出)").arg(titles.size()));
    QVERIFY(platform::shown_messages().isEmpty());
    // The announcement alone does not filter; the grid stays full until the menu is used.
    QCOMPARE(nb.grid_titles(), all_titles);

    QAction* omoide = nb.main->menuBar()->findChild<QAction*>(QStringLiteral("Menu_omoide"));
    QVERIFY(omoide);
    QCOMPARE(omoide->text(), QStringLiteral("この日の思い出(&O)"));
    // The menu action filters the grid to today's earlier-year memos.
    omoide->trigger();
    QCOMPARE(nb.grid_titles(), titles);
    QCOMPARE(nb.main->shown_rows(), titles.size());
}

void calendar_test::arrow_keys_show_the_memo_of_the_new_row()
{
    notebook nb(dated_memos, QDate(2024, 5, 3));
    QTableView* grid = ui(nb.main).Grid1;
    grid->setFocus();
    // A click makes row 0 current, so the key steps that follow start from the first memo.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ui(nb.main).grid->index(0, 0)).center());
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("GW 2024"));
    // The index bytes are saved before browsing, to compare after the key steps.
    const QByteArray index_before = testfiles::bytes(nb.dir.path() + QStringLiteral("/pelio.dat"));
    const struct {
        // An empty shown skips the fixed check: the row PageDown reaches depends on the viewport
        // height, so only the grid comparison applies.
        Qt::Key key;
        QString shown;
    } steps[] = {
        {Qt::Key_Down, "閏日"},  {Qt::Key_Down, "前日"},  {Qt::Key_Up, "閏日"}, {Qt::Key_End, "日付不明"},
        {Qt::Key_Home, "GW 2024"}, {Qt::Key_PageDown, ""}, {Qt::Key_PageUp, "GW 2024"},
    };
    for (const auto& s : steps) {
        QTest::keyClick(grid, s.key);
        // The view row is 0-based and grid cells are 1-based, hence the +1.
        const int r = grid->currentIndex().row() + 1;
        QCOMPARE(ui(nb.main).Text2->toPlainText(), ui(nb.main).grid->cell(r, 3));
        if (!s.shown.isEmpty())
            QCOMPARE(ui(nb.main).Text2->toPlainText(), s.shown);
    }
    // Other keys leave the memo shown.
    ui(nb.main).Text2->setPlainText(QStringLiteral("kept"));
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("kept"));
    // Browsing writes nothing.
    QCOMPARE(testfiles::bytes(nb.dir.path() + QStringLiteral("/pelio.dat")), index_before);
}

void calendar_test::holding_down_never_shows_a_picture_of_another_memo()
{
    // 101 memos, each with a picture of its own colour.
    QList<dated_memo> many;
    // Dates go back one day each from 2020/01/01, so the index is newest first and memo n sits at
    // grid row n.
    for (int i = 0; i < 101; ++i)
        many.append({QDate(2020, 1, 1).addDays(-i).toString(QStringLiteral("yyyy/MM/dd")), "旅行",
                     QStringLiteral("memo %1").arg(i + 1)});
    // The hue steps 37 degrees modulo 360. Since 37 and 360 share no factor, memos 1 to 101 get
    // 101 different hues. For example, memo 1 gets hue 37 and value 201, and memo 10 gets hue 370
    // mod 360 = 10 and value 210.
    auto colour = [](int no) { return QColor::fromHsv((no * 37) % 360, 255, 200 + no % 50); };
    // Each memo gets a 48×32 BMP named p<no>.bmp in the folder root, and an image list naming that
    // file and a caption.
    notebook nb(many, QDate(2024, 5, 3), [&colour](const QString& app, int no) {
        const QString pic = app + QStringLiteral("p%1.bmp").arg(no);
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(colour(no));
        QVERIFY(image.save(pic, "BMP"));
        QVERIFY(store::write_line_file(store::image_list_path(app, vvalue::from_number(no)),
                                       {pic, QStringLiteral("title %1").arg(no)})
                    .ok);
    });
    QTableView* grid = ui(nb.main).Grid1;
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ui(nb.main).grid->index(0, 0)).center());
    // An empty picture passes; only a picture in another memo's colour fails. The centre pixel is
    // compared with the colour of the memo number read from column 4 of the current row.
    auto shows_its_own_picture = [&] {
        const QPixmap p = ui(nb.main).Image1->pixmap();
        if (p.isNull())
            return true;
        const int no = ui(nb.main).grid->cell(grid->currentIndex().row() + 1, 4).trimmed().toInt();
        return p.toImage().pixel(p.width() / 2, p.height() / 2) == colour(no).rgb();
    };
    for (int i = 0; i < 100; ++i) {
        // The auto-repeat flag is set on every press after the first, as when a key is held.
        // sendEvent delivers each press at once, without the event loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(grid, &press);
        // The text pane follows each repeat at once, while pictures may lag behind.
        QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("memo %1").arg(grid->currentIndex().row() + 1));
        QVERIFY2(shows_its_own_picture(), qPrintable(QStringLiteral("row %1").arg(grid->currentIndex().row() + 1)));
        // Decodes that finish meanwhile land between two repeats.
        QCoreApplication::processEvents();
        QVERIFY2(shows_its_own_picture(), qPrintable(QStringLiteral("row %1").arg(grid->currentIndex().row() + 1)));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &release);
    // After 100 presses from row 0 the current row is 100, which holds memo 101.
    QCOMPARE(grid->currentIndex().row(), 100);
    // Once pictures_settled returns true, the last memo's own picture, from p101.bmp, must be on
    // screen.
    QVERIFY(pictures_settled(nb.main));
    QVERIFY(nb.main->picture_shown());
    QVERIFY(shows_its_own_picture());
    QCOMPARE(nb.main->shown_picture_path(), nb.dir.path() + QStringLiteral("/p101.bmp"));
}

QTEST_MAIN(calendar_test)
#include "calendar_test.moc"
