/*
 * Reads search keywords, kind then word on each tab-separated line, from a file beside the
 * notebook folder, skipping lines without a word, else uses two fixed words.
 */
#include "bench_figure.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace bench {

std::vector<keyword> keywords_for(const QString& app_dir)
{
    std::vector<keyword> keywords;
    // cleanPath drops a trailing slash, so /n/book/ gives /n/book.keywords.txt.
    QFile f(QDir::cleanPath(app_dir) + QStringLiteral(".keywords.txt"));
    if (f.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() >= 2 && !cells.at(1).isEmpty())
                keywords.push_back({cells.at(0), cells.at(1)});
        }
    if (keywords.empty())
        keywords = {{QStringLiteral("fixed"), QStringLiteral("ペンギン")},
                    {QStringLiteral("fixed"), QStringLiteral("シーラカンス")}};
    return keywords;
}

} // namespace bench
