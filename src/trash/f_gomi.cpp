/*
 * Shows the trash as a dialog: a table of the trashed memos with buttons to restore the selected
 * ones, empty the trash or close. Opening it first finishes any trash move a crash cut, then fills
 * the table from the trash's records. Restoring goes through the restore callback given by the
 * owner, and file notices may trigger the reload callback. Each action rereads the trash
 * afterwards and adds to outcome_ what the owner needs to know: the numbers restored, whether the
 * index was reloaded, and whether the trash was emptied.
 */
#include "trash/f_gomi.h"

#include "app/platform.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "store/files/data_files.h"
#include "trash/file_notices.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

const QString caption = QStringLiteral("ごみ箱");
const QString list_name = QStringLiteral("ごみ箱のメモ");
const QString restore_caption = QStringLiteral("元に戻す");
const QString empty_caption = QStringLiteral("ごみ箱を空にする");
const QString close_caption = QStringLiteral("閉じる");
const QString choose_first = QStringLiteral("元に戻すメモを選んで下さい。");
const QString already_empty = QStringLiteral("ごみ箱は空です。");
const QString empty_question = QStringLiteral("ごみ箱の%1件のメモを完全に削除します。\n"
                                              "完全に削除したメモは復活できません。\n\n"
                                              "ごみ箱を空にして良いですか?");
const QString damaged_title = QStringLiteral("（壊れた記録）");
const QString damaged_only = QStringLiteral("壊れた記録は元に戻せません。");
const QString damaged_left = QStringLiteral("選んだメモのうち%1件は、記録が壊れているため元に戻せません。");
const QString renumbered_note = QStringLiteral("次のメモは、番号が他のメモに使われていたため、"
                                               "新しい番号で元に戻しました。\n%1");

const QStringList headers = {QStringLiteral("削除日時"), QStringLiteral("年/月/日"), QStringLiteral("分類１"),
                             QStringLiteral("分類２"),   QStringLiteral("タイトル"), QStringLiteral("画像数")};
// One width per header, in the same order, so both lists must change together.
const std::vector<double> column_twips = {1900, 1100, 1200, 1200, 2700, 700};

// Outer size of the window in twips.
constexpr double own_width = 9600;
constexpr double own_height = 6300;

} // namespace

// The two callbacks are kept for the whole life of the dialog; Command1_Click calls restore_ on
// every restore, and reload_ is passed on to the file notices.
F_gomi::F_gomi(QWidget* owner, const QString& app_dir, restorer restore, index_reloader reload)
    : QDialog(owner), app_dir_(app_dir), restore_(std::move(restore)), reload_(std::move(reload))
{
    set_up_dialog(this, "F_gomi", QColor(255, 255, 192));
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));

    Label1 = new QLabel(list_name, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    twips::place(Label1, 120, 120, 9240, 270);

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(list_name);
    // The last column counts pictures.
    model_ = new text_rows_model(this, headers, true);
    set_up_list(Grid1, model_, QAbstractItemView::ExtendedSelection, column_twips);
    Grid1->horizontalHeader()->setStretchLastSection(false);
    Label1->setBuddy(Grid1);
    twips::place(Grid1, 120, 420, 9240, 4500);

    auto button = [&](const char* name, const QString& text, double left, double width) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        twips::place(b, left, 5040, width, 450);
        return b;
    };
    Command1 = button("Command1", restore_caption, 120, 1800);
    Command2 = button("Command2", empty_caption, 2040, 2400);
    Command3 = button("Command3", close_caption, 7560, 1800);
    setTabOrder(Grid1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);

    connect(Command1, &QPushButton::clicked, this, &F_gomi::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_gomi::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_gomi::Command3_Click);
    connect(Grid1, &QTableView::doubleClicked, this, &F_gomi::Command1_Click);

    // Runs last because refill uses Label1, Grid1, model_ and Command2, which must all exist by
    // then.
    Form_Load();
}

