/*
 * A calendar window over its own copy of the notebook's date counts. The constructor builds the
 * controls and wires the calendar and list signals. It then selects the start day and calls
 * page_changed and day_selected directly, so the month list and labels are filled even if no
 * signal fires. page_changed rebuilds the month list only when the shown year changes. It keeps
 * shown_year_ so that List1_Click can turn a row into a month of that year. Every choice leaves
 * through dates_chosen; Form_Load centres the window and writes its help line.
 */
#include "calendar/f_karenda.h"

#include "app/twips.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>

// Also the text of the list's last row.
const QString F_karenda::undated_name = QStringLiteral("日付なし");

namespace {

const QString caption = QStringLiteral("カレンダー");
const QString explanation = QStringLiteral("日付を選ぶとその日のメモを、月を選ぶとその月のメモを一覧に表示します。");
const QString help_text = QStringLiteral("日付または月を選ぶと、そのメモを一覧に表示します。");
const QString calendar_name = QStringLiteral("カレンダー");
const QString months_name = QStringLiteral("月ごとの件数");
const QString close_caption = QStringLiteral("閉じる");

// The number followed by a counter suffix.
QString count_text(int n) { return QString::number(n) + QStringLiteral("件"); }

// Outer size of the window in twips.
constexpr double own_width = 8400;
// Outer sizes; the constructor converts them to a smaller client size.
constexpr double own_height = 5400;

} // namespace

// The month grid, each day with memos marked and its count in a corner.
class memo_calendar : public QCalendarWidget {
public:
    // counts_ refers to the dialog's own counts_, read anew at each paint.
    memo_calendar(QWidget* parent, const store::date_counts& counts) : QCalendarWidget(parent), counts_(counts) {}

protected:
    // The background is filled before the base paint so the day number is drawn over it. The count
    // follows in a smaller font.
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override
    {
        const int n = counts_.day(date.year(), date.month(), date.day());
        if (n > 0)
            painter->fillRect(rect, QColor(255, 240, 160));
        QCalendarWidget::paintCell(painter, rect, date);
        if (n == 0)
            return;
        // save and restore keep the font and pen changes from reaching the next cell.
        painter->save();
        QFont f = painter->font();
        // A 9.75 pt font becomes about 6.8 pt.
        f.setPointSizeF(f.pointSizeF() * 0.7);
        painter->setFont(f);
        painter->setPen(QColor(0, 0, 255));
        // Inset 1 px left, top and bottom and 2 px right, then drawn in the bottom-right corner.
        painter->drawText(rect.adjusted(1, 1, -2, -1), Qt::AlignRight | Qt::AlignBottom, QString::number(n));
        painter->restore();
    }

private:
    const store::date_counts& counts_;
};

F_karenda::F_karenda(QWidget* owner, store::date_counts counts, const QDate& shown, const help_line& help)
    : QDialog(owner), counts_(std::move(counts)), help_(help)
{
    set_up_dialog(this, "F_karenda", QColor(255, 255, 192));
    setFont(gothic_font(9.75));
    // No menu bar, so only the frame and title bar are taken off the outer size.
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    build_controls();

    // Both a click and activation by Enter or double-click choose the day.
    connect(Calendar1, &QCalendarWidget::clicked, this, &F_karenda::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::activated, this, &F_karenda::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, &F_karenda::page_changed);
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, &F_karenda::day_selected);
    // Both item signals reduce to a row index; List1_Click tells the months from the undated row.
    connect(List1, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { List1_Click(List1->row(i)); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List1_Click(List1->row(i)); });
    connect(Command1, &QPushButton::clicked, this, &F_karenda::Command1_Click);

    // The month and year keys, whatever the style's own calendar does with them.
    if (QWidget* days = Calendar1->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        days->installEventFilter(this);

    // shown_year_ starts at 0, so the direct page_changed call fills the list. If
    // currentPageChanged has already filled it for that year, the call returns at once.
    Calendar1->setSelectedDate(shown);
    Calendar1->setCurrentPage(shown.year(), shown.month());
    page_changed(shown.year(), shown.month());
    day_selected();
    Calendar1->setFocus();
    Form_Load();
}

