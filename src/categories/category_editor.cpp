/*
 * A modal editor over one category list that it reaches only through the category_list_access
 * callbacks; the owner's notebook holds the data. After a move or a removal, rebuild_list reloads
 * List1 from names(), while an addition is appended to List1 directly. List1 rows are 0-based and
 * the callbacks take 1-based positions, so each handler works from s or pos = row + 1. 終了, Esc and
 * a close request all save the list and emit list_closed. A memo deletion saves the list, emits
 * memos_deleted and memo_count_changed, and closes without list_closed.
 */
#include "categories/category_editor.h"

#include "app/messages.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "store/files/data_files.h"
#include "store/trash/trash.h"

#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace {

const QString no_row_up = QStringLiteral("上に移動する項目を選んでください");
const QString no_row_down = QStringLiteral("下に移動する項目を選んでください");
const QString no_row_delete = QStringLiteral("削除する項目を選んでください");
const QString delete_question_end = QStringLiteral("』を本当に削除して良いですか?");
const QString nothing_to_add = QStringLiteral("追加する分類を入力してください。");
const QString duplicate_end = QStringLiteral("』はすでに存在します。");
const QString no_tabs_or_breaks = QStringLiteral("分類にタブや改行は使えません。");
const QString no_row_memo_delete = QStringLiteral("メモを削除する分類を選んでください");
const QString warning_first = QStringLiteral("■■　重要な注意事項です。良く読んで下さい　■■");
const QString warning_second = QStringLiteral("削除したメモを復活させる方法はありません。");
// The question's line breaks are single carriage returns.
const QString paragraph_break = QStringLiteral("\r\r");

const QString help_window = QStringLiteral("分類の整理中です。");
const QString help_list = QStringLiteral("クリックして分類を選択して下さい。");
const QString help_up = QStringLiteral("選択した分類を、一つ上に移動します。");
const QString help_down = QStringLiteral("選択した分類を、一つ下に移動します。");
const QString help_delete = QStringLiteral("選択した分類を、削除します。(メモは消えません）");
const QString help_quit = QStringLiteral("分類の整理を終了します。");
const QString help_memo_delete = QStringLiteral("選択した分類のメモを全部削除します。");

// Design geometry in twips: the window's outer size and each control's place
// in the client area.
constexpr double design_width = 4760;
// Outer size, frame and title bar included; build_controls converts it to the client size.
constexpr double design_height = 4845;
// Every button shares this left edge, width and height; only its top differs.
constexpr double button_left = 3120;
constexpr double button_width = 1400;
constexpr double button_height = 450;

} // namespace

category_editor::category_editor(QWidget* owner, category_list_access list, const category_editor_config& config,
                                 const help_line& help)
    : QDialog(owner), list_(std::move(list)), config_(config), help_(help)
{
    // A fixed dialog frame with a title and no control box.
    set_up_dialog(this, config_.object_name, config_.background);
    setModal(true);
    build_controls();
    Form_Load();
}

void category_editor::build_controls()
{
    setFont(gothic_font(9.75));
    // No menu bar on this window.
    setFixedSize(twips::client_width_px(design_width), twips::client_height_px(design_height, false));

    Text1 = new line_box(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("追加する分類"));
    twips::place(Text1, 120, 120, 2900, 360);
    // Command6 sits beside Text1 at the top, above the separator.
    Command6 = add_button("Command6", QStringLiteral("分類追加"), 75);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setAccessibleName(QStringLiteral("区切り線"));
    // A 1-pixel-high grey strip stands in for a drawn line. At 96 dpi it starts 8 px in and 42 px
    // down, about 293 px wide.
    Line1->setFrameShape(QFrame::NoFrame);
    {
        QPalette p = Line1->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        Line1->setPalette(p);
        Line1->setAutoFillBackground(true);
    }
    // Like a drawn line, it belongs to the window's surface for the mouse.
    Line1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Line1->setGeometry(twips::to_px(120), twips::to_px(630), twips::to_px(4400), 1);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("分類の一覧"));
    // At most one row selected, so selected_row reads a single item.
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    twips::place(List1, 120, 750, 2900, 3570);

    place_buttons();
    connect_help();
}

