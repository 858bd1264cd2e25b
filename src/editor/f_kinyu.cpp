#include "editor/f_kinyu.h"

#include "app/messages.h"
#include "app/fitted_picture.h"
#include "pictures/picture_caches.h"
#include "app/picture_file.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "editor/f_title.h"
#include "images/f_picture.h"
#include "import/picture_drop.h"
#include "store/files/data_files.h"
#include "layout/editor_layout.h"
#include "store/notebook/memo_display.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/picture_copies.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString help_window = QStringLiteral("メモの登録・訂正の画面です。");
const QString help_bunrui1 = QStringLiteral("分類１を選択または入力して下さい。");
const QString help_bunrui2 = QStringLiteral("分類２を選択または入力して下さい。");
const QString help_date = QStringLiteral("デフォルトでは、メモの登録日となります。");
const QString help_today = QStringLiteral("今日の日付を記入します。");
const QString help_title = QStringLiteral("登録するメモのタイトルを入力して下さい。");
const QString help_text = QStringLiteral("作業内容や観察の記録などを記入するスペースです。");
const QString help_list = QStringLiteral("クリックで画像表示。ダブルクリックで画像タイトル変更。");
const QString help_image = QStringLiteral("画像を表示するエリアです。");
const QString help_down = QStringLiteral("選択した画像を、一つ下に移動します。");
const QString help_up = QStringLiteral("選択した画像を、一つ上に移動します。");
const QString help_remove = QStringLiteral("リストでタイトルを指定した画像を削除します。");
const QString help_add = QStringLiteral("新しい画像を追加します。");
const QString help_cancel = QStringLiteral("メモの登録・訂正を中止してメイン画面に戻ります。");
const QString help_save = QStringLiteral("現在の内容でメモを登録します。");

const QString choose_for_down = QStringLiteral("下に移動する画像を選んでください");
const QString choose_for_up = QStringLiteral("上に移動する画像を選んでください");
const QString choose_for_remove = QStringLiteral("削除する画像を選んでください");

// Pictures past the list's capacity are not taken; a save writes the list
// without them, so the user is told before touching anything.
QString too_many_pictures(const QString& path, int dropped)
{
    return QStringLiteral("画像リスト「%1」には%2枚を超える画像があります。"
                          "残りの%3枚は表示せず、登録するとリストから外れます。")
        .arg(store::native(path))
        .arg(image_capacity)
        .arg(dropped);
}

QString remove_question(const QString& title)
{
    return QStringLiteral("『") + title + QStringLiteral("』を削除してもいいですか？");
}

bool is_enter_or_tab(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab; }

} // namespace

F_kinyu::F_kinyu(QWidget* owner, editor_opening opening, pictures::picture_caches& caches, const help_line& help)
    : QDialog(owner),
      opening_(std::move(opening)),
      mode_(opening_.mode),
      edit_row_(opening_.edit_row),
      help_(help),
      caches_(caches)
{
    // No control box: the editor closes through 登録 or 中止 only.
    set_up_dialog(this, "F_kinyu", QColor(128, 255, 128));
    setFont(gothic_font(9.75));
    setMouseTracking(true);
    setMinimumSize(twips::client_width_px(geometry::editor_min_width),
                   twips::client_height_px(geometry::editor_min_height, false));
    build_fields();
    build_picture_column();
    set_tab_order();
    connect_handlers();
    picture_drop::accept_into(this, {List1->viewport(), Image1}, [this] { return int(pictures_.size()); },
                              [this](const store::picture_entry& p) { add_picture(p); });
    Form_Load();
}

void F_kinyu::set_date(const QString& date) { Text1->setText(date); }

