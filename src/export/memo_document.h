#pragma once
#include "store/notebook/memo_display.h"
#include "store/table/state.h"

#include <QFont>
#include <QString>

class QPrinter;

// The printed memo: a heading with date, categories and title, the text, then
// the pictures fitted to the page width with their titles, over as many pages
// as it takes.
namespace memo_print {

// The design's gothic font; the program maps it onto the installed one.
QFont default_font();

class document {
public:
    document(const memo_rec& memo, store::memo_display content, const QFont& font = default_font());

    // Lays the memo out for the printer's page and paints the pages of its
    // range. Pictures are decoded one at a time, while their page is painted.
    // Returns an error message, empty when every page was painted.
    QString print(QPrinter* printer);
    // Pages of the last print.
    int pages() const { return pages_; }

private:
    memo_rec memo_;
    store::memo_display content_;
    QFont font_;
    int pages_ = 0;
};

// A printer set up as the program prints: A4 unless the system says otherwise,
// 15 mm margins, the memo's title as the document name.
void prepare_printer(QPrinter& printer, const memo_rec& memo);

// Reads the memo from the notebook folder and prints it to a PDF file with
// Qt's own PDF output; no printer is needed. Returns an error message, empty
// on success.
QString print_to_pdf(const QString& app_dir, const memo_rec& memo, const QString& pdf_path);

} // namespace memo_print