QPushButton* category_editor::add_button(const char* name, const QString& caption, double top)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    twips::place(b, button_left, top, button_width, button_height);
    return b;
}

void category_editor::place_buttons()
{
    Command1 = add_button("Command1", QStringLiteral("↑一つ上に"), 750);
    Command2 = add_button("Command2", QStringLiteral("↓一つ下に"), 1290);
    Command3 = add_button("Command3", QStringLiteral("分類削除"), 1830);
    Command5 = add_button("Command5", QStringLiteral("メモ削除"), 2370);
    // 終了 sits apart, near the bottom of the list.
    Command4 = add_button("Command4", QStringLiteral("終了"), 3870);

    connect(Command1, &QPushButton::clicked, this, &category_editor::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &category_editor::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &category_editor::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &category_editor::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &category_editor::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &category_editor::Command6_Click);

    // Tab follows the screen from top to bottom, so メモ削除 comes before 終了.
    setTabOrder(Text1, Command6);
    setTabOrder(Command6, List1);
    setTabOrder(List1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command5);
    setTabOrder(Command5, Command4);
}

void category_editor::connect_help()
{
    // Enter in the entry field adds the name, as the button beside it does.
    Text1->installEventFilter(this);

    // The dialog's own mouse moves reach event() without a button held down, for the window's help
    // text.
    setMouseTracking(true);
    // Parented to the dialog, so it lives as long as the window. Text1 and Command6 get no entry.
    auto* hovers = new help_texts(this, help_, help_texts::on_enter | help_texts::on_mouse_move);
    hovers->add(List1, help_list);
    // A list's mouse moves arrive on its viewport, not on the list itself.
    hovers->add(List1->viewport(), help_list);
    hovers->add(Command1, help_up);
    hovers->add(Command2, help_down);
    hovers->add(Command3, help_delete);
    hovers->add(Command4, help_quit);
    hovers->add(Command5, help_memo_delete);
}

bool category_editor::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in Text1 is consumed here, so it adds the name and does nothing else.
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command6_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool category_editor::event(QEvent* e)
{
    // The window's own text, only where no control lies under the mouse: a
    // control passes its unused mouse moves on to the window.
    if (help_ && (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter)) {
        const QPointF pos = e->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(e)->position()
                                                           : static_cast<QEnterEvent*>(e)->position();
        // Positions are in dialog coordinates; the separator ignores the mouse, so its pixels
        // count as the window's surface.
        if (!childAt(pos.toPoint()))
            help_(help_window);
    }
    return QDialog::event(e);
}

void category_editor::Form_Load()
{
    if (parentWidget())
        twips::centre_over(this, parentWidget());
    setWindowTitle(config_.caption);
    // The list reloads from the store and the entry field starts empty.
    rebuild_list();
    Text1->clear();
}

int category_editor::selected_row() const
{
    const QList<QListWidgetItem*> items = List1->selectedItems();
    // Reads the selection rather than the current row; rebuild_list leaves no row selected.
    return items.isEmpty() ? -1 : List1->row(items.first());
}

void category_editor::rebuild_list()
{
    List1->clear();
    List1->addItems(list_.names());
    // No row is left selected after a reload, so a handler that keeps its row selected sets it
    // afterwards.
    List1->setCurrentRow(-1);
}

void category_editor::tell(const QString& text) { platform::message(this, text, store::program_title); }

void category_editor::Command1_Click()
{
    const int row = selected_row();
    if (row < 0) {
        tell(no_row_up);
        return;
    }
    // The first row cannot go up.
    if (row == 0) {
        tell(messages::cannot_go_up);
        return;
    }
    // Row 2 gives s = 3. swap_with_next(2) exchanges positions 2 and 3, List1 rows 1 and 2, and
    // row 1 is selected again.
    const int s = row + 1;
    list_.swap_with_next(s - 1);
    rebuild_list();
    List1->setCurrentRow(s - 2);
}