void F_kinyu::build_fields()
{
    auto label = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->adjustSize();
        return l;
    };
    auto combo = [&](const char* name, QLabel* buddy) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setLineEdit(new line_box(c));
        c->setInsertPolicy(QComboBox::NoInsert);
        // Names compare exactly; a completer would turn a typed new name into a
        // listed one that merely starts alike.
        c->setCompleter(nullptr);
        c->setAccessibleName(buddy->text());
        buddy->setBuddy(c);
        return c;
    };
    auto line = [&](const char* name, QLabel* buddy) {
        auto* t = new line_box(this);
        t->setObjectName(QLatin1String(name));
        t->setAccessibleName(buddy->text());
        buddy->setBuddy(t);
        return t;
    };
    Label1 = label("Label1", QStringLiteral("分類1"));
    Combo1 = combo("Combo1", Label1);
    Label3 = label("Label3", QStringLiteral("分類2"));
    Combo2 = combo("Combo2", Label3);
    Label6 = label("Label6", QStringLiteral("ﾀｲﾄﾙ"));
    Text2 = line("Text2", Label6);
    Label2 = label("Label2", QStringLiteral("年/月/日"));
    Text1 = line("Text1", Label2);
    Command3 = new QPushButton(QStringLiteral("今日"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Label5 = label("Label5", QStringLiteral("画像の説明や旅行記などを自由に記入して下さい"));
    Text3 = new plain_text_box(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setAccessibleName(Label5->text());
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text3->setTabChangesFocus(true);
}

void F_kinyu::build_picture_column()
{
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("画像の一覧"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Command6 = button("Command6", QStringLiteral("↓一つ下"));
    Command7 = button("Command7", QStringLiteral("↑一つ上"));
    Command4 = button("Command4", QStringLiteral("画像削除"));
    Command5 = button("Command5", QStringLiteral("画像追加"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1_picture = new fitted_picture(Image1, caches_.decoded);
    connect(Image1_picture, &fitted_picture::changed, this, &F_kinyu::place_picture);
    connect(Image1_picture, &fitted_picture::failed, this, [this](const QString& path, const QString& reason) {
        platform::message(this, messages::picture_unreadable(path, reason), store::program_title);
    });
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(gothic_font(9, true));
    set_text_colour(Label4, QColor(0, 0, 255));
    Command2 = button("Command2", QStringLiteral("中止"));
    Command1 = button("Command1", QStringLiteral("登録"));
    // No default button: Enter in the picture list would otherwise press the
    // first button of the window (今日) and overwrite the date.
    for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setAutoDefault(false);
}

void F_kinyu::set_tab_order()
{
    const QList<QWidget*> order = {Combo1, Combo2, Text2, Text1, Command3, Text3, List1,
                                   Command6, Command7, Command4, Command5, Command2, Command1};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void F_kinyu::connect_handlers()
{
    // Every move, not only the arrival: another writer may have replaced the
    // text while the pointer rested on the control.
    auto* hovers = new help_texts(this, [this](const QString& text) { help(text); },
                                  help_texts::on_enter | help_texts::on_mouse_move);
    const std::pair<QWidget*, QString> texts[] = {
        {Label1, help_bunrui1}, {Label3, help_bunrui2},  {Label2, help_date},      {Text1, help_date},
        {Command3, help_today}, {Text2, help_title},     {Text3, help_text},       {List1, help_list},
        {Image1, help_image},   {Command6, help_down},   {Command7, help_up},      {Command4, help_remove},
        {Command5, help_add},   {Command2, help_cancel}, {Command1, help_save},
        // A view takes its mouse moves on its viewport.
        {Text3->viewport(), help_text}, {List1->viewport(), help_list}};
    for (const auto& [w, text] : texts)
        hovers->add(w, text);
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(List1)})
        w->installEventFilter(this);
    for (QComboBox* c : {Combo1, Combo2}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        // Through the title box itself: a combo's completer can fire while the editor is torn down.
        QLineEdit* title = Text2;
        connect(c, &QComboBox::activated, title, [title] { title->setFocus(); });
    }
    installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, &F_kinyu::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_kinyu::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_kinyu::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &F_kinyu::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &F_kinyu::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &F_kinyu::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &F_kinyu::Command7_Click);
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (selected_entry() >= 0)
            List1_Click();
    });
    connect(List1, &QListWidget::itemDoubleClicked, this, &F_kinyu::List1_DblClick);
}

void F_kinyu::Form_Load()
{
    setWindowTitle(store::program_title);
    if (opening_.outer_width > 0) {
        resize(twips::client_width_px(opening_.outer_width),
               twips::client_height_px(opening_.outer_height - geometry::editor_height_gap, false));
        move(opening_.position);   // a window's position is its frame's
    }
    place_controls();

    if (mode_ == edit_mode::teisei && (edit_row_ < 1 || !opening_.memo)) {
        platform::message(this, store::memo_not_found, store::program_title);
        edit_row_ = 0;
    }
    if (mode_ == edit_mode::sinki) {
        open_new_memo();
    } else if (mode_ == edit_mode::teisei && edit_row_ > 0) {
        open_correction();
    } else {
        // Nothing to edit: the list and the pictures stay in step.
        pictures_.clear();
        List1->clear();
        clear_picture();
    }
    Label4->adjustSize();
    help(QString());
}

void F_kinyu::open_new_memo()
{
    Text1->setText(store::date_text(store::now()));
    refill_combo(Combo1, opening_.bunrui1_names);
    refill_combo(Combo2, opening_.bunrui2_names);
    Text2->clear();
    Label4->clear();
    Text3->clear();
    pictures_.clear();
    List1->clear();
    clear_picture();
}

void F_kinyu::open_correction()
{
    const memo_rec& m = *opening_.memo;
    Text1->setText(m.date);
    refill_combo(Combo1, opening_.bunrui1_names);
    Combo1->setEditText(m.bunrui1);
    refill_combo(Combo2, opening_.bunrui2_names);
    Combo2->setEditText(m.bunrui2);
    Text2->setText(m.title);

    const store::memo_display memo = store::load_memo_for_display(opening_.app_dir, m.memo_no);
    if (!memo.text_error.isEmpty())
        platform::message(this, memo.text_error, store::program_title);
    Text3->setPlainText(memo.text);

    List1->clear();
    pictures_ = memo.pictures;
    if (!memo.list_error.isEmpty())
        platform::message(this, memo.list_error, store::program_title);
    else if (memo.list_dropped > 0)
        platform::message(this, too_many_pictures(memo.list_path, memo.list_dropped), store::program_title);
    refill_list();
    show_first_picture();
}

// Picture 1 by the fit rule and its path in Label4, also when its file is missing.
void F_kinyu::show_first_picture()
{
    if (pictures_.empty()) {
        clear_picture();
        Label4->clear();
        return;
    }
    show_picture(pictures_.front().path);
    Label4->setText(pictures_.front().path);
}

void F_kinyu::refill_list()
{
    List1->clear();
    List1->addItems(store::picture_titles(pictures_));
}

void F_kinyu::add_picture(const store::picture_entry& picture)
{
    if (store::add_picture(pictures_, picture)) {
        List1->addItem(picture.title);
        added_.append(picture.path);
    }
}

double F_kinyu::outer_width() const { return twips::outer_width(width()); }
double F_kinyu::outer_height() const { return twips::outer_height(height(), false); }

void F_kinyu::place_controls()
{
    const geometry::editor_layout l = geometry::layout_editor(outer_width(), outer_height());
    const auto put = place_in_box;
    const auto put_label = place_label_in_box;
    put_label(Label1, l.Label1);
    put(Combo1, l.Combo1);
    put_label(Label3, l.Label3);
    put(Combo2, l.Combo2);
    put_label(Label6, l.Label6);
    put(Text2, l.Text2);
    put_label(Label2, l.Label2);
    put(Text1, l.Text1);
    put(Command3, l.Command3);
    put_label(Label5, l.Label5);
    put(Text3, l.Text3);
    put(List1, l.List1);
    put(Command6, l.Command6);
    put(Command7, l.Command7);
    put(Command4, l.Command4);
    put(Command5, l.Command5);
    place_picture();
    put_label(Label4, l.Label4);
    put(Command2, l.Command2);
    put(Command1, l.Command1);
    Label4->raise();
    refit_picture();
}

void F_kinyu::keyPressEvent(QKeyEvent* e)
{
    if (!enter_presses_focused_button(this, e))
        QDialog::keyPressEvent(e);
}

void F_kinyu::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    place_controls();
}

