#include "main_form.h"

#include "app/messages.h"
#include "app/notebook_folder.h"
#include "app/fitted_picture.h"
#include "app/picture_file.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "categories/f_basyo.h"
#include "categories/f_hinsyu.h"
#include "desktop/f_tukaikata.h"
#include "editor/f_kinyu.h"
#include "export/windows/f_insatu.h"
#include "export/windows/f_kakidasi.h"
#include "images/f_gensun.h"
#include "import/f_torikomi.h"
#include "import/picture_drop.h"
#include "main_window/memo_grid.h"
#include "missing_pictures/f_sagasu.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "trash/f_gomi.h"
#include "trash/file_notices.h"
#include "store/notebook/category_ops.h"
#include "store/files/data_files.h"
#include "store/table/listed_memos.h"
#include "store/notebook/memo_display.h"
#include "store/pictures/missing_pictures.h"
#include "store/table/memo_ops.h"
#include "store/files/notebook_folder.h"
#include "store/table/state.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

namespace {

const QString already_running = QStringLiteral("【ペリオ】はすでに起動されています。");
const QStringList grid_headers = {QStringLiteral("年/月/日"), QStringLiteral("分類１"),
                                  QStringLiteral("分類２"), QStringLiteral("タイトル"), QString()};
const double grid_column_widths[] = {1100, 1200, 1200, 1000, 1};

const QString no_memo_to_delete = QStringLiteral("削除する項目が選択されていません。");
const QString no_memo_to_correct = QStringLiteral("訂正する項目が選択されていません。");
const QString no_memo_to_print = QStringLiteral("印刷する項目が選択されていません。");
const QString registering = QStringLiteral("登録画面を起動中です。少々お待ち下さい。");
const QString correcting = QStringLiteral("訂正画面を起動中です。少々お待ち下さい。");
const QString no_manual = QStringLiteral("MANUAL.WRIファイルが無いので、使い方を表示できません。");

const QString help_reset = QStringLiteral("分類１・分類２の選択を解除します。");
const QString help_register = QStringLiteral("新しい項目を登録します。");
const QString help_delete = QStringLiteral("現在選択されている項目を削除します。");
const QString help_correct = QStringLiteral("現在選択されている項目を訂正します。");
const QString help_grid = QStringLiteral("クリックした項目のメモ･画像を表示します。(ﾀﾞﾌﾞﾙｸﾘｯｸで訂正)");
const QString help_picture = QStringLiteral("画像を表示するエリアです。(ﾀﾞﾌﾞﾙｸﾘｯｸで原寸表示)");
const QString help_bunrui1 = QStringLiteral("指定した分類１の項目だけを表示します。");
const QString help_bunrui2 = QStringLiteral("指定した分類２の項目だけを表示します。");
const QString help_image_list = QStringLiteral("クリックするとその画像を表示します。(ﾀﾞﾌﾞﾙｸﾘｯｸで原寸表示)");
const QString help_help_line = QStringLiteral("【ペリオ】の機能・使用法のガイダンスを表示します。");
const QString help_memo_text = QStringLiteral("上のリストで選択した項目のメモを表示するエリアです。");
const QString help_splitter = QStringLiteral("マウスでドラッグして表示エリアのサイズを変更できます。");

// Damaged files in the memo folder: what the user is told instead of nothing.
QString damaged_image_list(const QString& path)
{
    return QStringLiteral("画像リスト「%1」が壊れています。読み取れた画像だけを表示します。")
        .arg(store::native(path));
}
QString too_many_pictures(const QString& path, int dropped)
{
    return QStringLiteral("画像リスト「%1」には%2枚を超える画像があります。残りの%3枚は表示しません。")
        .arg(store::native(path))
        .arg(image_capacity)
        .arg(dropped);
}
QLabel* new_label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(gothic_font(9.75));
    l->adjustSize();
    return l;
}

QPushButton* new_button(QWidget* parent, const char* name, const QString& caption, bool gothic_caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (gothic_caption)
        b->setFont(gothic_font(9.75));
    return b;
}

QComboBox* new_filter(QWidget* parent, const char* name, QLabel* buddy)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setLineEdit(new line_box(c));
    c->setInsertPolicy(QComboBox::NoInsert);
    // The filter compares exactly what was typed; a completer would
    // silently extend it to a listed name.
    c->setCompleter(nullptr);
    c->setFont(gothic_font(9.75));
    c->setAccessibleName(buddy->text());
    buddy->setBuddy(c);
    return c;
}

// Adds a name to a filter combo without changing its text: an empty combo
// would otherwise take its first entry as the filter.
void append_keeping_text(QComboBox* c, const QString& name)
{
    const QString text = c->currentText();
    const int index = c->currentIndex();
    const QSignalBlocker quiet(c);
    c->addItem(name);
    if (c->currentIndex() != index)
        c->setCurrentIndex(index);
    if (c->currentText() != text)
        c->setEditText(text);
}

bool file_exists(const QString& path) { return picture_file::exists(path); }

} // namespace

