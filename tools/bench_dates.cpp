/*
 * Measures, on the notebook already open in a Main_form, how long the calendar, a day's listing,
 * the Down arrow and the full-text search take, each against a baseline where one exists. Each
 * helper drives the real widgets, found by object name or reached through synthetic key and mouse
 * events. It times one step with time_ms and pushes that time into a figure's values, with the
 * baseline's time in base at the same index. The grid's listing is form state shared by all
 * helpers, so they call list_all_memos to reset it before or after their runs.
 */
#include "bench_dates.h"

#include "calendar/f_karenda.h"
#include "main_window/main_form.h"
#include "main_window/memo_grid.h"
#include "pictures/picture_loader.h"
#include "search/f_zenbun.h"
#include "store/calendar/memo_dates.h"
#include "store/files/data_files.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace bench_dates {

namespace {

// Wall time of one call of work in milliseconds, from the timer's nanosecond count; e.g. 2 500 000
// ns gives 2.5.
double time_ms(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Until every picture loader under the window is idle and its results shown.
void settle(const QObject& window)
{
    // True while any picture_loader among the window's descendants reports busy; findChildren runs
    // anew on each check, so loaders created during the wait are seen too.
    auto busy = [&window] {
        for (const pictures::picture_loader* l : window.findChildren<pictures::picture_loader*>())
            if (l->busy())
                return true;
        return false;
    };
    // WaitForMoreEvents blocks until an event arrives, so the loop sleeps instead of spinning
    // while loaders work; the last processEvents handles events already queued once none is busy.
    while (busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// rg as a process, with the files' code page named; returns the files it listed.
double time_rg(const QString& rg, const QString& keyword, const QString& memo_dir, int* files)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    // -l lists only the names of matching files, -i ignores case, -F takes the keyword as a fixed
    // string, and -- keeps a keyword starting with a dash from being read as an option.
    p.start(rg, {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("--encoding"),
                 QStringLiteral("shift_jis"), QStringLiteral("--"), keyword, memo_dir});
    // -1 waits with no time-out; the time includes the process's start-up.
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // One output line per file, so counting newlines gives the file count; the output is read
    // after the time is taken.
    if (files)
        *files = int(p.readAllStandardOutput().count('\n'));
    return ms;
}

// The search window run as 全文検索開始 runs it; returns the rows listed.
int search(Main_form& form, const QString& words, bool all_words, double* ms)
{
    // A new search window for each call, with Form_Load called by hand before its fields are
    // filled; only Command1_Click is timed, and the row count is read from the form's grid
    // afterwards.
    auto window = form.new_search();
    window->Form_Load();
    window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(words);
    window->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(all_words);
    *ms = time_ms([&] { window->Command1_Click(); });
    return form.shown_rows();
}

// The busiest day of the notebook, and its month.
QDate busiest_day(const store::date_counts& c)
{
    int best = 0, key = 0;
    // Keys are read as yyyymmdd numbers, e.g. 20240503 gives QDate(2024, 5, 3); on a tie the
    // larger key wins, so the result is fixed whatever the iteration order.
    for (const auto& [k, n] : c.days)
        if (n > best || (n == best && k > key)) {
            best = n;
            key = k;
        }
    // With no dated memo, key stays 0 and 2020/01/01 is used.
    return key ? QDate(key / 10000, key / 100 % 100, key % 100) : QDate(2020, 1, 1);
}

std::vector<figure> calendar_figures(Main_form& form, int runs)
{
    const shared_state& s = form.notebook().tables();
    // The day is chosen once, so every run lists the same day.
    const QDate day = busiest_day(store::count_dates(s.memo_table, s.memo_total));
    figure open;
    open.name = QStringLiteral("Calendar: open, counted and painted");
    open.baseline = QStringLiteral("–");
    open.goal_absolute = 16;
    figure month;
    month.name = QStringLiteral("Calendar: PageDown to the next month, painted");
    month.baseline = QStringLiteral("–");
    month.goal_absolute = 16;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<F_karenda> k;
        // Creation, show and a forced repaint are timed together, so painting is part of the
        // figure.
        open.values.push_back(time_ms([&] {
            k = form.new_calendar();
            k->show();
            k->repaint();
        }));
        auto* cal = k->findChild<QCalendarWidget*>(QStringLiteral("Calendar1"));
        // PageDown goes to the calendar's inner table view, found by the object name
        // QCalendarWidget gives it.
        QWidget* view = cal->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        // Events left from opening are handled first, so they are not counted in the month change.
        QApplication::processEvents();
        month.values.push_back(time_ms([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            k->repaint();
        }));
    }

    // A day listed, against the category-1 filter's refill.
    figure listed;
    listed.baseline = QStringLiteral("grid refill under 分類１");
    listed.goal_ratio = 1;
    auto* combo1 = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
    // The first category name sits at index 1; with no category the name is empty and the baseline
    // refill runs unfiltered.
    const QString name = s.bunrui1_count > 0 ? s.bunrui1_list[1] : QString();
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        // Combo1's text is set before grid_refill and cleared before show_dates, so only the
        // baseline runs under the category.
        combo1->setEditText(name);
        listed.base.push_back(time_ms([&] { form.grid_refill(); }));
        combo1->setEditText(QString());
        listed.values.push_back(time_ms([&] { form.show_dates(store::date_filter::of_day(day)); }));
        rows = form.shown_rows();
        // Listing all memos again resets the grid, so the next run starts from the same state.
        form.list_all_memos();
    }
    listed.name = QStringLiteral("Calendar: a day chosen → grid listed (%1, %2 rows)")
                      .arg(day.toString(QStringLiteral("yyyy/MM/dd")))
                      .arg(rows);
    return {open, month, listed};
}

// Down to the next row, against a click on it: the memo's text shown and its
// first picture through the loader.
figure arrow_figure(Main_form& form, int runs)
{
    figure f;
    f.name = QStringLiteral("Down arrow → memo shown (text and picture)");
    f.baseline = QStringLiteral("a click on the row");
    f.goal_ratio = 1;
    auto* grid = form.findChild<QTableView*>(QStringLiteral("Grid1"));
    form.list_all_memos();
    const int rows = grid->model()->rowCount();
    // Each run uses rows r, r+1 and r+2 and steps by 4 from here, clamped to 0..1000; e.g. 5000
    // rows and 10 runs give min(1000, 4958) = 1000, while 30 rows and 10 runs give max(0, -12) =
    // 0.
    const int first = std::max(0, std::min(1000, rows - 2 - runs * 4));
    if (rows < 2) {
        f.note = QStringLiteral("too few memos");
        return f;
    }
    // The click moves to row r+1 and the Down arrow then to r+2, so r+2 must exist; a small
    // notebook yields fewer than runs samples.
    for (int run = 0; run < runs && first + run * 4 + 2 < rows; ++run) {
        const int r = first + run * 4;
        grid->setCurrentIndex(grid->model()->index(r, 0));
        grid->scrollTo(grid->currentIndex());
        QApplication::processEvents();
        // The click point is taken after the scroll's events are handled, so the rectangle is the
        // visible one.
        const QPoint at = grid->visualRect(grid->model()->index(r + 1, 0)).center();
        const QPoint global = grid->viewport()->mapToGlobal(at);
        // Each sample includes settle, so it lasts until the picture loaders are idle.
        f.base.push_back(time_ms([&] {
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &release);
            settle(form);
        }));
        f.values.push_back(time_ms([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(grid, &press);
            settle(form);
        }));
    }
    return f;
}