bool F_kinyu::picture_shown() const { return Image1_picture->shown(); }

void F_kinyu::clear_picture() { Image1_picture->clear(); }

// The box keeps its corner and takes the picture's fitted size, its border
// one pixel on each side; without a picture it fills its place.
void F_kinyu::place_picture()
{
    const geometry::editor_layout l = geometry::layout_editor(outer_width(), outer_height());
    const geometry::fitted f = Image1_picture->size();
    if (!Image1_picture->shown() || f.width <= 0) {
        twips::place(Image1, l.Image1.left, l.Image1.top, l.Image1.width, l.Image1.height);
        return;
    }
    Image1->setGeometry(twips::to_px(l.Image1.left), twips::to_px(l.Image1.top), twips::to_px(f.width) + 2,
                        twips::to_px(f.height) + 2);
    Label4->raise();
}

void F_kinyu::show_picture(const QString& path)
{
    if (!picture_file::exists(path)) {
        clear_picture();
        platform::message(this, messages::picture_missing(path));
        return;
    }
    shown_path_ = path;
    Image1_picture->show(path, geometry::editor_picture_area_width(outer_width()),
                         geometry::editor_picture_area_height(outer_height()));
}

void F_kinyu::refit_picture()
{
    if (!Image1_picture->wanted())
        return;
    // The picker can delete a picture file while the editor shows it; a
    // resize then empties the box without a message in the middle of the drag.
    if (picture_file::exists(shown_path_))
        Image1_picture->refit(geometry::editor_picture_area_width(outer_width()),
                              geometry::editor_picture_area_height(outer_height()));
    else
        clear_picture();
}

