/*
 * Builds the merge dialog for a conflict copy and records what the user chooses. The constructor
 * copies the plan, gives each memo changed on both sides a default choice of leave, lays out the
 * controls, connects them and fills the grid. The grid lists the plan's items in order and then
 * the new category names. collision_of_row maps a grid row to its place in outcome_.choices by
 * counting earlier changed_both items. A row change fills the two panes and the option buttons, an
 * option click stores the choice and relabels the row, and the two buttons close the dialog so the
 * owner can read outcome().
 */
#include "merge/f_tougou.h"

#include "app/twips.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>


namespace {

const QString caption = QStringLiteral("もう一方のメモ帳との統合");
const QString list_caption = QStringLiteral("「%1」にある、このメモ帳との違い");
const QString list_caption_more = QStringLiteral("「%1」ほか%2件にある、このメモ帳との違い");
const QString here_caption = QStringLiteral("こちら（このメモ帳）");
const QString there_caption = QStringLiteral("あちら（もう一方のメモ帳）");
const QString frame_caption = QStringLiteral("両方で変更されたメモ");
const QString keep_here_caption = QStringLiteral("こちらを残す");
const QString keep_there_caption = QStringLiteral("あちらを残す");
const QString keep_both_caption = QStringLiteral("両方残す");
const QString leave_caption = QStringLiteral("そのまま");
const QString take_caption = QStringLiteral("取り込む");
const QString cancel_caption = QStringLiteral("中止");

const QString help_grid = QStringLiteral("もう一方のメモ帳にある、このメモ帳との違いです。");
const QString help_take = QStringLiteral("両方で変更されたメモは選んだとおりに、ほかの違いはすべて、このメモ帳に取り込みます。");
const QString help_cancel = QStringLiteral("何も取り込まずに閉じます。次の起動で、もう一度表示します。");
const QString help_here = QStringLiteral("このメモ帳のメモを残し、もう一方のメモは取り込みません。");
const QString help_there = QStringLiteral("もう一方のメモで、このメモ帳のメモを置き換えます。");
const QString help_both = QStringLiteral("両方のメモを残します。もう一方のメモには新しい番号を付けます。");
const QString help_leave = QStringLiteral("このメモ帳のメモは変えずにおきます。もう一方の内容は gomi フォルダに残します。");

// The label for the grid's 違い column; a value outside the switch gives an empty string.
QString change_text(store::memo_change c)
{
    switch (c) {
    case store::memo_change::added_there: return QStringLiteral("あちらで追加");
    case store::memo_change::restored_there: return QStringLiteral("こちらで削除、あちらで変更（戻します）");
    case store::memo_change::changed_there: return QStringLiteral("あちらで変更");
    case store::memo_change::deleted_there: return QStringLiteral("あちらで削除（ごみ箱にあります）");
    case store::memo_change::only_here: return QStringLiteral("こちらだけにあります（残します）");
    case store::memo_change::same_number: return QStringLiteral("同じ番号の別のメモ（新しい番号で残します）");
    case store::memo_change::changed_both: return QStringLiteral("両方で変更");
    case store::memo_change::trashed_there: return QStringLiteral("あちらで削除（ごみ箱に加えます）");
    }
    return {};
}

QString choice_text(store::merge_choice c)
{
    switch (c) {
    case store::merge_choice::keep_here: return keep_here_caption;
    case store::merge_choice::keep_there: return keep_there_caption;
    case store::merge_choice::keep_both: return keep_both_caption;
    case store::merge_choice::leave: return leave_caption;
    }
    return {};
}

// A version as the panes show it: every field, the text and the pictures.
QString version_text(const store::memo_version& v)
{
    // A version whose created field is empty is treated as absent, meaning that side has no such
    // memo.
    if (v.rec.created.isEmpty())
        return QStringLiteral("（ありません）");
    QStringList out = {QStringLiteral("年/月/日：") + v.rec.date, QStringLiteral("分類１：") + v.rec.bunrui1,
                       QStringLiteral("分類２：") + v.rec.bunrui2, QStringLiteral("タイトル：") + v.rec.title,
                       QStringLiteral("更新日時：") + v.rec.updated, QStringLiteral("本文："), v.text,
                       QStringLiteral("画像：%1枚").arg(v.pictures.size())};
    // Each picture goes on its own indented line, with its title in parentheses only when it has
    // one.
    for (const store::picture_entry& p : v.pictures)
        out.append(QStringLiteral("　") + p.path + (p.title.isEmpty() ? QString() : QStringLiteral("（%1）").arg(p.title)));
    return out.join(QLatin1Char('\n'));
}

const QStringList headers = {QStringLiteral("違い"),   QStringLiteral("番号"),   QStringLiteral("年/月/日"),
                             QStringLiteral("分類１"), QStringLiteral("分類２"), QStringLiteral("タイトル")};
// One width per header, in twips; together 10200, which fits inside the grid's 10440.
const std::vector<double> column_twips = {3600, 700, 1100, 1300, 1300, 2200};

constexpr double own_width = 10800;
constexpr double own_height = 8700;

// The copy of the index when there is one, else the first of the memo
// files' or the trash's copies and how many more.
QString heading_of(const store::merge_plan& p)
{
    // For example, with no index copy and three copies, the heading names the first copy's file
    // followed by ほか2件.
    if (!p.index_copy.isEmpty() || p.copies.empty())
        return list_caption.arg(QFileInfo(p.index_copy).fileName());
    const QString first = QFileInfo(p.copies.front().path).fileName();
    if (p.copies.size() == 1)
        return list_caption.arg(first);
    return list_caption_more.arg(first).arg(p.copies.size() - 1);
}

} // namespace

