/*
 * Builds the main window: a plain surface widget holding every control, the filter combos, the
 * memo grid, the view pane, the command buttons and the menus. The constructor runs the build
 * steps in a fixed order, because each one stores its controls in member pointers that the later
 * steps read: connect_handlers, connect_help_texts and place_controls all expect every control to
 * exist. The event filter is installed on the surface and on a few chosen controls. eventFilter
 * then sends the surface's events to surface_event and all others to control_event. The destructor
 * cuts every child's signals to this window before the members go away.
 */
#include "main_form.h"

#include "app/fitted_picture.h"
#include "pictures/picture_caches.h"
#include "app/messages.h"
#include "app/notebook_folder.h"
#include "app/picture_accessible.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "import/picture_drop.h"
#include "main_window/memo_grid.h"
#include "store/files/data_files.h"

#include <QAction>
#include <QComboBox>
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
#include <QTableView>

namespace {

// The grid has five columns. The fifth has no caption and a width of 1 twip in grid_column_widths,
// so it takes practically no room.
const QStringList grid_headers = {QStringLiteral("年/月/日"), QStringLiteral("分類１"),
                                  QStringLiteral("分類２"), QStringLiteral("タイトル"), QString()};
// Widths in twips, one for each grid column. build_grid converts them with twips::to_px and
// indexes this array up to memo_grid_model::columns, so it needs at least that many entries.
const double grid_column_widths[] = {1100, 1200, 1200, 1000, 1};

// Help-line texts. help_texts shows them on mouse moves, and control_event shows the two filter
// texts when a filter combo gains focus.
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

// The label is sized to its caption after the font is set. That is why layout_main gives such
// labels only a left and a top.
QLabel* new_label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(gothic_font(9.75));
    l->adjustSize();
    return l;
}

// Without gothic_caption the button keeps its default font, as the reset button does.
QPushButton* new_button(QWidget* parent, const char* name, const QString& caption, bool gothic_caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (gothic_caption)
        b->setFont(gothic_font(9.75));
    return b;
}

// The combo is editable but NoInsert, so typing never adds an entry to the list. The label's
// caption becomes the combo's accessible name, so the label must already hold its caption.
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

} // namespace

// Every build step only creates and configures controls. place_controls runs last, once every box
// in the layout has a widget to move.
Main_form::Main_form(const QString& app_dir, pictures::picture_caches& caches)
    : app_dir_(notebook_folder(app_dir)), caches_(caches)
{
    setObjectName(QStringLiteral("Main_form"));
    surface = new QWidget(this);
    surface->setObjectName(QStringLiteral("Main_form_surface"));
    {
        // The palette is set on the surface with autoFillBackground, so this colour shows wherever
        // no control covers the window.
        QPalette p = surface->palette();
        p.setColor(QPalette::Window, QColor(0, 255, 255));
        surface->setPalette(p);
        surface->setAutoFillBackground(true);
    }
    setCentralWidget(surface);
    // Mouse tracking delivers mouse moves with no button held, which the splitter hover needs.
    // Through the event filter these moves reach surface_event.
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    // The design minimum in twips, converted to pixels, keeps the surface from shrinking below the
    // size the layout was built for.
    surface->setMinimumSize(twips::client_width_px(geometry::main_min_width),
                            twips::client_height_px(geometry::main_min_height, true));
    build_filters();
    build_grid();
    build_view_pane();
    build_commands();
    build_menus();
    build_file_commands();
    // The drop target covers this window, and its dropped signal goes to pictures_dropped.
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
    // Each label is created before its combo, because new_filter reads the label's caption.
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
    // The model is parented to the view, so it is destroyed with it.
    grid = new memo_grid_model(Grid1);
    Grid1->setModel(grid);
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(false);
    Grid1->setFont(gothic_font(9));
    // Rows are a fixed four pixels taller than the font's line height. Resizing rows and clicking
    // headers are both turned off, so the grid keeps its design look.
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 4);
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->horizontalHeader()->setSectionsClickable(false);
    // Tab moves on to the next control rather than through the cells.
    Grid1->setTabKeyNavigation(false);
    grid->set_headers(grid_headers);
    // Column widths are set after the model, because setColumnWidth applies to the model's
    // columns.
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
    // The scroll bar is always visible, so the memo text keeps the same wrapping width whether or
    // not it overflows.
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo text instead of being typed into it.
    Text2->setTabChangesFocus(true);

    List1 = new QListWidget(surface);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("画像の一覧"));
    List1->setFont(gothic_font(9.75));

    Image1 = new picture_label(surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fitted_picture decodes through the shared decoded cache. Its changed signal places
    // Image1 again at the new size, and failed reports the unreadable file.
    Image1_picture = new fitted_picture(Image1, caches_.decoded);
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
    // Base colours the field's background and Text colours the guidance text.
    QPalette p = Text1->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 192));
    p.setColor(QPalette::Text, QColor(0, 0, 255));
    Text1->setPalette(p);

    // Created in this order, which is also Qt's default Tab order among these buttons.
    Command7 = new_button(surface, "Command7", QStringLiteral("削除"), true);
    Command8 = new_button(surface, "Command8", QStringLiteral("訂正"), true);
    Command6 = new_button(surface, "Command6", QStringLiteral("登録"), true);
}

