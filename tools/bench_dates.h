#pragma once
// The benchmark's figures of the ways to a date and of the search against
// ripgrep: the calendar, a day listed, the Down arrow, the search and its
// AND mode.

#include "bench_figure.h"

#include <QString>
#include <vector>

class Main_form;

namespace bench_dates {

using figure = bench::figure;

// Measured on the notebook open in `form` (app_dir), `runs` times each.
std::vector<figure> figures(Main_form& form, const QString& app_dir, int runs);

} // namespace bench_dates