Main_form::Main_form(const QString& app_dir) : app_dir_(notebook_folder(app_dir))
{
    setObjectName(QStringLiteral("Main_form"));
    surface = new QWidget(this);
    surface->setObjectName(QStringLiteral("Main_form_surface"));
    {
        QPalette p = surface->palette();
        p.setColor(QPalette::Window, QColor(0, 255, 255));
        surface->setPalette(p);
        surface->setAutoFillBackground(true);
    }
    setCentralWidget(surface);
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    surface->setMinimumSize(twips::client_width_px(geometry::main_min_width),
                            twips::client_height_px(geometry::main_min_height, true));
    build_filters();
    build_grid();
    build_view_pane();
    build_commands();
    build_menus();
    build_file_commands();
    connect(new picture_drop::target({this}), &picture_drop::target::dropped, this, &Main_form::pictures_dropped);
    connect_handlers();
    connect_help_texts();
    place_controls();
}

Main_form::~Main_form()
{
    // Closing the window while it is torn down moves the focus out of a combo
    // box, which emits activated: no handler of this half-destroyed window may
    // run then.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void Main_form::build_filters()
{
    Label1 = new_label(surface, "Label1", QStringLiteral("分類１"));
    Combo1 = new_filter(surface, "Combo1", Label1);
    Label2 = new_label(surface, "Label2", QStringLiteral("分類２"));
    Combo2 = new_filter(surface, "Combo2", Label2);
    Command2 = new_button(surface, "Command2", QStringLiteral("リセット"), false);
}

void Main_form::build_grid()
{
    Grid1 = new memo_grid_view(surface);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(QStringLiteral("メモの一覧"));
    grid = new memo_grid_model(Grid1);
    Grid1->setModel(grid);
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(false);
    Grid1->setFont(gothic_font(9));
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 4);
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->horizontalHeader()->setSectionsClickable(false);
    // Tab moves on to the next control rather than through the cells.
    Grid1->setTabKeyNavigation(false);
    grid->set_headers(grid_headers);
    for (int c = 0; c < memo_grid_model::columns; ++c)
        Grid1->setColumnWidth(c, twips::to_px(grid_column_widths[c]));
}

void Main_form::build_view_pane()
{
    Text2 = new plain_text_box(surface);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("メモ"));
    Text2->setFont(gothic_font(9.75));
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setTabChangesFocus(true);

    List1 = new QListWidget(surface);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("画像の一覧"));
    List1->setFont(gothic_font(9.75));

    Image1 = new QLabel(surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1_picture = new fitted_picture(Image1);
    connect(Image1_picture, &fitted_picture::changed, this, &Main_form::place_image);
    connect(Image1_picture, &fitted_picture::failed, this, [this](const QString& path, const QString& reason) {
        show_error(messages::picture_unreadable(path, reason));
    });

    Label3 = new QLabel(surface);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(gothic_font(9, true));
    set_text_colour(Label3, QColor(0, 0, 255));
}

void Main_form::build_commands()
{
    Text1 = new line_box(surface);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("ガイダンス"));
    Text1->setFont(gothic_font(9.75));
    Text1->setReadOnly(true);
    // Reached by a click only: a Tab stop that hands the focus on to 登録
    // would make 削除 and 訂正 unreachable by Tab.
    Text1->setFocusPolicy(Qt::ClickFocus);
    QPalette p = Text1->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 192));
    p.setColor(QPalette::Text, QColor(0, 0, 255));
    Text1->setPalette(p);

    Command7 = new_button(surface, "Command7", QStringLiteral("削除"), true);
    Command8 = new_button(surface, "Command8", QStringLiteral("訂正"), true);
    Command6 = new_button(surface, "Command6", QStringLiteral("登録"), true);
}

namespace {

template <class Menu>
QAction* add_command(Main_form* form, Menu* menu, const char* name, const QString& text, void (Main_form::*run)())
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    QObject::connect(a, &QAction::triggered, form, run);
    return a;
}

