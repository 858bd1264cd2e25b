/*
 * Builds vvalues and gives their text, numeric and file views, along with the number formatting
 * and parsing they use. A text vvalue is parsed again each time numeric() is called.
 */
#include "store/table/vvalue.h"

#include <cmath>

vvalue vvalue::from_text(const QString& t)
{
    vvalue v;
    v.text = t;
    return v;
}

vvalue vvalue::from_number(double n)
{
    vvalue v;
    v.is_number = true;
    v.number = n;
    return v;
}

QString vvalue::joined() const { return is_number ? plain_number(number) : text; }
double vvalue::numeric() const { return is_number ? number : numeric_value(text); }
QString vvalue::file_form() const { return is_number ? number_form(number) : text; }

QString plain_number(double n)
{
    // A whole number under 1e15 prints as an integer (12.0 gives "12"); anything else prints with
    // 15 significant digits (1.5 gives "1.5").
    if (n == std::floor(n) && std::fabs(n) < 1e15)
        return QString::number(qint64(n));
    return QString::number(n, 'g', 15);
}

QString number_form(double n)
{
    const QString digits = plain_number(n);
    // A negative number gets only a trailing space ("-120 "); any other number gets one on each
    // side (" 12 ").
    return n < 0 ? digits + QLatin1Char(' ') : QLatin1Char(' ') + digits + QLatin1Char(' ');
}

double numeric_value(const QString& text)
{
    // The stored form holds only digits, so it is never negative, and -1 can safely mean "not that
    // form".
    if (const double stored = stored_whole_number(text); stored >= 0)
        return stored;
    // Spaces and tabs are ignored anywhere before the digits end, as the
    // stored " 12 " form needs; parsing stops at the first other character.
    QString s;
    bool seen_digit = false, seen_point = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (seen_digit)
                break;
            continue;
        }
        if (c.isDigit() && c.unicode() < 128) {
            s += c;
            seen_digit = true;
        } else if (c == QLatin1Char('.') && !seen_point) {
            s += c;
            seen_point = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && s.isEmpty()) {
            s += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0.0;
}
