#pragma once
#include "store/state.h"

#include <QString>

class QPrinter;
class QWidget;

// Printing a memo from the main window: a preview, from which the user prints
// on a printer or into a PDF file (Qt's own PDF output, with no printer).
namespace memo_print {

inline const QString no_memo_to_print = QStringLiteral("印刷する項目が選択されていません。");

struct print_outcome {
    bool printed = false;     // the user printed from the preview
    QString error;            // shown to the user already
};

// memo: the memo of the grid's current row, or nullptr when no memo row is
// current (then the message above is shown and nothing else happens).
print_outcome print_memo(QWidget* owner, const QString& app_dir, const memo_rec* memo);

} // namespace memo_print
