/*
 * A small dialog for editing one picture title. The constructor builds a fixed-size window with a
 * line edit and two buttons, placed in twips, then Form_Load centres it over its owner and puts
 * the current title in the box. 変更 keeps the text only when it is not empty, then accepts. 中止 and
 * Esc close the dialog without setting new_title_.
 */
#include "editor/f_title.h"

#include "app/twips.h"
#include "app/window_kit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The outer size is in twips and is turned into pixels by setFixedSize below, so the dialog cannot
// be resized.
constexpr double outer_w = 7215;
constexpr double outer_h = 1155;

} // namespace

F_title::F_title(QWidget* owner, const QString& title) : QDialog(owner)
{
    set_up_dialog(this, "F_title", QColor(255, 192, 255), Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("画像のタイトルを変更します。"));
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(outer_w), twips::client_height_px(outer_h, false));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("画像のタイトル"));
    Command1 = new QPushButton(QStringLiteral("変更"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button, 変更 also runs when Enter is pressed in the title box.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("中止"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Text1, 60, 180, 5235, 375);
    twips::place(Command1, 5355, 180, 795, 375);
    twips::place(Command2, 6210, 180, 795, 375);

    connect(Command1, &QPushButton::clicked, this, &F_title::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_title::Command2_Click);
    Form_Load(title);
}

void F_title::Form_Load(const QString& title)
{
    if (parentWidget())
        twips::centre_over(this, parentWidget());
    Text1->setText(title);
    // The whole title is selected, so typing replaces it rather than adding to it.
    Text1->selectAll();
}

void F_title::Command1_Click()
{
    // An empty title is never stored.
    if (!Text1->text().isEmpty())
        new_title_ = Text1->text();
    accept();
}

// This calls QDialog::reject by name, not the override below, which would call back into this
// handler without end.
void F_title::Command2_Click() { QDialog::reject(); }

// Esc and the window's close button reach reject, so they leave the same way 中止 does.
void F_title::reject() { Command2_Click(); }
