#pragma once
// The benchmark's figure of a merge: a conflict copy of the notebook's index
// with 100 changes found, compared and taken, against one start-up.

#include "bench_figure.h"

#include <QString>

namespace bench_merge {

using figure = bench::figure;

// startup: the start-up figure, whose times are the baseline.
figure merge_figure(const QString& app_dir, const figure& startup, int runs);

} // namespace bench_merge
