/*
 * Turns user text into HTML-safe text. escaped replaces markup characters and characters a page
 * should not carry; paragraphs splits text into escaped paragraphs with line breaks.
 */
#include "html_text.h"

#include <QStringList>

namespace html {
namespace {

// Tab and newline pass. C0 and C1 controls (carriage return among them), the noncharacters U+FDD0
// to U+FDEF and any code point ending in FFFE or FFFF, such as U+1FFFF, are forbidden.
bool forbidden(char32_t c)
{
    if (c == U'\t' || c == U'\n')
        return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return true;
    return (c & 0xFFFE) == 0xFFFE;
}

} // namespace

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is judged as one code point, while a lone surrogate becomes
        // U+FFFD.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (forbidden(u)) {
                out += QChar(0xFFFD);
            } else {
                out += c;
                out += text.at(i + 1);
            }
            ++i;
            continue;
        }
        if (c.isSurrogate() || forbidden(c.unicode())) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString paragraphs(const QString& text)
{
    QString t = text;
    // Line endings are normalised first; otherwise each carriage return would reach escaped and
    // turn into U+FFFD.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    QStringList lines;
    auto flush = [&] {
        if (lines.isEmpty())
            return;
        out += QLatin1String("<p>");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                out += QLatin1String("<br>");
            out += escaped(lines.at(i));
        }
        out += QLatin1String("</p>\n");
        lines.clear();
    };
    // Blank lines end a paragraph and single newlines become <br>. Runs of blank lines add
    // nothing, so a, b, two blank lines, then c give exactly two paragraphs.
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            flush();
        else
            lines.append(line);
    }
    flush();
    return out;
}

} // namespace html