void category_editor::Command2_Click()
{
    const int row = selected_row();
    if (row < 0) {
        tell(no_row_down);
        return;
    }
    const int s = row + 1;
    // With 5 names, row 4 gives s = 5 and is refused. Row 1 gives s = 2, swaps List1 rows 1 and 2
    // and selects row 2.
    if (s >= list_.names().size()) {
        tell(messages::cannot_go_down);
        return;
    }
    list_.swap_with_next(s);
    rebuild_list();
    List1->setCurrentRow(s);
}

void category_editor::Command3_Click()
{
    const int row = selected_row();
    if (row < 0) {
        tell(no_row_delete);
        return;
    }
    const int s = row + 1;
    const QString name = list_.names().at(s - 1);
    const platform::answer a = platform::ask_yes_no(
        this, config_.delete_question_start + name + delete_question_end, store::program_title, true);
    // Anything but yes leaves the list unchanged.
    if (a != platform::answer::yes)
        return;
    // remove takes the 1-based position; after the reload no row is selected.
    list_.remove(s);
    rebuild_list();
}

void category_editor::Command4_Click()
{
    // A failed save is only reported; the window still emits list_closed and closes.
    const store::result r = list_.save();
    if (!r.ok)
        tell(r.error);
    emit list_closed(config_.level);
    QDialog::accept();
}

// Every way of closing the window goes through the save in Command4_Click.
void category_editor::reject() { Command4_Click(); }

void category_editor::Command5_Click()
{
    const int row = selected_row();
    if (row < 0) {
        tell(no_row_memo_delete);
        return;
    }
    // The parts are joined with blank lines of carriage returns.
    const QString question = warning_first + paragraph_break + warning_second + paragraph_break +
                             config_.memo_delete_question + paragraph_break + store::can_restore_hint;
    if (platform::ask_yes_no(this, question, store::program_title, true) != platform::answer::yes)
        return;

    const int pos = row + 1;
    // The name is taken before remove changes the positions.
    const QString name = list_.names().at(pos - 1);
    const store::category_memo_deletion d = list_.delete_memos_of(name);
    if (!d.index.ok) {
        // Nothing was deleted: the table, the index file and the memo files are as before.
        tell(d.index.error + QStringLiteral("\nメモは削除されていません。"));
        return;
    }
    // The memos are gone, so the owner is told before the name itself is removed and saved.
    emit memos_deleted();
    list_.remove(pos);
    rebuild_list();
    const store::result category = list_.save();
    // File errors and a failed save are reported separately. The window closes as accepted either
    // way, without list_closed.
    if (!d.file_errors.isEmpty())
        tell(d.file_errors.join(QLatin1Char('\n')));
    if (!category.ok)
        tell(category.error);
    emit memo_count_changed();
    QDialog::done(QDialog::Accepted);
}

void category_editor::Command6_Click()
{
    const QString t = Text1->text();
    const store::add_check check = list_.check_new(t);
    // Each refusal returns with Text1's text kept, so it can be corrected.
    switch (check.refusal) {
    case store::add_refusal::empty:
        platform::message(this, nothing_to_add);
        return;
    case store::add_refusal::duplicate:
        platform::message(this, config_.duplicate_start + t + duplicate_end);
        return;
    case store::add_refusal::limit:
        platform::message(this, config_.limit_message, config_.limit_title);
        return;
    case store::add_refusal::line_break:
        tell(no_tabs_or_breaks);
        return;
    case store::add_refusal::unmappable:
        tell(store::unmappable_message(QStringLiteral("分類"), check.unmappable));
        return;
    case store::add_refusal::none:
        break;
    }
    const store::result r = list_.add(t);
    if (!r.ok) {
        tell(r.error + QStringLiteral("\n分類は追加されていません。"));
        return;
    }
    // Appended without a reload, so the current selection stays; Text1 is cleared only once the
    // add succeeds.
    List1->addItem(t);
    Text1->clear();
}
