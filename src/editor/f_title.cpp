#include "editor/f_title.h"

#include "app/twips.h"
#include "editor/f_kinyu.h"
#include "store/state.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr double outer_w = 7215;
constexpr double outer_h = 1155;

} // namespace

F_title::F_title(F_kinyu* owner, int entry) : QDialog(owner), owner_(owner), entry_(entry)
{
    setObjectName(QStringLiteral("F_title"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("画像のタイトルを変更します。"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 192, 255));
    setPalette(p);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSizeF(9.75);
    setFont(f);
    setFixedSize(twips::client_width_px(outer_w), twips::client_height_px(outer_h, false));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("画像のタイトル"));
    Command1 = new QPushButton(QStringLiteral("変更"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("中止"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Text1, 60, 180, 5235, 375);
    twips::place(Command1, 5355, 180, 795, 375);
    twips::place(Command2, 6210, 180, 795, 375);

    connect(Command1, &QPushButton::clicked, this, &F_title::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_title::Command2_Click);
    Form_Load();
}

void F_title::Form_Load()
{
    if (!owner_)
        return;
    if (entry_ < 0)
        entry_ = owner_->selected_entry();
    twips::centre_over(this, owner_);
    const shared_state& s = shared();
    if (entry_ >= 0 && entry_ + 1 <= s.image_count)
        Text1->setText(s.image_titles[size_t(entry_ + 1)]);
    Text1->selectAll();
}

void F_title::Command1_Click()
{
    shared_state& s = shared();
    const QString title = Text1->text();
    // An empty title is never stored; a title for no picture neither.
    if (!title.isEmpty() && owner_ && entry_ >= 0 && entry_ + 1 <= s.image_count &&
        entry_ < owner_->List1->count()) {
        s.image_titles[size_t(entry_ + 1)] = title;
        owner_->List1->item(entry_)->setText(title);
    }
    accept();
}

void F_title::Command2_Click() { QDialog::reject(); }

void F_title::reject() { Command2_Click(); }