std::vector<figure> search_figures(Main_form& form, const QString& app_dir, int runs)
{
    std::vector<figure> out;
    // Empty when rg is not on the path; then only the pelio times and a note are recorded.
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString memo_dir = app_dir + store::memo_folder;
    const std::vector<bench::keyword> keywords = bench::keywords_for(app_dir);
    for (const bench::keyword& k : keywords) {
        figure f;
        f.baseline = QStringLiteral("rg -l -i -F --encoding shift_jis");
        f.goal_ratio = 0.5;
        int hits = 0, files = 0;
        for (int run = 0; run < runs; ++run) {
            if (rg.isEmpty())
                f.note = QStringLiteral("rg missing");
            else
                f.base.push_back(time_rg(rg, k.word, memo_dir, &files));
            double ms = 0;
            // hits and files keep only the last run's counts; files stays 0 without rg.
            hits = search(form, k.word, false, &ms);
            f.values.push_back(ms);
        }
        f.name = QStringLiteral("Search vs ripgrep 「%1」 (%2, %3 memos; rg %4 files)").arg(k.word, k.kind).arg(hits).arg(files);
        out.push_back(f);
    }
    // Two words that must both occur, against the first alone.
    if (keywords.size() >= 2) {
        // The first keyword and the middle one of the list; with exactly two keywords that is
        // keywords[1].
        const QString words = keywords[0].word + QLatin1Char(' ') + keywords[keywords.size() / 2].word;
        figure f;
        f.baseline = QStringLiteral("single search 「%1」").arg(keywords[0].word);
        f.goal_ratio = 1.2;
        int hits = 0;
        for (int run = 0; run < runs; ++run) {
            double single = 0, both = 0;
            // Both searches run in every run, the single one first, and their times share an index
            // in base and values.
            search(form, keywords[0].word, false, &single);
            hits = search(form, words, true, &both);
            f.base.push_back(single);
            f.values.push_back(both);
        }
        f.name = QStringLiteral("AND search 「%1」 (%2 memos)").arg(words).arg(hits);
        out.push_back(f);
    }
    // The searches left the grid filtered; this restores the full listing.
    form.list_all_memos();
    return out;
}

} // namespace

// Runs the groups in the order calendar, Down arrow, search, all on the same form, and returns
// their figures in that order.
std::vector<figure> figures(Main_form& form, const QString& app_dir, int runs)
{
    std::vector<figure> all = calendar_figures(form, runs);
    all.push_back(arrow_figure(form, runs));
    for (figure& f : search_figures(form, app_dir, runs))
        all.push_back(std::move(f));
    return all;
}

} // namespace bench_dates