QMenu* add_menu(QMenuBar* bar, const char* name, const QString& text)
{
    QMenu* m = bar->addMenu(text);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

// Every menu of the window, in the order of the menu bar. A new command of the
// ﾌｧｲﾙ menu stands above 終了: add_file_command, or a line before Menu_file_quit.
void Main_form::build_menus()
{
    QMenuBar* bar = menuBar();
    Menu_file = add_menu(bar, "Menu_file", QStringLiteral("ﾌｧｲﾙ(&F)"));
    Menu_file_quit = add_command(this, Menu_file, "Menu_file_quit", QStringLiteral("終了(&Q)"), &Main_form::shut_down);
    Menu_zenbun = add_command(this, bar, "Menu_zenbun", QStringLiteral("全文検索(&Z)"), &Main_form::Menu_zenbun_Click);
    Menu_bunrui_edit = add_menu(bar, "Menu_bunrui_edit", QStringLiteral("分類の編集(&E)"));
    Menu_basyo = add_command(this, Menu_bunrui_edit, "Menu_basyo", QStringLiteral("分類１(&O)"),
                             &Main_form::Menu_basyo_Click);
    Menu_hinsyu = add_command(this, Menu_bunrui_edit, "Menu_hinsyu", QStringLiteral("分類２(&T)"),
                              &Main_form::Menu_hinsyu_Click);
    menu_tukaikata = add_command(this, bar, "menu_tukaikata", QStringLiteral("使い方(&U)"),
                                 &Main_form::menu_tukaikata_Click);
    Menu_quit = add_command(this, bar, "Menu_quit", QStringLiteral("終了(&Q)"), &Main_form::shut_down);
}

QAction* Main_form::add_file_command(const char* object_name, const QString& text, const std::function<void()>& run)
{
    auto* a = new QAction(text, Menu_file);
    a->setObjectName(QLatin1String(object_name));
    Menu_file->insertAction(Menu_file_quit, a);
    connect(a, &QAction::triggered, this, run);
    return a;
}

// This program's own commands, above 終了; W and P are free among the menu's access keys.
void Main_form::build_file_commands()
{
    Menu_kakidasi = add_file_command("Menu_kakidasi", QStringLiteral("Webアルバムの書き出し(&W)"),
                                     [this] { Menu_kakidasi_Click(); });
    Menu_insatu = add_file_command("Menu_insatu", QStringLiteral("印刷(&P)"), [this] { Menu_insatu_Click(); });
    Menu_insatu->setShortcut(QKeySequence::Print);
    add_file_command("Menu_sagasu", F_sagasu::menu_caption, [this] { Menu_sagasu_Click(); });
    Menu_gomi = add_file_command("Menu_gomi", QStringLiteral("ごみ箱(&G)"), [this] { Menu_gomi_Click(); });
    add_file_command("Menu_torikomi", F_torikomi::menu_caption, [this] { new_import()->exec(); });
    Menu_karenda = add_file_command("Menu_karenda", QStringLiteral("カレンダー(&K)"), [this] { Menu_karenda_Click(); });
    Menu_omoide = add_file_command("Menu_omoide", QStringLiteral("この日の思い出(&O)"), [this] { Menu_omoide_Click(); });
}

void Main_form::connect_handlers()
{
    connect(Combo1, &QComboBox::activated, this, &Main_form::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Main_form::Combo2_Click);
    connect(Command2, &QPushButton::clicked, this, &Main_form::Command2_Click);
    connect(Grid1, &QTableView::clicked, this, &Main_form::Grid1_Click);
    connect(Grid1, &QTableView::doubleClicked, this, &Main_form::Grid1_DblClick);
    // The keys that move through the rows show the new row's memo as a click does.
    connect(static_cast<memo_grid_view*>(Grid1), &memo_grid_view::row_browsed, this, &Main_form::Grid1_Click);
    connect(List1, &QListWidget::currentRowChanged, this, &Main_form::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Main_form::List1_DblClick);
    connect(Command6, &QPushButton::clicked, this, &Main_form::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Main_form::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Main_form::Command8_Click);
}

void Main_form::connect_help_texts()
{
    // Help texts on mouse-over; views get their moves on the viewport.
    const std::pair<QWidget*, hover_help> hovers[] = {
        {Command2, {help_reset, false}},
        {Command6, {help_register, false}},
        {Command7, {help_delete, false}},
        {Command8, {help_correct, false}},
        {Grid1->viewport(), {help_grid, true}},
        {Grid1->horizontalHeader(), {help_grid, true}},
        {Image1, {help_picture, false}},
        {Label1, {help_bunrui1, false}},
        {Label2, {help_bunrui2, false}},
        {List1->viewport(), {help_image_list, true}},
        {Text1, {help_help_line, false}},
        {Text2->viewport(), {help_memo_text, true}},
    };
    for (const auto& [w, h] : hovers) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
        hover_help_.insert(w, h);
    }
    for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo1->lineEdit()),
                       static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Combo2->lineEdit())})
        w->installEventFilter(this);
}

void Main_form::show_error(const QString& message) { platform::message(this, message, store::program_title); }

bool Main_form::Form_Load()
{
    // 1. Single instance, before any file is touched.
    if (!platform::acquire_single_instance(app_dir_)) {
        platform::message(this, already_running);
        ended_ = true;
        return false;
    }
    centre_on_screen();

    // 3 to 10: the folder's files, each created on a first run.
    shared_state& s = shared();
    const store::notebook_report opened = store::open_notebook(s, app_dir_, window_values());
    for (const QString& error : opened.errors)
        show_error(error);
    if (!opened.usable) {
        ended_ = true;
        return false;
    }
    if (opened.restore_window)
        apply_saved_geometry();
    refill_combo(Combo1, store::category_names(s, 1));
    refill_combo(Combo2, store::category_names(s, 2));

    // 11 to 14.
    list_all_memos();
    set_caption();
    Text1->clear();
    Text2->clear();
    Label3->clear();
    shown_pictures_.clear();
    note_this_day();
    return true;
}

