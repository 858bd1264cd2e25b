/*
 * Turns the index's date bytes into yyyymmdd numbers and builds everything date-based on them.
 * date_key parses without decoding text, count_dates tallies those keys per day and month for the
 * calendar, and date_filter compares them to a chosen day, month, the undated memos or this day in
 * earlier years. filtered_positions applies a category filter and a date filter to positions
 * 1..total and orders the dated results.
 */
#include "store/calendar/memo_dates.h"

#include <algorithm>

namespace store {

namespace {

// Digits from b[at] up to `most` of them; at moves past them. -1 when none.
int digits(const char* b, qsizetype n, qsizetype& at, int most)
{
    // Reads at most `most` digits, so "20041" yields 2004 when most is 4, with the fifth digit
    // left for the caller's checks.
    int v = 0;
    int count = 0;
    while (at < n && count < most && b[at] >= '0' && b[at] <= '9') {
        v = v * 10 + (b[at] - '0');
        ++at;
        ++count;
    }
    return count == 0 ? -1 : v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The caller has already limited m to 1..12, so days[m - 1] is in range; 1900 gets 28 days and
    // 2000 gets 29.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

} // namespace

int date_key(QByteArrayView date)
{
    const char* b = date.data();
    const qsizetype n = date.size();
    // "2004/2/9" (8 bytes) is the shortest valid form and "2004/02/29" (10 bytes) the longest.
    if (n < 8 || n > 10)
        return 0;
    qsizetype at = 0;
    const int y = digits(b, n, at, 4);
    // at != 4 rejects a year of fewer digits, and y < 1 rejects 0000.
    if (at != 4 || y < 1 || b[at] != '/')
        return 0;
    ++at;
    const qsizetype month_at = at;
    const int m = digits(b, n, at, 2);
    if (m < 1 || m > 12 || at == month_at || at >= n || b[at] != '/')
        return 0;
    ++at;
    const int d = digits(b, n, at, 2);
    // at != n rejects trailing bytes: "2004/2/291" stops after "29" with one byte left.
    // "2004/2/29" gives 2004*10000 + 2*100 + 29 = 20040229.
    if (at != n || d < 1 || d > days_in(y, m))
        return 0;
    return y * 10000 + m * 100 + d;
}

date_counts count_dates(const memo_records& table, int total)
{
    date_counts c;
    c.days.reserve(8192);
    c.months.reserve(512);
    // The cached pointers stay valid while later inserts rehash, because unordered_map keeps its
    // elements in place. A table out of date order still counts correctly, only with more lookups.
    int last_key = -1;
    int* last_day = nullptr;
    int* last_month = nullptr;
    for (int i = 1; i <= total; ++i) {
        const int key = date_key(table.bytes(size_t(i), index_field::date));
        if (key == 0) {
            ++c.undated;
            continue;
        }
        // The table is in date order, so a day's memos come together.
        if (key != last_key) {
            last_key = key;
            last_day = &c.days[key];
            // 20040229 / 100 = 200402, the month's key.
            last_month = &c.months[key / 100];
        }
        ++*last_day;
        ++*last_month;
    }
    return c;
}

date_filter date_filter::of_day(const QDate& d)
{
    date_filter f;
    f.kind_ = kind::day;
    f.key_ = date_key(d);
    return f;
}

date_filter date_filter::of_month(int year, int month)
{
    date_filter f;
    f.kind_ = kind::month;
    f.key_ = year * 100 + month;
    return f;
}

date_filter date_filter::without_date()
{
    date_filter f;
    f.kind_ = kind::undated;
    return f;
}

date_filter date_filter::this_day_of(const QDate& today)
{
    date_filter f;
    f.kind_ = kind::this_day;
    f.key_ = date_key(today);
    f.leap_too_ = today.month() == 2 && today.day() == 28 && !QDate::isLeapYear(today.year());
    return f;
}

bool date_filter::passes_key(int key) const
{
    switch (kind_) {
    case kind::any:
        return true;
    case kind::day:
        return key == key_;
    case kind::month:
        return key != 0 && key / 100 == key_;
    case kind::undated:
        return key == 0;
    case kind::this_day: {
        // Only strictly earlier years pass. On 20250228 with leap_too_, the key 20240229 passes:
        // 2024 < 2025 and its month and day are 229.
        if (key == 0 || key / 10000 >= key_ / 10000)
            return false;
        const int month_day = key % 10000;
        return month_day == key_ % 10000 || (leap_too_ && month_day == 229);
    }
    }
    return false;
}

std::vector<int> filtered_positions(const memo_records& table, int total, const category_filter& categories,
                                    const date_filter& dates)
{
    std::vector<int> found;
    // Without a date condition nothing is sorted, and positions stay in table order.
    if (!dates.active()) {
        for (int i = 1; i <= total; ++i)
            if (categories.passes(table, size_t(i)))
                found.push_back(i);
        return found;
    }
    struct dated {
        int key;
        int position;
    };
    std::vector<dated> hits;
    for (int i = 1; i <= total; ++i) {
        const int key = date_key(table.bytes(size_t(i), index_field::date));
        if (dates.passes_key(key) && categories.passes(table, size_t(i)))
            hits.push_back({key, i});
    }
    // The stable sort puts newer keys first and keeps table order among memos of one key.
    std::stable_sort(hits.begin(), hits.end(), [](const dated& a, const dated& b) { return a.key > b.key; });
    found.reserve(hits.size());
    for (const dated& h : hits)
        found.push_back(h.position);
    return found;
}

} // namespace store
