#pragma once
#include <QString>

// A shared value that holds either a text or a number and keeps whichever it
// was last given. A memo number read from a file stays text (" 13 ") and is
// written back unchanged; one given in this run is a number.
struct vvalue {
    bool is_number = false;
    QString text;
    double number = 0;

    static vvalue from_text(const QString& t);
    static vvalue from_number(double n);

    // Joined into a text: a text unchanged, a number as its plain digits.
    QString joined() const;
    // Used as a number: a text by its leading numeric value, spaces ignored.
    double numeric() const;
    // Written to a data file: a text unchanged, a number in the number form.
    QString file_form() const;
    bool empty() const { return !is_number && text.isEmpty(); }
};

// The printed number form: " 12 ", " 0 ", "-120 ", " 1.5 ".
QString number_form(double n);
// Plain digits: "12", "-120", "1.5".
QString plain_number(double n);
// Leading numeric value of a text, surrounding spaces ignored; 0 when there is none.
double numeric_value(const QString& text);

// The value of a text in the stored form " 12 " (spaces and tabs around up to
// fifteen digits), read without a string of its own; -1 for any other text,
// which numeric_value reads. Units are bytes or UTF-16 units alike.
inline char16_t unit_of(QChar c) { return c.unicode(); }
inline char16_t unit_of(char c) { return char16_t(uchar(c)); }
template <class Units> double stored_whole_number(const Units& text)
{
    qint64 whole = 0;
    int digits = 0;
    for (const auto c : text) {
        const char16_t u = unit_of(c);
        if (u == u' ' || u == u'\t') {
            if (digits > 0)
                break;
        } else if (u >= u'0' && u <= u'9' && digits < 15) {
            whole = whole * 10 + (u - u'0');
            ++digits;
        } else {
            return -1;
        }
    }
    return digits > 0 ? double(whole) : -1;
}