// 2. Centred on the screen at the design size.
void Main_form::centre_on_screen()
{
    set_outer_size(geometry::main_min_width, geometry::main_min_height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->geometry();
        move(a.x() + (a.width() - frameGeometry().width()) / 2,
             a.y() + (a.height() - frameGeometry().height()) / 2);
    }
}

store::window_values Main_form::window_values() const
{
    int state = 0;
    if (windowState() & Qt::WindowMinimized)
        state = 1;
    else if (windowState() & Qt::WindowMaximized)
        state = 2;
    return {double(state),   twips::from_px(frameGeometry().top()), twips::from_px(frameGeometry().left()),
            outer_height(),  outer_width(),                         grid_height()};
}

void Main_form::apply_saved_geometry()
{
    const shared_state& s = shared();
    const int state = int(s.saved_window_state.numeric());
    if (state == 0) {
        set_grid_height(s.saved_grid_height.numeric());
        QRect frame(twips::to_px(s.saved_left.numeric()), twips::to_px(s.saved_top.numeric()),
                    twips::to_px(s.saved_width.numeric()), twips::to_px(s.saved_height.numeric()));
        set_outer_size(s.saved_width.numeric(), s.saved_height.numeric());
        // A place that no screen shows any more keeps the centred position.
        bool visible = false;
        for (const QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->geometry().intersects(frame);
        if (visible)
            move(frame.topLeft());
    } else if (state == 1) {
        setWindowState(Qt::WindowMinimized);
    } else if (state == 2) {
        setWindowState(Qt::WindowMaximized);
    }
}

void Main_form::shut_down()
{
    if (ended_)
        return;
    for (const QString& error : store::save_notebook(shared(), window_values()))
        show_error(error);
    // Another program's version kept beside ours is named; nothing is left to reload.
    show_file_notices(this, shared(), false);
    ended_ = true;
    platform::release_single_instance();
    close();
    emit program_ended();
}

void Main_form::closeEvent(QCloseEvent* e)
{
    shut_down();
    e->accept();
}

bool Main_form::eventFilter(QObject* watched, QEvent* e)
{
    return watched == surface ? surface_event(e) : control_event(watched, e);
}

// The window's own surface: resizes, and the mouse on the splitter strip.
bool Main_form::surface_event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == QEvent::Resize) {
        Form_Resize();
        return false;
    }
    // Leaving the window (not for one of its controls) ends the sizing arrows.
    if (type == QEvent::Leave && !splitter_dragging_) {
        platform::set_pointer(platform::pointer::arrow);
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* m = static_cast<QMouseEvent*>(e);
    const QPoint at = m->position().toPoint();
    const double y = twips::from_px(at.y());
    // A move or press that a control passed on is not on the bare surface.
    const bool bare = surface->childAt(at) == nullptr;
    if (type == QEvent::MouseMove) {
        if (!bare && !splitter_dragging_)
            return false;
        Form_MouseMove(y);
    } else if (type == QEvent::MouseButtonRelease) {
        if (!splitter_dragging_)
            return false;
        Form_MouseUp(y);
    } else {
        if (!bare)
            return false;
        Form_MouseDown();
    }
    return true;
}

