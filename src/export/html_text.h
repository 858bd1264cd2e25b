#pragma once
#include <QString>

// Text for web pages: every character the user typed goes through here.
namespace html {

// Escapes & < > " ' and replaces characters that may not appear in an HTML
// document (controls other than TAB and line feed, noncharacters, unpaired
// surrogates) with U+FFFD. Safe in element content and in quoted attributes.
QString escaped(const QString& text);
// A memo's text as paragraphs: blank lines separate paragraphs, single line
// breaks become <br>.
QString paragraphs(const QString& text);

} // namespace html
