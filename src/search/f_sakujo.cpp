#include "search/f_sakujo.h"

#include "app/platform.h"
#include "app/twips.h"
#include "main_window/main_form.h"
#include "store/data_files.h"
#include "store/delete_memo.h"
#include "store/memo_ops.h"
#include "store/state.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString caption = QStringLiteral("メモの削除");
const QString warning = QStringLiteral("削除したメモは復活できません。");
const QString question = QStringLiteral("本当に削除してよろしいですか？");
const QString cancel_caption = QStringLiteral("やっぱりダメ");
const QString ok_caption = QStringLiteral("いいよ");
const QString help_text = QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。");

// Outer size of the window in twips.
constexpr double own_width = 4560;
constexpr double own_height = 2145;

} // namespace

F_sakujo::F_sakujo(Main_form* owner) : QDialog(owner), main_(owner)
{
    setObjectName(QStringLiteral("F_sakujo"));
    // Fixed border, a title bar without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));

    QFont label_font(QStringLiteral("ＭＳ ゴシック"));
    label_font.setPointSizeF(11.25);
    label_font.setBold(true);
    auto label = [&](const char* name, const QString& text, double top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(label_font);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, QColor(255, 0, 0));
        l->setPalette(lp);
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
    twips::place(Command1, 2400, 1080, 1560, 420);

    connect(Command1, &QPushButton::clicked, this, &F_sakujo::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_sakujo::Command2_Click);
    // Nothing happens unless the user asks for it: the safe button has the focus.
    Command2->setFocus();

    Form_Load();
}

void F_sakujo::Form_Load()
{
    if (main_) {
        twips::centre_over(this, main_);
        main_->help(help_text);
    }
    setWindowTitle(caption);
}

void F_sakujo::Command2_Click() { reject(); }

void F_sakujo::Command1_Click()
{
    shared_state& s = shared();
    // Found by its number, so a filtered or searched grid deletes the right memo.
    deleting_ = main_ ? store::find_memo(s, main_->current_memo_no()) : 0;
    if (deleting_ > 0) {
        const store::result r = store::delete_memo(s, deleting_);
        if (!r.ok) {
            platform::message(this, r.error, store::program_title);
        } else {
            main_->grid_refill();
            main_->empty_view_pane();
            main_->set_caption();
        }
    }
    accept();
}