// The controls: help texts, focus and the keys the design gives them.
bool Main_form::control_event(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (watched == List1->viewport() && type == QEvent::MouseButtonPress) {
        // Choosing the entry that is already current changes no row, yet it is a
        // click: after the viewer stepped on, it brings that entry's picture back.
        const auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex i = List1->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && i.isValid() && i.row() == List1->currentRow())
            List1_Click(i.row());
        return false;
    }
    if (type == QEvent::MouseMove) {
        const auto h = hover_help_.constFind(watched);
        if (h != hover_help_.cend()) {
            help(h->text);
            if (h->default_pointer)
                platform::set_pointer(platform::pointer::arrow);
        }
        return false;
    }
    if (watched == Image1 && type == QEvent::MouseButtonDblClick) {
        Image1_DblClick();
        return true;
    }
    if (watched == Text1 && type == QEvent::FocusIn) {
        Command6->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (type == QEvent::FocusIn) {
        if (watched == Combo1 || watched == Combo1->lineEdit())
            help(help_bunrui1);
        else if (watched == Combo2 || watched == Combo2->lineEdit())
            help(help_bunrui2);
        return false;
    }
    if (type == QEvent::KeyPress && (watched == Combo2 || watched == Combo2->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;   // Enter in the category-2 filter is dropped
    }
    return false;
}

// Measured on the window itself, so a size set before the window is laid out
// reads back at once.
double Main_form::outer_width() const { return twips::outer_width(width()); }
double Main_form::outer_height() const
{
    return twips::outer_height(height() - menuBar()->sizeHint().height(), true);
}
double Main_form::grid_height() const { return grid_height_; }

void Main_form::set_outer_size(double width, double height)
{
    const int menu = menuBar()->sizeHint().height();
    resize(std::max(twips::client_width_px(width), surface->minimumWidth()),
           std::max(twips::client_height_px(height, true), surface->minimumHeight()) + menu);
    place_controls();
}

void Main_form::set_grid_height(double g)
{
    grid_height_ = g;
    place_controls();
}

void Main_form::place_controls()
{
    layout_ = geometry::layout_main(outer_width(), outer_height(), grid_height_);
    apply_layout();
    refit_picture();
}

void Main_form::apply_layout()
{
    auto put = [](QWidget* w, const geometry::box& b) { twips::place(w, b.left, b.top, b.width, b.height); };
    auto put_label = [](QLabel* w, const geometry::box& b) {
        w->adjustSize();
        twips::move(w, b.left, b.top);
    };
    put_label(Label1, layout_.Label1);
    put(Combo1, layout_.Combo1);
    put_label(Label2, layout_.Label2);
    put(Combo2, layout_.Combo2);
    put(Command2, layout_.Command2);
    put(Grid1, layout_.Grid1);
    put(Text2, layout_.Text2);
    put(List1, layout_.List1);
    place_image();
    put_label(Label3, layout_.Label3);
    put(Text1, layout_.Text1);
    put(Command7, layout_.Command7);
    put(Command8, layout_.Command8);
    put(Command6, layout_.Command6);
    Grid1->setColumnWidth(3, twips::to_px(layout_.title_column_width));
}

// The picture area takes the shown picture's size at the area's top-left
// corner, its border drawn around the picture; without a picture it fills the area.
void Main_form::place_image()
{
    const geometry::box& a = layout_.Image1;
    const geometry::fitted size = Image1_picture->size();
    if (!picture_shown() || size.width <= 0) {
        twips::place(Image1, a.left, a.top, a.width, a.height);
        return;
    }
    const QRect r = twips::rect(a.left, a.top, size.width, size.height);
    const int frame = 2 * Image1->frameWidth();
    Image1->setGeometry(r.x(), r.y(), r.width() + frame, r.height() + frame);
}

void Main_form::Form_Resize()
{
    if (isMinimized())
        return;
    // The surface's minimum size keeps the window at its design size or
    // more. Before the window is shown its size is not yet final, so the grid
    // is limited only once it is.
    if (isVisible())
        grid_height_ = geometry::grid_limit(outer_height(), grid_height_);
    place_controls();
}

void Main_form::Form_MouseMove(double y)
{
    help(QString());
    if (geometry::in_splitter_strip(y, grid_height_, layout_.Text2.top)) {
        platform::set_pointer(platform::pointer::size_ns);
        help(help_splitter);
    } else {
        platform::set_pointer(platform::pointer::arrow);
    }
    if (!splitter_dragging_)
        return;
    const geometry::splitter_drag_layout d = geometry::splitter_drag(outer_height(), y);
    grid_height_ = d.grid_height;
    layout_.Grid1.height = d.grid_height;
    layout_.Text2.top = d.text_top;
    layout_.Text2.height = d.text_height;
    layout_.List1.top = d.list_top;
    layout_.Image1.top = d.image_top;
    layout_.Image1.height = d.image_height;
    // The shown picture follows the area's height while dragging; it is
    // fitted again on release.
    Image1_picture->stretch_height(d.image_height);
    apply_layout();
}

void Main_form::Form_MouseDown()
{
    if (platform::current_pointer() == platform::pointer::size_ns)
        splitter_dragging_ = true;
}

void Main_form::Form_MouseUp(double y)
{
    if (!splitter_dragging_)
        return;
    const geometry::splitter_release_layout r = geometry::splitter_release(outer_height(), y);
    grid_height_ = r.grid_height;
    layout_.Grid1.height = r.grid_height;
    layout_.Text2.top = r.text_top;
    layout_.Text2.height = r.text_height;
    apply_layout();
    splitter_dragging_ = false;
    platform::set_pointer(platform::pointer::arrow);
    // A picture stretched by the drag would otherwise keep wrong proportions
    // until the next resize.
    refit_picture();
}

void Main_form::add_row(int memo_position)
{
    shared_state& s = shared();
    s.shown_rows += 1;
    // Cells taken from the record, as a refill takes them: a TAB in a
    // hand-made title would otherwise shift the memo number out of its column.
    grid->add_row(s.memo_table.versions(), s.memo_table.ids()[size_t(memo_position)]);
}

void Main_form::clear_grid()
{
    grid->clear();
    shared().shown_rows = 0;
}

void Main_form::grid_refill()
{
    shared_state& s = shared();
    const store::category_filter filter(Combo1->currentText(), Combo2->currentText());
    const std::vector<int> found = store::filtered_positions(s.memo_table, s.memo_total, filter, date_filter_);
    std::vector<memo_grid_model::row> rows;
    rows.reserve(found.size());
    for (int i : found)
        rows.push_back(s.memo_table.ids()[size_t(i)]);
    marked_words_.clear();
    s.shown_rows = int(rows.size());
    grid->set_rows(s.memo_table.versions(), std::move(rows));
}

void Main_form::list_all_memos()
{
    shared_state& s = shared();
    const auto& ids = s.memo_table.ids();
    std::vector<memo_grid_model::row> rows(ids.begin() + 1, ids.begin() + 1 + s.memo_total);
    date_filter_ = {};
    marked_words_.clear();
    s.shown_rows = int(rows.size());
    grid->set_rows(s.memo_table.versions(), std::move(rows));
}

void Main_form::empty_view_pane()
{
    Text1->clear();
    Text2->clear();
    Label3->clear();
    List1->clear();
    clear_picture();
}

void Main_form::set_caption()
{
    setWindowTitle(store::program_title + QStringLiteral(" (") + QString::number(shared().memo_total) +
                   QStringLiteral("件)"));
}

void Main_form::help(const QString& text) { Text1->setText(text); }

int Main_form::current_row() const
{
    const QModelIndex i = Grid1->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

std::vector<memo_rec> Main_form::listed_memos() const
{
    QStringList cells;
    cells.reserve(grid->rows());
    for (int r = 1; r <= grid->rows(); ++r)
        cells << grid->cell(r, memo_grid_model::memo_no_column);
    return store::memos_of_cells(shared(), cells);
}

QString Main_form::current_memo_no() const
{
    const int r = current_row();
    if (r < 1)
        return {};
    // Read straight from the hidden column: making it current would scroll
    // the grid sideways to a column nobody can see.
    return grid->cell(r, memo_grid_model::memo_no_column);
}

void Main_form::show_picture(const QString& path, bool report)
{
    Image1_picture->show(path, layout_.Image1.width, layout_.Image1.height, report);
}

void Main_form::clear_picture() { Image1_picture->clear(); }

bool Main_form::picture_shown() const { return Image1_picture->shown(); }

geometry::fitted Main_form::shown_picture_size() const { return Image1_picture->size(); }

void Main_form::refit_picture()
{
    if (!Image1_picture->wanted())
        return;
    // The picture at shown_picture_path: the viewer may have stepped on from
    // the one in the area. A file deleted since it was shown leaves the area
    // empty; one damaged since, too, without a message in the middle of a resize.
    const QString& path = shared().shown_picture_path;
    if (!file_exists(path))
        clear_picture();
    else if (path == Image1_picture->path())
        Image1_picture->refit(layout_.Image1.width, layout_.Image1.height);
    else
        show_picture(path, false);
}

// Filters.

void Main_form::filter_change()
{
    if (!Combo1->currentText().isEmpty() || !Combo2->currentText().isEmpty() || date_filter_.active())
        grid_refill();
    empty_view_pane();
}

void Main_form::Combo1_Click() { filter_change(); }
void Main_form::Combo2_Click() { filter_change(); }

void Main_form::Command2_Click()
{
    list_all_memos();
    blank_combo(Combo1);
    blank_combo(Combo2);
    empty_view_pane();
}

// View pane.

void Main_form::Grid1_Click()
{
    // Only whether a memo row is current: a hand-made index may hold an
    // untitled memo, and the table position r may be another memo than row r.
    if (!memo_row_selected()) {
        Text2->clear();
        return;
    }
    // The memo shown before keeps no picture here, not even one still on its way.
    clear_picture();
    const store::memo_display memo =
        store::load_memo_for_display(shared().app_dir, vvalue::from_text(current_memo_no()));
    if (!memo.text_error.isEmpty())
        show_error(memo.text_error);
    Text2->setPlainText(memo.text);
    mark_found_words();
    List1->clear();
    if (!memo.list_error.isEmpty())
        show_error(memo.list_error);
    // Without a readable list file the view pane keeps the pictures it had.
    if (!memo.list_exists || !memo.list_error.isEmpty()) {
        clear_picture();
        Label3->clear();
        return;
    }
    shown_pictures_ = memo.pictures;
    {
        const QSignalBlocker quiet(List1);
        List1->addItems(store::picture_titles(shown_pictures_));
        mark_found_titles();
        List1->setCurrentRow(-1);
    }
    if (memo.list_dropped > 0)
        show_error(too_many_pictures(memo.list_path, memo.list_dropped));
    else if (memo.list_damaged)
        show_error(damaged_image_list(memo.list_path));
    show_first_picture();
}

void Main_form::show_first_picture()
{
    if (shown_pictures_.empty()) {
        clear_picture();
        Label3->clear();
        return;
    }
    const QString first = shown_pictures_.front().path;
    if (file_exists(first)) {
        {
            // The selection shows the same picture that is loaded just below.
            const QSignalBlocker quiet(List1);
            List1->setCurrentRow(0);
        }
        show_listed_picture(1);
    } else {
        clear_picture();
        platform::message(this, messages::picture_missing(first));
    }
    Label3->setText(first);
    Label3->adjustSize();
}

// Shows picture p of the view pane's pictures, whose file exists. A file that
// cannot be read as a picture is reported once its decode has failed.
void Main_form::show_listed_picture(int p)
{
    shared_state& s = shared();
    s.shown_picture_no = p;
    s.shown_picture_path = shown_pictures_[size_t(p - 1)].path;
    show_picture(s.shown_picture_path);
}

void Main_form::Grid1_DblClick() { Command8_Click(); }

void Main_form::List1_Click(int index)
{
    if (index < 0 || size_t(index) >= shown_pictures_.size() || shown_pictures_[size_t(index)].path.isEmpty())
        return;
    const QString path = shown_pictures_[size_t(index)].path;
    if (file_exists(path)) {
        show_listed_picture(index + 1);
        Label3->setText(path);
        Label3->adjustSize();
    } else {
        clear_picture();
        platform::message(this, messages::picture_missing(path));
    }
}

void Main_form::List1_DblClick() { Image1_DblClick(); }

void Main_form::Image1_DblClick()
{
    // A picture still on its way counts: a double-click comes before a large photo's decode ends.
    if (Image1_picture->wanted())
        new_viewer()->exec();
}

bool Main_form::memo_row_selected() const
{
    const int r = current_row();
    return r >= 1 && r <= shared().shown_rows;
}

void Main_form::open_editor(const QString& wait_text, edit_mode mode)
{
    help(wait_text);
    repaint();
    new_editor(mode)->exec();
}

void Main_form::Command6_Click()
{
    open_editor(registering, edit_mode::sinki);
    set_caption();
}

void Main_form::Command7_Click()
{
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_delete, store::program_title);
        return;
    }
    new_deletion()->exec();
}