void F_karenda::build_controls()
{
    Label1 = new QLabel(explanation, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    twips::place(Label1, 120, 120, 8040, 270);

    Calendar1 = new memo_calendar(this, counts_);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setAccessibleName(calendar_name);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(true);
    Calendar1->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    twips::place(Calendar1, 120, 480, 5400, 3840);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    twips::place(Label2, 5700, 480, 2580, 270);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(months_name);
    Label2->setBuddy(List1);
    twips::place(List1, 5700, 780, 2580, 3540);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    twips::place(Label3, 120, 4440, 5400, 270);

    Command1 = new QPushButton(close_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    twips::place(Command1, 6480, 4440, 1800, 450);
    // Tab goes from the calendar to the list, then to the close button.
    setTabOrder(Calendar1, List1);
    setTabOrder(List1, Command1);
}

// Watches the calendar's inner day view. PageUp and PageDown move the selection a month, or a year
// with Ctrl, and the key is consumed. For example, Jan 31 with PageDown becomes the last day of
// February, because QDate clamps the day. The page change then runs page_changed, and the
// selection change runs day_selected.
bool F_karenda::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const int step = k->key() == Qt::Key_PageUp ? -1 : k->key() == Qt::Key_PageDown ? 1 : 0;
    if (step == 0)
        return QDialog::eventFilter(watched, e);
    const QDate d = Calendar1->selectedDate();
    const QDate to = (k->modifiers() & Qt::ControlModifier) ? d.addYears(step) : d.addMonths(step);
    Calendar1->setSelectedDate(to);
    Calendar1->setCurrentPage(to.year(), to.month());
    return true;
}

void F_karenda::Form_Load()
{
    // Centred only when there is an owner.
    if (parentWidget())
        twips::centre_over(this, parentWidget());
    setWindowTitle(caption);
    if (help_)
        help_(help_text);
}

void F_karenda::page_changed(int year, int)
{
    // Paging months within the same year keeps the list and its selection as they are.
    if (year == shown_year_)
        return;
    shown_year_ = year;
    int total = 0;
    List1->clear();
    for (int m = 1; m <= 12; ++m) {
        const int n = counts_.month(year, m);
        // The year's total counts the twelve months only; undated memos are left out.
        total += n;
        // The month is right-aligned to width 2, so 3 becomes " 3".
        List1->addItem(QStringLiteral("%1月　%2").arg(m, 2).arg(count_text(n)));
    }
    // Row 12, after the twelve months.
    List1->addItem(undated_name + QStringLiteral("　") + count_text(counts_.undated));
    Label2->setText(QStringLiteral("%1年　%2").arg(year).arg(count_text(total)));
}

void F_karenda::day_selected()
{
    const QDate d = Calendar1->selectedDate();
    Label3->setText(QStringLiteral("%1年%2月%3日　%4")
                        .arg(d.year())
                        .arg(d.month())
                        .arg(d.day())
                        .arg(count_text(counts_.day(d.year(), d.month(), d.day()))));
}

void F_karenda::Calendar1_Click(const QDate& day)
{
    // Invalid dates choose nothing.
    if (day.isValid())
        emit dates_chosen(store::date_filter::of_day(day));
}

void F_karenda::List1_Click(int row)
{
    // Rows 0 to 11 are months 1 to 12 of shown_year_. Row 12 is the undated filter, and any other
    // row, such as -1, does nothing.
    if (row >= 0 && row < 12)
        emit dates_chosen(store::date_filter::of_month(shown_year_, row + 1));
    else if (row == 12)
        emit dates_chosen(store::date_filter::without_date());
}

// Closes the window like Esc, which also goes through QDialog::reject.
void F_karenda::Command1_Click() { QDialog::reject(); }
