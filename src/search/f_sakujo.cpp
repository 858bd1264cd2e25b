/*
 * Builds a fixed-size confirmation dialog for deleting a memo from twip positions: two red warning
 * labels, a cancel button, an OK button and a hint line. OK emits deletion_confirmed and then
 * accepts; cancel rejects. The constructor ends with Form_Load, which centres the dialog over its
 * owner, shows the help line and sets the title.
 */
#include "search/f_sakujo.h"

#include "app/twips.h"
#include "store/trash/trash.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString caption = QStringLiteral("メモの削除");
const QString warning = QStringLiteral("削除したメモは復活できません。");
const QString question = QStringLiteral("本当に削除してよろしいですか？");
const QString cancel_caption = QStringLiteral("やっぱりダメ");
const QString ok_caption = QStringLiteral("いいよ");
const QString help_text = QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。");

// Outer size of the window in twips; the line under the buttons, that the
// trash keeps deleted memos, adds its own height.
constexpr double own_width = 4560;
constexpr double hint_top = 1620;
constexpr double hint_height = 480;
// The hint line runs from 1620 to 2100 twips, inside the total of 2625.
constexpr double own_height = 2145 + hint_height;

} // namespace

F_sakujo::F_sakujo(QWidget* owner, const help_line& help) : QDialog(owner), help_(help)
{
    // Fixed border, a title bar without buttons.
    set_up_dialog(this, "F_sakujo", QColor(255, 255, 0));
    // Fixed before the widgets are placed, so Form_Load centres the final size.
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));

    // The labels share a bold font, red text and a left edge of 480 twips; adjustSize sizes each
    // label to its text before it is moved.
    auto label = [&](const char* name, const QString& text, double top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(gothic_font(11.25, true));
        set_text_colour(l, QColor(255, 0, 0));
        l->adjustSize();
        twips::move(l, 480, top);
        return l;
    };
    Label1 = label("Label1", warning, 240);
    Label2 = label("Label2", question, 600);

    Command2 = new QPushButton(cancel_caption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Command2, 480, 1080, 1560, 420);
    Command1 = new QPushButton(ok_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Both buttons are 1560 twips wide on one row; the OK button begins 360 twips after the cancel
    // button ends.
    twips::place(Command1, 2400, 1080, 1560, 420);
    Label3 = new QLabel(store::can_restore_hint, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(gothic_font(9));
    Label3->setWordWrap(true);
    twips::place(Label3, 480, hint_top, 3480, hint_height);

    connect(Command1, &QPushButton::clicked, this, &F_sakujo::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_sakujo::Command2_Click);
    // Nothing happens unless the user asks for it: the safe button has the focus.
    Command2->setFocus();

    // Runs last, once every widget exists.
    Form_Load();
}

void F_sakujo::Form_Load()
{
    if (parentWidget())
        twips::centre_over(this, parentWidget());
    // An empty help_line shows nothing.
    if (help_)
        help_(help_text);
    setWindowTitle(caption);
}

void F_sakujo::Command2_Click() { reject(); }

void F_sakujo::Command1_Click()
{
    // The owner hears of the deletion while the dialog is still open; accept closes it only
    // afterwards.
    emit deletion_confirmed();
    accept();
}
