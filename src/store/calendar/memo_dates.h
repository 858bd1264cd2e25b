#pragma once
// Memos by their dates: the calendar's counts, the date filter and the memos
// of this day in earlier years. Dates are read from the index's bytes, never
// decoded, so 30000 memos take well under a frame.

#include "store/table/memo_ops.h"
#include "store/table/memo_records.h"

#include <QByteArrayView>
#include <QDate>

#include <unordered_map>
#include <vector>

namespace store {

// A memo's date as a calendar day, yyyymmdd (20040229); 0 when the text is
// no valid date. Taken: four digits of year (0001 to 9999), "/", a month of
// one or two digits, "/", a day of one or two digits, nothing else.
int date_key(QByteArrayView date);
inline int date_key(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

// Memos per day, per month and without a valid date.
struct date_counts {
    std::unordered_map<int, int> days;     // yyyymmdd
    std::unordered_map<int, int> months;   // yyyymm
    int undated = 0;

    int day(int year, int month, int day) const { return find(days, year * 10000 + month * 100 + day); }
    int month(int year, int month) const { return find(months, year * 100 + month); }

private:
    static int find(const std::unordered_map<int, int>& m, int key)
    {
        const auto i = m.find(key);
        return i == m.end() ? 0 : i->second;
    }
};
// Positions 1..total of the table.
date_counts count_dates(const memo_records& table, int total);

// Which memos a date condition lets through; `any` lets every memo through.
class date_filter {
public:
    enum class kind { any, day, month, undated, this_day };

    date_filter() = default;
    static date_filter of_day(const QDate& d);
    static date_filter of_month(int year, int month);
    static date_filter without_date();
    // This month and day in the years before today's. On 28 February of a
    // year without 29 February, the memos of 29 February come too, so that a
    // leap day is remembered every year.
    static date_filter this_day_of(const QDate& today);

    kind what() const { return kind_; }
    bool active() const { return kind_ != kind::any; }
    bool passes_key(int key) const;
    bool passes(QByteArrayView date) const { return kind_ == kind::any || passes_key(date_key(date)); }

private:
    kind kind_ = kind::any;
    int key_ = 0;          // yyyymmdd, yyyymm, or for this_day today's yyyymmdd
    bool leap_too_ = false;   // this_day: 29 February comes on 28 February
};

// Table positions (1-based) of the memos that pass both filters. Without a
// date condition they stay in table order; with one, newest date first and
// for one date in table order (a hand-written "2000/9/5" then still sorts as
// the day it names).
std::vector<int> filtered_positions(const memo_records& table, int total, const category_filter& categories,
                                    const date_filter& dates);

} // namespace store
