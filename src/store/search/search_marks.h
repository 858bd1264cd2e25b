#pragma once
// Where a search's keywords occur in a text, for marking them: with the
// search's own fold (width and case), mapped back to the text as written.

#include <QString>
#include <QStringList>

#include <vector>

namespace store {

struct text_mark {
    qsizetype start;    // in UTF-16 units of the text as written
    qsizetype length;
    bool operator==(const text_mark& o) const { return start == o.start && length == o.length; }
};

// Every occurrence of each keyword in `text`, ordered by start; occurrences
// of one keyword do not overlap. A mark covers whole characters: a half-width
// kana with its voiced mark, or a square word of which the keyword is a part.
// Empty keywords mark nothing.
std::vector<text_mark> keyword_marks(const QString& text, const QStringList& keywords);

} // namespace store
