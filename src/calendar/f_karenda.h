#pragma once
#include "app/window_kit.h"
#include "store/calendar/memo_dates.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class memo_calendar;

// The calendar: a month with the days that have memos marked with their
// counts, and the count of each month of the shown year. Choosing a day, a
// month or 「日付なし」 hands that date filter to the owner, which lists those
// memos in its grid; the window stays open for the next choice.
class F_karenda : public QDialog {
    Q_OBJECT
public:
    // counts: the notebook's memos by date; shown: the day the calendar starts on.
    F_karenda(QWidget* owner, store::date_counts counts, const QDate& shown, const help_line& help);

    void Form_Load();
    void Calendar1_Click(const QDate& day);   // a day chosen (click, Enter)
    void List1_Click(int row);                // a month, or 日付なし
    void Command1_Click();                    // 閉じる, also Esc

    static const QString undated_name;   // 日付なし

signals:
    void dates_chosen(const store::date_filter& filter);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_controls();
    void page_changed(int year, int month);
    void day_selected();

    store::date_counts counts_;
    help_line help_;
    int shown_year_ = 0;

    QLabel* Label1 = nullptr;        // explanation
    memo_calendar* Calendar1 = nullptr;
    QLabel* Label2 = nullptr;        // the shown year and its count
    QListWidget* List1 = nullptr;    // the months of the shown year, then 日付なし
    QLabel* Label3 = nullptr;        // the selected day's count
    QPushButton* Command1 = nullptr;
};