void Main_form::Command8_Click()
{
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_correct, store::program_title);
        return;
    }
    open_editor(correcting, edit_mode::teisei);
}

// Menus.

void Main_form::Menu_zenbun_Click() { new_search()->exec(); }
void Main_form::Menu_basyo_Click() { new_category_editor(1)->exec(); }
void Main_form::Menu_hinsyu_Click() { new_category_editor(2)->exec(); }
void Main_form::Menu_gomi_Click() { new_trash()->exec(); }

void Main_form::menu_tukaikata_Click()
{
    const QString path = store::find_manual(shared().app_dir, program_folder());
    if (path.isEmpty()) {
        platform::message(this, no_manual);
        return;
    }
    // Nothing on this desktop opens it: the program shows the manual itself.
    if (!platform::open_document(path)) {
        F_tukaikata* manual = findChild<F_tukaikata*>();
        if (!manual)
            manual = new F_tukaikata(this);
        manual->show();
        manual->raise();
        manual->activateWindow();
    }
}

void Main_form::Menu_kakidasi_Click() { new_export()->exec(); }

void Main_form::Menu_insatu_Click()
{
    const std::unique_ptr<F_insatu> preview = new_print_preview();
    if (!preview) {
        platform::message(this, no_memo_to_print, store::program_title);
        return;
    }
    preview->exec();
}

