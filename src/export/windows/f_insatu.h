#pragma once
#include "app/window_kit.h"
#include "export/memo_document.h"
#include "store/table/state.h"

#include <QPrintPreviewDialog>
#include <QString>

// Prints one memo: a preview of its pages, from which the user prints on a
// printer or, with no printer at all, into a PDF file through Qt's own PDF
// output. The owner gives the memo of its grid's current row.
class F_insatu : public QPrintPreviewDialog {
    Q_OBJECT
public:
    F_insatu(QWidget* owner, const QString& app_dir, const memo_rec& memo, const help_line& help);

    // Whether the user printed from the preview; why printing failed, once
    // the window has shown it.
    bool printed() const { return printed_; }
    const QString& error() const { return error_; }

    void done(int result) override;

private:
    void name_controls();

    memo_print::document doc_;
    QString error_;
    bool printed_ = false;
};