namespace {

// Menu can be a QMenu or the QMenuBar itself, since both offer addAction(text). This is how
// commands end up directly on the bar.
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
    // The quit action is added to the file menu first, so add_file_command can insert each later
    // command above it.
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
    // Both quit actions, in the file menu and on the bar, run shut_down.
    Menu_quit = add_command(this, bar, "Menu_quit", QStringLiteral("終了(&Q)"), &Main_form::shut_down);
}

void Main_form::connect_handlers()
{
    // activated fires only on a user's choice, not on programmatic index changes. That is why the
    // surrounding code blocks signals only where it also edits the text.
    connect(Combo1, &QComboBox::activated, this, &Main_form::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Main_form::Combo2_Click);
    connect(Command2, &QPushButton::clicked, this, &Main_form::Command2_Click);
    connect(Grid1, &QTableView::clicked, this, &Main_form::Grid1_Click);
    connect(Grid1, &QTableView::doubleClicked, this, &Main_form::Grid1_DblClick);
    // The keys that move through the rows show the new row's memo as a click does.
    connect(static_cast<memo_grid_view*>(Grid1), &memo_grid_view::row_browsed, this, &Main_form::Grid1_Click);
    // currentRowChanged also fires when the list is refilled in code. A click on the row that is
    // already current produces no signal here; control_event handles that case.
    connect(List1, &QListWidget::currentRowChanged, this, &Main_form::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Main_form::List1_DblClick);
    connect(Command6, &QPushButton::clicked, this, &Main_form::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Main_form::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Main_form::Command8_Click);
}

void Main_form::connect_help_texts()
{
    auto* hovers = new help_texts(this, help_sink(), help_texts::on_mouse_move);
    hovers->add(Command2, help_reset);
    hovers->add(Command6, help_register);
    hovers->add(Command7, help_delete);
    hovers->add(Command8, help_correct);
    hovers->add(Grid1->viewport(), help_grid, true);
    hovers->add(Grid1->horizontalHeader(), help_grid, true);
    hovers->add(Image1, help_picture);
    hovers->add(Label1, help_bunrui1);
    hovers->add(Label2, help_bunrui2);
    hovers->add(List1->viewport(), help_image_list, true);
    hovers->add(Text1, help_help_line);
    hovers->add(Text2->viewport(), help_memo_text, true);
    // Clicks, focus and keys that the design gives some controls.
    for (QWidget* w : {static_cast<QWidget*>(List1->viewport()), static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(Text1), static_cast<QWidget*>(Combo1),
                       static_cast<QWidget*>(Combo1->lineEdit()), static_cast<QWidget*>(Combo2),
                       static_cast<QWidget*>(Combo2->lineEdit())})
        w->installEventFilter(this);
}

// Errors are shown over this window, with the program title as caption.
void Main_form::show_error(const QString& message) { platform::message(this, message, store::program_title); }

bool Main_form::eventFilter(QObject* watched, QEvent* e)
{
    // The surface gets its own handler, which deals with the splitter and with mouse moves over
    // the bare window.
    return watched == surface ? surface_event(e) : control_event(watched, e);
}

// The controls: focus and the keys the design gives them.
bool Main_form::control_event(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    // The press is passed on (false), so the list still selects and handles the click itself.
    if (watched == List1->viewport() && type == QEvent::MouseButtonPress) {
        // Choosing the entry that is already current changes no row, yet it is a
        // click: after the viewer stepped on, it brings that entry's picture back.
        const auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex i = List1->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && i.isValid() && i.row() == List1->currentRow())
            List1_Click(i.row());
        return false;
    }
    // The double-click is consumed, so the label sees nothing further of it.
    if (watched == Image1 && type == QEvent::MouseButtonDblClick) {
        Image1_DblClick();
        return true;
    }
    // Text1 only shows guidance. Clicking it passes focus to the register button, and the event
    // still reaches Text1.
    if (watched == Text1 && type == QEvent::FocusIn) {
        Command6->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Focus arriving in a filter shows that filter's help text. Other focus events pass through
    // unchanged.
    if (type == QEvent::FocusIn) {
        if (watched == Combo1 || watched == Combo1->lineEdit())
            help(help_bunrui1);
        else if (watched == Combo2 || watched == Combo2->lineEdit())
            help(help_bunrui2);
        return false;
    }
    // Only the category-2 filter swallows Enter; in the category-1 filter Enter reaches the combo
    // as usual.
    if (type == QEvent::KeyPress && (watched == Combo2 || watched == Combo2->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;   // Enter in the category-2 filter is dropped
    }
    return false;
}
