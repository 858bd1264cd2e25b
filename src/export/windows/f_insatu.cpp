#include "export/windows/f_insatu.h"

#include "app/platform.h"
#include "store/files/data_files.h"
#include "store/notebook/memo_display.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString caption = QStringLiteral("印刷プレビュー");
const QString zoom_name = QStringLiteral("倍率");
const QString page_name = QStringLiteral("ページ");
const QString help_text = QStringLiteral("選択中のメモを印刷します。プリンタがなくても、PDFファイルに印刷できます。");

// The printer's coordinates at the resolution QPrinter::HighResolution gives
// Qt's PDF output, so the layout is the same on paper and in a PDF file.
constexpr int print_dpi = 1200;

} // namespace

F_insatu::F_insatu(QWidget* owner, const QString& app_dir, const memo_rec& memo, const help_line& help)
    : QPrintPreviewDialog(owner), doc_(memo, store::load_memo_for_display(app_dir, memo.memo_no))
{
    setObjectName(QStringLiteral("F_insatu"));
    setWindowTitle(caption + QStringLiteral(" - ") + memo.title);
    setFont(gothic_font(9.75));
    name_controls();
    printer()->setResolution(print_dpi);
    memo_print::prepare_printer(*printer(), memo);
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        const QString why = doc_.print(p);
        if (!why.isEmpty())
            error_ = why;
    });
    if (help)
        help(help_text);
}

// Qt's preview leaves the controls of its toolbar without names of their
// own: they get names, so that screen readers announce each of them.
void F_insatu::name_controls()
{
    QToolBar* bar = findChild<QToolBar*>();
    if (!bar)
        return;
    bar->setObjectName(QStringLiteral("Toolbar1"));
    int k = 0;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->objectName().isEmpty())
            b->setObjectName(QStringLiteral("Toolbar1_Button%1").arg(++k));
    for (QComboBox* zoom : bar->findChildren<QComboBox*>()) {
        zoom->setObjectName(QStringLiteral("Combo1"));
        zoom->setAccessibleName(zoom_name);
    }
    for (QLineEdit* e : bar->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget())) {
            e->setObjectName(QStringLiteral("Text1"));
            e->setAccessibleName(page_name);
        }
}

void F_insatu::done(int result)
{
    QPrintPreviewDialog::done(result);
    // The preview accepts once it has printed.
    printed_ = result == QDialog::Accepted && error_.isEmpty();
    if (!error_.isEmpty())
        platform::message(parentWidget(), error_, store::program_title);
}
