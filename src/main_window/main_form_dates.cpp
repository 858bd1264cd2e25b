// The main window's ways to a date and to a found word: the calendar, this
// day in earlier years, and the marks of the last search's words.
#include "main_form.h"

#include "calendar/f_karenda.h"
#include "store/calendar/memo_dates.h"
#include "store/files/data_files.h"
#include "store/search/search_marks.h"
#include "store/table/memo_ops.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

const QString help_this_day = QStringLiteral("今日と同じ月日の思い出が%1件あります。(ﾌｧｲﾙ→この日の思い出)");
const QString help_this_day_listed = QStringLiteral("今日と同じ月日の、前の年までのメモを%1件表示しています。");
const QColor mark_colour(255, 230, 0);

// Uses the injected clock when one is set and store::now() otherwise, so every "today" in this
// file comes from the same source.
QDate today_of(const std::function<QDateTime()>& clock) { return (clock ? clock() : store::now()).date(); }

} // namespace

std::unique_ptr<F_karenda> Main_form::new_calendar()
{
    // The calendar receives the memo count per date and today's date, and its help texts go to
    // this window's help line.
    auto k = std::make_unique<F_karenda>(this, store::count_dates(book_.memos(), book_.memo_total()), today_of(clock_),
                                         [this](const QString& t) { help(t); });
    // A choice made while the modal calendar is open refills the grid through show_dates.
    connect(k.get(), &F_karenda::dates_chosen, this, &Main_form::show_dates);
    return k;
}

void Main_form::Menu_karenda_Click() { new_calendar()->exec(); }

void Main_form::Menu_omoide_Click()
{
    show_dates(store::date_filter::this_day_of(today_of(clock_)));
    // The count is read after show_dates because grid_refill sets shown_rows_.
    help(help_this_day_listed.arg(shown_rows_));
}

void Main_form::show_dates(const store::date_filter& dates)
{
    // This is stored before the refill because grid_refill reads date_filter_. The refill also
    // clears marked_words_.
    date_filter_ = dates;
    grid_refill();
    empty_view_pane();
}

void Main_form::note_this_day()
{
    // The count covers the whole notebook with both category names empty, as filter_change treats
    // blank combos, rather than the rows the grid shows.
    const std::vector<int> found = store::filtered_positions(
        book_.memos(), book_.memo_total(), store::category_filter(QString(), QString()),
        store::date_filter::this_day_of(today_of(clock_)));
    // When no memo matches, nothing is said.
    if (!found.empty())
        help(help_this_day.arg(found.size()));
}

void Main_form::mark_found_words()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = Text2->toPlainText();
    for (const store::text_mark& m : store::keyword_marks(text, marked_words_)) {
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(Text2->document());
        sel.cursor.setPosition(int(m.start));
        // KeepAnchor stretches the cursor over the match, so a mark at start 4 with length 3
        // covers characters 4 to 6.
        sel.cursor.setPosition(int(m.start + m.length), QTextCursor::KeepAnchor);
        sel.format.setBackground(mark_colour);
        marks.append(sel);
    }
    Text2->setExtraSelections(marks);
    if (!marks.isEmpty()) {
        QTextCursor first = marks.front().cursor;
        // The cursor collapses to the first mark's start, which scrolls it into view without
        // selecting text.
        first.setPosition(first.selectionStart());
        Text2->setTextCursor(first);
        Text2->ensureCursorVisible();
    }
}

void Main_form::mark_found_titles()
{
    // grid_refill and list_all_memos empty the words, so after a refill the titles stay unmarked.
    if (marked_words_.isEmpty())
        return;
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        if (!store::keyword_marks(item->text(), marked_words_).empty()) {
            item->setBackground(mark_colour);
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("検索した語を含む"));
        }
    }
}
