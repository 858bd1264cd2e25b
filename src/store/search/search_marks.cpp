#include "store/search/search_marks.h"

#include "store/search/search.h"

#include <algorithm>

namespace store {

namespace {

// A mark that joins the character before it when folded.
bool joins_before(char32_t c)
{
    return c == 0xFF9E || c == 0xFF9F || QChar::isMark(c);
}

// The text folded a character at a time (a character with the marks after it),
// and for each folded unit the character of the text it came from.
struct folded_text {
    QString units;
    std::vector<qsizetype> from;   // unit -> start of its character in the text
    std::vector<qsizetype> to;     // unit -> end of its character in the text
};

folded_text fold_by_character(const QString& text)
{
    folded_text f;
    const qsizetype n = text.size();
    qsizetype at = 0;
    while (at < n) {
        const qsizetype start = at;
        auto next = [&] {
            const qsizetype here = at;
            char32_t c = text.at(at).unicode();
            ++at;
            if (QChar::isHighSurrogate(c) && at < n && text.at(at).isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), text.at(at++).unicode());
            return std::pair<char32_t, qsizetype>(c, here);
        };
        next();
        while (at < n) {
            const qsizetype before = at;
            const char32_t c = next().first;
            if (!joins_before(c)) {
                at = before;
                break;
            }
        }
        const QString piece = search_fold(text.mid(start, at - start));
        f.units += piece;
        f.from.insert(f.from.end(), size_t(piece.size()), start);
        f.to.insert(f.to.end(), size_t(piece.size()), at);
    }
    return f;
}

} // namespace

std::vector<text_mark> keyword_marks(const QString& text, const QStringList& keywords)
{
    std::vector<text_mark> marks;
    folded_text f;
    bool folded = false;
    for (const QString& k : keywords) {
        const QString key = search_fold(k);
        if (key.isEmpty())
            continue;
        if (!folded) {
            f = fold_by_character(text);
            folded = true;
        }
        qsizetype at = 0;
        while ((at = f.units.indexOf(key, at)) >= 0) {
            const qsizetype last = at + key.size() - 1;
            const qsizetype start = f.from[size_t(at)];
            marks.push_back({start, f.to[size_t(last)] - start});
            // The next occurrence begins after this one's last character.
            const qsizetype end = f.to[size_t(last)];
            at = last + 1;
            while (at < f.units.size() && f.from[size_t(at)] < end)
                ++at;
        }
    }
    std::sort(marks.begin(), marks.end(),
              [](const text_mark& a, const text_mark& b) { return a.start != b.start ? a.start < b.start : a.length > b.length; });
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

} // namespace store
