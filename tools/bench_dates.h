#pragma once
// The benchmark's figures of the ways to a date and of the search against
// ripgrep: the calendar, a day listed, the Down arrow, the search and its
// AND mode.

#include <QString>
#include <vector>

class Main_form;

namespace bench_dates {

// One row of the benchmark's table, as pelio_bench prints it.
struct figure {
    QString name;
    QString baseline;
    QString unit = QStringLiteral("ms");
    std::vector<double> values;
    std::vector<double> base;
    double goal_ratio = 0;
    double goal_absolute = 0;
    QString note;
};

// Measured on the notebook open in `form` (app_dir), `runs` times each.
std::vector<figure> figures(Main_form& form, const QString& app_dir, int runs);

} // namespace bench_dates
