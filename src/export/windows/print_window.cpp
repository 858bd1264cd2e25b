/*
 * Shows the print preview for one memo and reports whether it printed. With no memo, it only shows
 * a message. Otherwise it sets up a high-resolution printer, loads the memo and lets the preview's
 * paintRequested signal draw the pages through document::print, keeping the error of the last
 * paint. Qt's Japanese translation is installed while the dialog is open.
 */
#include "export/windows/print_window.h"

#include "app/platform.h"
#include "export/memo_document.h"
#include "store/data_files.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTranslator>

#include <memory>

namespace memo_print {
namespace {

const QString preview_caption = QStringLiteral("印刷プレビュー");

// Qt's preview and print dialogs in Japanese while they are open.
class japanese_qt_dialogs {
public:
    japanese_qt_dialogs()
    {
        // If the file cannot be loaded or installed, installed_ stays false, the destructor
        // removes nothing, and the dialogs stay untranslated.
        if (translator_.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            installed_ = QCoreApplication::installTranslator(&translator_);
    }
    ~japanese_qt_dialogs()
    {
        if (installed_)
            QCoreApplication::removeTranslator(&translator_);
    }

private:
    QTranslator translator_;
    bool installed_ = false;
};

} // namespace

print_outcome print_memo(QWidget* owner, const QString& app_dir, const memo_rec* memo)
{
    print_outcome out;
    if (!memo) {
        platform::message(owner, no_memo_to_print, store::program_title);
        return out;
    }
    // Declared before the dialog, so the translator is installed for the dialog's whole life and
    // removed only after the dialog is destroyed.
    const japanese_qt_dialogs japanese;
    QPrinter printer(QPrinter::HighResolution);
    prepare_printer(printer, *memo);
    document doc(*memo, export_source::load_memo(app_dir, memo->memo_no));
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("F_insatu"));
    dialog.setWindowTitle(preview_caption + QStringLiteral(" - ") + memo->title);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSizeF(9.75);
    dialog.setFont(f);
    QString error;
    // Each repaint of the preview overwrites error, so only the last paint's result counts.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc, &error](QPrinter* p) { error = doc.print(p); });
    out.printed = dialog.exec() == QDialog::Accepted;
    // A paint error outweighs an accepted dialog: printed becomes false and the message is shown.
    if (!error.isEmpty()) {
        out.error = error;
        out.printed = false;
        platform::message(owner, error, store::program_title);
    }
    return out;
}

} // namespace memo_print