F_tougou::F_tougou(QWidget* owner, const store::merge_plan& plan, help_line help)
    : QDialog(owner), plan_(plan)
{
    set_up_dialog(this, "F_tougou", QColor(255, 255, 192));
    setWindowTitle(caption);
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    // One choice per changed_both item, in plan order, so the c-th entry belongs to the c-th
    // collision, which is the count collision_of_row returns. This must run before refill, which
    // reads these entries.
    for (const store::merge_item& it : plan_.items)
        if (it.what == store::memo_change::changed_both)
            outcome_.choices.push_back(store::merge_choice::leave);
    place_controls();

    // Help texts appear on mouse hover and on focus.
    auto* hovers = new help_texts(this, std::move(help), help_texts::on_mouse_move | help_texts::on_focus);
    hovers->add(Grid1, help_grid);
    hovers->add(Command1, help_take);
    hovers->add(Command2, help_cancel);
    hovers->add(Option1, help_here);
    hovers->add(Option2, help_there);
    hovers->add(Option3, help_both);
    hovers->add(Option4, help_leave);

    // Connected only after place_controls, because Grid1 and its selection model exist only from
    // then on. It is also connected before refill, so the current index refill sets updates the
    // panes.
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &F_tougou::Grid1_RowChanged);
    connect(options_, &QButtonGroup::idClicked, this, &F_tougou::Option_Click);
    connect(Command1, &QPushButton::clicked, this, &F_tougou::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_tougou::Command2_Click);
    refill();
}

F_tougou::~F_tougou() = default;

void F_tougou::place_controls()
{
    place_list();
    place_buttons();
}

