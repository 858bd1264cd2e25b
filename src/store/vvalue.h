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
