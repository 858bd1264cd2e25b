#include "desktop/f_tukaikata.h"

#include "app/twips.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString caption = QStringLiteral("【ペリオ】使い方");
const QString close_caption = QStringLiteral("閉じる");
const QString gothic = QStringLiteral("ＭＳ ゴシック");

// Outer size in twips: about a page of the manual at a time.
constexpr double own_width = 9600;
constexpr double own_height = 9000;

} // namespace

QString F_tukaikata::manual_html()
{
    QFile f(QStringLiteral(":/manual/manual.html"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

F_tukaikata::F_tukaikata(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_tukaikata"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    QFont text_font(gothic);
    text_font.setPointSizeF(10.5);   // the manual's own size in manual.wri
    QFont button_font(gothic);
    button_font.setPointSizeF(9.75);

    Text1 = new QTextBrowser(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(caption);
    Text1->setFont(text_font);
    Text1->document()->setDefaultFont(text_font);
    Text1->setOpenLinks(false);
    // Read-only, but the keyboard can still move through it and select.
    Text1->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    Text1->setHtml(manual_html());

    Command1 = new QPushButton(close_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(button_font);
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);

    resize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    if (owner)
        twips::centre_over(this, owner);
    Text1->setFocus();
}