void F_tougou::place_list()
{
    Label1 = new QLabel(heading_of(plan_), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    twips::place(Label1, 120, 120, 10440, 270);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(Label1->text());
    model_ = new text_rows_model(this, headers);
    set_up_list(Grid1, model_, QAbstractItemView::SingleSelection, column_twips);
    Label1->setBuddy(Grid1);
    twips::place(Grid1, 120, 420, 10440, 2700);
    place_versions();
}

void F_tougou::place_versions()
{
    // Builds a caption and a read-only text box, 5160 twips wide at the given left edge; the two
    // panes sit at 120 and 5400.
    auto pane = [&](QLabel*& label, QPlainTextEdit*& text, const char* label_name, const char* text_name,
                    const QString& title, double left) {
        label = new QLabel(title, this);
        label->setObjectName(QLatin1String(label_name));
        twips::place(label, left, 3240, 5160, 270);
        text = new QPlainTextEdit(this);
        text->setObjectName(QLatin1String(text_name));
        text->setReadOnly(true);
        text->setAccessibleName(title);
        label->setBuddy(text);
        twips::place(text, left, 3540, 5160, 3000);
    };
    pane(Label2, Text1, "Label2", "Text1", here_caption, 120);
    pane(Label3, Text2, "Label3", "Text2", there_caption, 5400);

    Frame1 = new QGroupBox(frame_caption, this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    twips::place(Frame1, 120, 6660, 10440, 780);
    options_ = new QButtonGroup(this);
    auto option = [&](const char* name, const QString& text, store::merge_choice id, double left, double width) {
        auto* o = new QRadioButton(text, Frame1);
        o->setObjectName(QLatin1String(name));
        o->setAccessibleName(text);
        // Each button's id is its merge_choice value, so a choice and its button convert into each
        // other with a plain cast.
        options_->addButton(o, int(id));
        twips::place(o, left, 330, width, 330);
        return o;
    };
    // Created from left to right as placed, which is not the numeric order of the names.
    Option1 = option("Option1", keep_here_caption, store::merge_choice::keep_here, 240, 2400);
    Option3 = option("Option3", keep_both_caption, store::merge_choice::keep_both, 2760, 1900);
    Option4 = option("Option4", leave_caption, store::merge_choice::leave, 4800, 1500);
    Option2 = option("Option2", keep_there_caption, store::merge_choice::keep_there, 6480, 2400);
}

void F_tougou::place_buttons()
{
    auto button = [&](const char* name, const QString& text, double left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        twips::place(b, left, 7620, 1920, 450);
        return b;
    };
    Command1 = button("Command1", take_caption, 6480);
    Command2 = button("Command2", cancel_caption, 8640);
    setTabOrder(Grid1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Option1);
    setTabOrder(Option1, Command1);
    setTabOrder(Command1, Command2);
}

void F_tougou::refill()
{
    std::vector<text_rows_model::row> rows;
    // Walks outcome_.choices in the same order in which the constructor seeded them.
    size_t choice = 0;
    for (const store::merge_item& it : plan_.items) {
        // A row shows the other side's fields, or this side's fields when the other side has no
        // version.
        const memo_rec& r = it.there.rec.created.isEmpty() ? it.here.rec : it.there.rec;
        QString what = change_text(it.what);
        if (it.what == store::memo_change::changed_both)
            what += QStringLiteral("（%1）").arg(choice_text(outcome_.choices[choice++]));
        rows.push_back({what, QString::number(it.memo_no), r.date, r.bunrui1, r.bunrui2, r.title});
    }
    // Category additions come after all memo rows, so grid row r lines up with plan_.items[r] and
    // any later row has no memo.
    for (const QString& name : plan_.new_bunrui1)
        rows.push_back({QStringLiteral("分類１の追加"), QString(), QString(), name, QString(), QString()});
    for (const QString& name : plan_.new_bunrui2)
        rows.push_back({QStringLiteral("分類２の追加"), QString(), QString(), QString(), name, QString()});
    model_->set_rows(std::move(rows));
    // The first memo that waits for a choice, else the first row.
    int first = 0;
    // Only memo rows are searched; when nothing collides, row 0 is selected.
    for (int r = 0; r < int(plan_.items.size()); ++r)
        if (collision_of_row(r) >= 0) {
            first = r;
            break;
        }
    if (model_->rowCount() > 0)
        Grid1->setCurrentIndex(model_->index(first, 0));
    // Called directly because setCurrentIndex emits nothing when the grid is empty or the index
    // does not change.
    Grid1_RowChanged();
}

int F_tougou::collision_of_row(int row) const
{
    // Returns -1 for no current row, for category rows and for memos that do not collide.
    if (row < 0 || row >= int(plan_.items.size()) || plan_.items[size_t(row)].what != store::memo_change::changed_both)
        return -1;
    // For example, with items changed_there, changed_both, added_there, changed_both, row 3 gives
    // 1.
    int n = 0;
    for (int r = 0; r < row; ++r)
        n += plan_.items[size_t(r)].what == store::memo_change::changed_both ? 1 : 0;
    return n;
}

void F_tougou::Grid1_RowChanged()
{
    const int row = Grid1->currentIndex().row();
    const bool memo = row >= 0 && row < int(plan_.items.size());
    // Category rows and an empty selection clear both panes.
    Text1->setPlainText(memo ? version_text(plan_.items[size_t(row)].here) : QString());
    Text2->setPlainText(memo ? version_text(plan_.items[size_t(row)].there) : QString());
    const int c = collision_of_row(row);
    // Disabling the frame for rows without a collision keeps their options from being clicked.
    Frame1->setEnabled(c >= 0);
    if (c >= 0)
        options_->button(int(outcome_.choices[size_t(c)]))->setChecked(true);
}

void F_tougou::Option_Click(int id)
{
    const int row = Grid1->currentIndex().row();
    const int c = collision_of_row(row);
    if (c < 0)
        return;
    outcome_.choices[size_t(c)] = store::merge_choice(id);
    // Only cell 0 is rewritten; a full refill would move the current row back to the first
    // collision.
    model_->set_cell(row, 0, change_text(store::memo_change::changed_both) +
                                 QStringLiteral("（%1）").arg(choice_text(store::merge_choice(id))));
}

void F_tougou::Command1_Click()
{
    // Esc reaches reject() without passing through here, and accepted keeps its default of false.
    outcome_.accepted = true;
    accept();
}

void F_tougou::Command2_Click()
{
    outcome_.accepted = false;
    reject();
}