void F_kinyu::help(const QString& text)
{
    if (help_)
        help_(text);
}

bool F_kinyu::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == this) {
        // The window's free area: not over any control.
        if (type == QEvent::Enter || type == QEvent::MouseMove) {
            const QPointF at = type == QEvent::Enter ? static_cast<QEnterEvent*>(event)->position()
                                                     : static_cast<QMouseEvent*>(event)->position();
            if (!childAt(at.toPoint()))
                help(help_window);
        }
        return QDialog::eventFilter(watched, event);
    }

    const bool in_combo1 = watched == Combo1 || watched == Combo1->lineEdit();
    const bool in_combo2 = watched == Combo2 || watched == Combo2->lineEdit();
    if (in_combo1 || in_combo2) {
        if (type == QEvent::FocusIn)
            help(in_combo1 ? help_bunrui1 : help_bunrui2);
        if (type == QEvent::KeyPress && is_enter_or_tab(static_cast<QKeyEvent*>(event)->key())) {
            Text2->setFocus(Qt::TabFocusReason);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }

    if (type == QEvent::KeyPress && (watched == Text1 || watched == Text2)) {
        if (is_enter_or_tab(static_cast<QKeyEvent*>(event)->key())) {
            if (watched == Text1)
                Text2->setFocus(Qt::TabFocusReason);
            else
                Text3->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // F2 renames, as in a file manager: the keyboard's way to the title dialog.
    if (watched == List1 && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        List1_DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int F_kinyu::selected_entry() const
{
    const QList<QListWidgetItem*> items = List1->selectedItems();
    return items.isEmpty() ? -1 : List1->row(items.first());
}

void F_kinyu::List1_Click()
{
    const int k = selected_entry();
    if (k < 0 || size_t(k) >= pictures_.size())
        return;
    const QString path = pictures_[size_t(k)].path;
    show_picture(path);
    if (picture_file::exists(path)) {
        Label4->setText(path);
        Label4->adjustSize();
    }
}

void F_kinyu::List1_DblClick()
{
    const int k = selected_entry();
    if (k < 0 || size_t(k) >= pictures_.size())
        return;
    F_title dlg(this, pictures_[size_t(k)].title);
    dlg.exec();
    if (dlg.new_title() && store::retitle_picture(pictures_, k, *dlg.new_title()))
        List1->item(k)->setText(*dlg.new_title());
}

void F_kinyu::Command3_Click()
{
    Text1->setText(store::date_text(store::now()));
    Text2->setFocus();
}

void F_kinyu::Command4_Click()
{
    const int k = selected_entry();
    if (k < 0 || size_t(k) >= pictures_.size()) {
        platform::message(this, choose_for_remove, store::program_title);
        return;
    }
    if (platform::ask_yes_no(this, remove_question(List1->item(k)->text()), QString(), false) != platform::answer::yes)
        return;
    store::remove_picture(pictures_, k);
    refill_list();
    show_first_picture();
    if (!pictures_.empty())
        Label4->adjustSize();
}

std::unique_ptr<F_picture> F_kinyu::new_picker(std::vector<store::drive> drives)
{
    auto picker = std::make_unique<F_picture>(this, caches_, int(pictures_.size()), std::move(drives));
    connect(picker.get(), &F_picture::registered, this, &F_kinyu::add_picture);
    picker->offer_copy_setting(store::load_copy_setting(opening_.app_dir));
    connect(picker.get(), &F_picture::copy_setting_changed, this, [this, p = picker.get()](bool on) {
        const store::result r = store::save_copy_setting(opening_.app_dir, on);
        if (!r.ok)
            platform::message(p, r.error, store::program_title);
    });
    return picker;
}

void F_kinyu::Command5_Click() { new_picker(store::list_drives())->exec(); }

void F_kinyu::Command6_Click()
{
    const int k = selected_entry();
    if (k < 0) {
        platform::message(this, choose_for_down, store::program_title);
        return;
    }
    if (!store::move_picture_down(pictures_, k)) {
        platform::message(this, messages::cannot_go_down, store::program_title);
        return;
    }
    refill_list();
    List1->setCurrentRow(k + 1);
}

void F_kinyu::Command7_Click()
{
    const int k = selected_entry();
    if (k < 0) {
        platform::message(this, choose_for_up, store::program_title);
        return;
    }
    if (!store::move_picture_up(pictures_, k)) {
        platform::message(this, messages::cannot_go_up, store::program_title);
        return;
    }
    refill_list();
    List1->setCurrentRow(k - 1);
}

void F_kinyu::Command1_Click()
{
    Command1->setEnabled(false);
    store::memo_fields f;
    f.date = Text1->text();
    f.bunrui1 = Combo1->currentText();
    f.bunrui2 = Combo2->currentText();
    f.title = Text2->text();
    f.text = Text3->toPlainText();
    // The titles are written as the list shows them.
    f.pictures = pictures_;
    f.added_pictures = added_;
    for (int i = 0; i < List1->count() && size_t(i) < f.pictures.size(); ++i)
        f.pictures[size_t(i)].title = List1->item(i)->text();

    const store::save_result r = opening_.save(f, edit_row_);
    if (!r.ok) {
        platform::message(this, r.message, r.title);
        Command1->setEnabled(true);
        return;
    }
    Command1->setEnabled(true);
    accept();
}

void F_kinyu::Command2_Click() { QDialog::reject(); }

void F_kinyu::reject() { Command2_Click(); }