// The windows this one opens, and what they tell it.

// Every window writes its help texts into this window's help line.
help_line Main_form::help_sink()
{
    return [this](const QString& text) { help(text); };
}

std::unique_ptr<F_kinyu> Main_form::new_editor(edit_mode mode)
{
    shared_state& s = shared();
    s.edit_mode = mode;
    editor_opening opening;
    if (mode == edit_mode::teisei)
        opening.edit_row = store::find_memo(s, current_memo_no());
    opening.position = pos();
    opening.outer_width = outer_width();
    opening.outer_height = outer_height();
    auto editor = std::make_unique<F_kinyu>(this, s, opening, help_sink());
    connect(editor.get(), &F_kinyu::memo_saved, this, &Main_form::memo_saved);
    connect(editor.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return editor;
}

std::unique_ptr<F_torikomi> Main_form::new_import()
{
    auto w = std::make_unique<F_torikomi>(this, shared(), help_sink());
    connect(w.get(), &F_torikomi::memos_registered, this, &Main_form::memos_changed);
    connect(w.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return w;
}

// Pictures dropped on the window open the editor for a new memo with them,
// after the drop has ended.
void Main_form::pictures_dropped(const QList<QUrl>& urls)
{
    const picture_drop::new_memo m = picture_drop::memo_from(urls);
    picture_drop::tell_refusals(this, m.refusals);
    if (m.pictures.empty())
        return;
    QTimer::singleShot(0, this, [this, m] {
        help(registering);
        auto editor = new_editor(edit_mode::sinki);
        for (const store::picture_entry& p : m.pictures)
            editor->add_picture(p);
        if (!m.date.isEmpty())
            editor->set_date(m.date);
        editor->exec();
        set_caption();
    });
}

void Main_form::memo_saved(const editor_outcome& outcome)
{
    if (outcome.bunrui1_added)
        append_keeping_text(Combo1, *outcome.bunrui1_added);
    if (outcome.bunrui2_added)
        append_keeping_text(Combo2, *outcome.bunrui2_added);
    grid_refill();
    empty_view_pane();
    set_caption();
}

std::unique_ptr<F_sakujo> Main_form::new_deletion()
{
    auto d = std::make_unique<F_sakujo>(this, shared(), current_memo_no(), help_sink());
    connect(d.get(), &F_sakujo::memo_deleted, this, &Main_form::memo_deleted);
    connect(d.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return d;
}

void Main_form::memo_deleted()
{
    grid_refill();
    empty_view_pane();
    set_caption();
}

std::unique_ptr<F_zenbun> Main_form::new_search()
{
    auto z = std::make_unique<F_zenbun>(this, shared(), help_sink());
    connect(z.get(), &F_zenbun::search_started, this, &Main_form::search_started);
    connect(z.get(), &F_zenbun::memo_found, this, &Main_form::add_row);
    connect(z.get(), &F_zenbun::all_listed, this, &Main_form::list_all_memos);
    connect(z.get(), &F_zenbun::words_searched, this, &Main_form::words_searched);
    return z;
}

void Main_form::search_started()
{
    date_filter_ = {};
    marked_words_.clear();
    blank_combo(Combo1);
    blank_combo(Combo2);
    empty_view_pane();
    clear_grid();
}

std::unique_ptr<category_editor> Main_form::new_category_editor(int level)
{
    std::unique_ptr<category_editor> e;
    if (level == 2)
        e = std::make_unique<F_hinsyu>(this, shared(), help_sink());
    else
        e = std::make_unique<F_basyo>(this, shared(), help_sink());
    connect(e.get(), &category_editor::list_closed, this, &Main_form::category_list_closed);
    connect(e.get(), &category_editor::memos_deleted, this, &Main_form::category_memos_deleted);
    connect(e.get(), &category_editor::memo_count_changed, this, &Main_form::set_caption);
    connect(e.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return e;
}

void Main_form::category_list_closed(int level)
{
    QComboBox* combo = level == 2 ? Combo2 : Combo1;
    // Refilling the list is no choice of the user's: the grid stays as it is.
    const QSignalBlocker quiet(combo);
    refill_combo(combo, store::category_names(shared(), level));
}

void Main_form::category_memos_deleted()
{
    list_all_memos();
    const QSignalBlocker quiet1(Combo1);
    const QSignalBlocker quiet2(Combo2);
    Combo1->setEditText(QString());
    Combo2->setEditText(QString());
    empty_view_pane();
}

std::unique_ptr<F_gensun> Main_form::new_viewer()
{
    viewer_opening opening{shown_pictures_, {}, Label3->text()};
    for (int i = 0; i < List1->count(); ++i)
        opening.listed_titles << List1->item(i)->text();
    auto v = std::make_unique<F_gensun>(this, shared(), std::move(opening), help_sink());
    connect(v.get(), &F_gensun::closed_on, this, &Main_form::viewer_closed_on);
    return v;
}

void Main_form::viewer_closed_on(const QString& path)
{
    if (!file_exists(path)) {
        clear_picture();
        return;
    }
    show_picture(path, false);
    Label3->setText(path);
    Label3->adjustSize();
}

void Main_form::Menu_sagasu_Click() { new_missing_picture_search()->exec(); }

std::unique_ptr<F_sagasu> Main_form::new_missing_picture_search()
{
    auto w = std::make_unique<F_sagasu>(this, shared().app_dir, store::memo_numbers(shared()), store::picture_map(),
                                        help_sink());
    connect(w.get(), &QDialog::finished, this, [this, window = w.get()] {
        if (window->what_changed().map_changed)
            path_map_kept(window->what_changed().map);
    });
    return w;
}

void Main_form::path_map_kept(const store::path_map& map)
{
    store::set_picture_map(map);
    // Pictures missing a moment ago may show now: the memo is shown afresh when clicked.
    empty_view_pane();
}

std::unique_ptr<F_kakidasi> Main_form::new_export()
{
    return std::make_unique<F_kakidasi>(this, shared().app_dir, listed_memos(), help_sink());
}

std::unique_ptr<F_insatu> Main_form::new_print_preview()
{
    const int k = memo_row_selected() ? store::find_memo(shared(), current_memo_no()) : 0;
    if (k < 1)
        return nullptr;
    return std::make_unique<F_insatu>(this, shared().app_dir, shared().memo_table[size_t(k)], help_sink());
}

std::unique_ptr<F_gomi> Main_form::new_trash()
{
    auto g = std::make_unique<F_gomi>(this, shared());
    F_gomi* w = g.get();
    connect(w, &QDialog::finished, this, [this, w] {
        if (w->outcome().changed())
            memos_changed();
    });
    return g;
}

// Memos came back from the trash, or the index was read again from disk.
void Main_form::memos_changed()
{
    grid_refill();
    empty_view_pane();
    set_caption();
}

// What a window's writes found besides writing: another program's version
// kept beside ours, a deleted file written again, a backup that failed.
void Main_form::show_write_notices()
{
    if (show_file_notices(this, shared(), true))
        memos_changed();
}