F_gomi::~F_gomi() = default;

void F_gomi::Form_Load()
{
    if (QWidget* owner = parentWidget())
        twips::centre_over(this, owner);
    setWindowTitle(caption);
    // A move into or out of the trash that a crash cut is finished first.
    const store::result r = store::recover_trash(app_dir_);
    if (!r.ok)
        tell(r.error);
    refill();
    Grid1->setFocus();
}

void F_gomi::tell(const QString& text) { platform::message(this, text, store::program_title); }

void F_gomi::refill()
{
    const store::trash_list trash = store::read_trash(app_dir_);
    if (!trash.error.isEmpty())
        tell(trash.error);
    // Rows are in the reverse of the records' stored order, and a row's number indexes listed_
    // directly. With stored records A, B, C the rows read C, B, A, so row 0 is C.
    listed_.assign(trash.memos.rbegin(), trash.memos.rend());
    std::vector<text_rows_model::row> rows;
    rows.reserve(listed_.size());
    for (const store::trashed_memo& t : listed_) {
        // A damaged record shows only its deletion time and a placeholder title, and no picture
        // count is read for it.
        if (t.damaged)
            rows.push_back({t.deleted, {}, {}, {}, damaged_title, {}});
        else
            rows.push_back({t.deleted, t.memo.date, t.memo.bunrui1, t.memo.bunrui2, t.memo.title,
                            QString::number(store::trashed_picture_count(app_dir_, t.memo.memo_no))});
    }
    model_->set_rows(std::move(rows));
    Label1->setText(QStringLiteral("%1（%2件）").arg(list_name).arg(listed_.size()));
    Command2->setEnabled(!listed_.empty());
    if (!listed_.empty())
        Grid1->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void F_gomi::Command1_Click()
{
    const QModelIndexList rows = Grid1->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        tell(choose_first);
        return;
    }
    std::vector<store::trashed_memo> chosen;
    int damaged = 0;
    for (const QModelIndex& i : rows) {
        // Skips a selected row with no record behind it instead of indexing past listed_.
        if (i.row() >= int(listed_.size()))
            continue;
        const store::trashed_memo& t = listed_[size_t(i.row())];
        if (t.damaged)
            ++damaged;
        else
            chosen.push_back(t);
    }
    if (chosen.empty()) {
        // The message tells the user the selection had only damaged records when it had some, and
        // asks for a choice otherwise.
        tell(damaged > 0 ? damaged_only : choose_first);
        return;
    }
    if (damaged > 0)
        tell(damaged_left.arg(damaged));
    const store::restore_result r = restore_(chosen);
    if (!r.r.ok) {
        tell(r.r.error);
    } else {
        // Restored numbers accumulate across every restore made while the dialog is open.
        outcome_.restored.insert(outcome_.restored.end(), r.restored.begin(), r.restored.end());
        if (!r.renumbered.isEmpty())
            tell(renumbered_note.arg(r.renumbered.join(QLatin1Char('\n'))));
        if (!r.warning.isEmpty())
            tell(r.warning);
    }
    // File notices are shown whether or not the restore succeeded.
    if (show_file_notices(this, reload_))
        outcome_.reloaded = true;
    // Rereads the trash even after a failure, so the list shows what actually remains there.
    refill();
}

void F_gomi::Command2_Click()
{
    if (listed_.empty()) {
        tell(already_empty);
        return;
    }
    if (platform::ask_yes_no(this, empty_question.arg(listed_.size()), store::program_title, false) !=
        platform::answer::yes)
        return;
    // emptied is set only when emptying succeeds, but the list is refilled either way.
    const store::result r = store::empty_trash(app_dir_);
    if (!r.ok)
        tell(r.error);
    else
        outcome_.emptied = true;
    refill();
}

// Closing reports a rejection; the owner reads outcome_ to learn what changed.
void F_gomi::Command3_Click() { reject(); }
