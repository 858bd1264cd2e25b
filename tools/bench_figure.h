#pragma once
// One figure of pelio_bench's table, and the keywords its search figures use;
// shared by the benchmark's parts so each reports the same way.
#include <QString>
#include <vector>

namespace bench {

struct figure {
    QString name;
    QString baseline;
    QString unit = QStringLiteral("ms");
    std::vector<double> values;
    std::vector<double> base;
    double goal_ratio = 0;       // 0: no ratio goal
    double goal_absolute = 0;    // 0: no absolute goal (in the figure's unit)
    QString note;                // shown instead of the figure when it could not be measured
};

struct keyword {
    QString kind;
    QString word;
};

// The keywords pelio_generate drew from the notebook's texts, or two fixed
// words for a notebook from elsewhere.
std::vector<keyword> keywords_for(const QString& app_dir);

} // namespace bench
