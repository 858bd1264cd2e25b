#include "main_form.h"

#include "app/picture.h"
#include "categories/f_basyo.h"
#include "categories/f_hinsyu.h"
#include "editor/f_kinyu.h"
#include "images/f_gensun.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "app/platform.h"
#include "app/twips.h"
#include "main_window/memo_grid.h"
#include "store/data_files.h"
#include "store/geometry.h"
#include "store/memo_ops.h"
#include "store/state.h"
#include "store/trash.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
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

namespace {

const QString already_running = QStringLiteral("【ペリオ】はすでに起動されています。");
const QStringList grid_headers = {QStringLiteral("年/月/日"), QStringLiteral("分類１"),
                                  QStringLiteral("分類２"), QStringLiteral("タイトル"), QString()};
const double grid_column_widths[] = {1100, 1200, 1200, 1000, 1};

const QString gothic = QStringLiteral("ＭＳ ゴシック");

const QString missing_picture_suffix = QStringLiteral("がありません。");
const QString no_memo_to_delete = QStringLiteral("削除する項目が選択されていません。");
const QString no_memo_to_correct = QStringLiteral("訂正する項目が選択されていません。");
const QString registering = QStringLiteral("登録画面を起動中です。少々お待ち下さい。");
const QString correcting = QStringLiteral("訂正画面を起動中です。少々お待ち下さい。");
const QString manual_file = QStringLiteral("manual.wri");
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

// The shared values behind the view pane. An editor closed with 中止 leaves
// its own pictures there; the view pane still lists the memo it showed, so
// its titles and a refit after a resize would open the editor's pictures.
struct view_pane_values {
    int image_count;
    std::vector<QString> image_files;
    std::vector<QString> image_titles;
    int shown_picture_no;
    QString shown_picture_path;

    static view_pane_values take(const shared_state& s)
    {
        return {s.image_count, s.image_files, s.image_titles, s.shown_picture_no, s.shown_picture_path};
    }
    void put_back(shared_state& s) const
    {
        s.image_count = image_count;
        s.image_files = image_files;
        s.image_titles = image_titles;
        s.shown_picture_no = shown_picture_no;
        s.shown_picture_path = shown_picture_path;
    }
};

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
QString unreadable_picture(const QString& path, const QString& why)
{
    QString text = QStringLiteral("%1を画像として読み込めません。").arg(path);
    if (!why.isEmpty())
        text += QStringLiteral("\n(") + why + QLatin1Char(')');
    return text;
}

QFont gothic_font(double points, bool bold = false)
{
    QFont f(gothic);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void fill_background(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QString program_folder()
{
    QString dir = QCoreApplication::applicationDirPath();
    return dir;
}

} // namespace

Main_form::Main_form(const QString& app_dir)
{
    setObjectName(QStringLiteral("Main_form"));
    shared().app_dir = QDir::fromNativeSeparators(app_dir.isEmpty() ? program_folder() : app_dir);
    if (!shared().app_dir.endsWith(QLatin1Char('/')))
        shared().app_dir += QLatin1Char('/');
    build_controls();
    build_menus();
    connect_handlers();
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

void Main_form::build_controls()
{
    surface = new QWidget(this);
    surface->setObjectName(QStringLiteral("Main_form_surface"));
    fill_background(surface, QColor(0, 255, 255));
    setCentralWidget(surface);
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    surface->setMinimumSize(twips::client_width_px(geometry::main_min_width),
                            twips::client_height_px(geometry::main_min_height, true));

    const QFont font = gothic_font(9.75);
    auto label = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, surface);
        l->setObjectName(QLatin1String(name));
        l->setFont(font);
        l->adjustSize();
        return l;
    };
    auto button = [&](const char* name, const QString& caption, bool gothic_caption) {
        auto* b = new QPushButton(caption, surface);
        b->setObjectName(QLatin1String(name));
        if (gothic_caption)
            b->setFont(font);
        return b;
    };
    auto combo = [&](const char* name, QLabel* buddy) {
        auto* c = new QComboBox(surface);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // The filter compares exactly what was typed; a completer would
        // silently extend it to a listed name.
        c->setCompleter(nullptr);
        c->setFont(font);
        c->setAccessibleName(buddy->text());
        buddy->setBuddy(c);
        return c;
    };

    Label1 = label("Label1", QStringLiteral("分類１"));
    Combo1 = combo("Combo1", Label1);
    Label2 = label("Label2", QStringLiteral("分類２"));
    Combo2 = combo("Combo2", Label2);
    Command2 = button("Command2", QStringLiteral("リセット"), false);

    Grid1 = new QTableView(surface);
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

    Text2 = new QPlainTextEdit(surface);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("メモ"));
    Text2->setFont(font);
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setTabChangesFocus(true);

    List1 = new QListWidget(surface);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("画像の一覧"));
    List1->setFont(font);

    Image1 = new QLabel(surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label3 = new QLabel(surface);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(gothic_font(9, true));
    {
        QPalette p = Label3->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        Label3->setPalette(p);
    }

    Text1 = new QLineEdit(surface);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("ガイダンス"));
    Text1->setFont(font);
    Text1->setReadOnly(true);
    // Reached by a click only: a Tab stop that hands the focus on to 登録
    // would make 削除 and 訂正 unreachable by Tab.
    Text1->setFocusPolicy(Qt::ClickFocus);
    {
        QPalette p = Text1->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 192));
        p.setColor(QPalette::Text, QColor(0, 0, 255));
        Text1->setPalette(p);
    }

    Command7 = button("Command7", QStringLiteral("削除"), true);
    Command8 = button("Command8", QStringLiteral("訂正"), true);
    Command6 = button("Command6", QStringLiteral("登録"), true);

    grid->set_headers(grid_headers);
    for (int c = 0; c < memo_grid_model::columns; ++c)
        Grid1->setColumnWidth(c, twips::to_px(grid_column_widths[c]));
}

void Main_form::build_menus()
{
    QMenuBar* bar = menuBar();
    Menu_file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    Menu_file->setObjectName(QStringLiteral("Menu_file"));
    Menu_file_quit = Menu_file->addAction(QStringLiteral("終了(&Q)"));
    Menu_file_quit->setObjectName(QStringLiteral("Menu_file_quit"));
    Menu_zenbun = bar->addAction(QStringLiteral("全文検索(&Z)"));
    Menu_zenbun->setObjectName(QStringLiteral("Menu_zenbun"));
    Menu_bunrui_edit = bar->addMenu(QStringLiteral("分類の編集(&E)"));
    Menu_bunrui_edit->setObjectName(QStringLiteral("Menu_bunrui_edit"));
    Menu_basyo = Menu_bunrui_edit->addAction(QStringLiteral("分類１(&O)"));
    Menu_basyo->setObjectName(QStringLiteral("Menu_basyo"));
    Menu_hinsyu = Menu_bunrui_edit->addAction(QStringLiteral("分類２(&T)"));
    Menu_hinsyu->setObjectName(QStringLiteral("Menu_hinsyu"));
    menu_tukaikata = bar->addAction(QStringLiteral("使い方(&U)"));
    menu_tukaikata->setObjectName(QStringLiteral("menu_tukaikata"));
    Menu_quit = bar->addAction(QStringLiteral("終了(&Q)"));
    Menu_quit->setObjectName(QStringLiteral("Menu_quit"));

    connect(Menu_file_quit, &QAction::triggered, this, &Main_form::shut_down);
    connect(Menu_quit, &QAction::triggered, this, &Main_form::shut_down);
}

void Main_form::connect_handlers()
{
    connect(Combo1, &QComboBox::activated, this, &Main_form::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Main_form::Combo2_Click);
    connect(Command2, &QPushButton::clicked, this, &Main_form::Command2_Click);
    connect(Grid1, &QTableView::clicked, this, &Main_form::Grid1_Click);
    connect(Grid1, &QTableView::doubleClicked, this, &Main_form::Grid1_DblClick);
    connect(List1, &QListWidget::currentRowChanged, this, &Main_form::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Main_form::List1_DblClick);
    connect(Command6, &QPushButton::clicked, this, &Main_form::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Main_form::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Main_form::Command8_Click);
    connect(Menu_zenbun, &QAction::triggered, this, &Main_form::Menu_zenbun_Click);
    connect(Menu_basyo, &QAction::triggered, this, &Main_form::Menu_basyo_Click);
    connect(Menu_hinsyu, &QAction::triggered, this, &Main_form::Menu_hinsyu_Click);
    connect(menu_tukaikata, &QAction::triggered, this, &Main_form::menu_tukaikata_Click);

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
    shared_state& s = shared();

    // 1. Single instance, before any file is touched.
    if (!platform::acquire_single_instance(s.app_dir)) {
        platform::message(this, already_running);
        ended_ = true;
        return false;
    }

    // 2. Centre the window at its design size.
    set_outer_size(geometry::main_min_width, geometry::main_min_height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->geometry();
        move(a.x() + (a.width() - frameGeometry().width()) / 2,
             a.y() + (a.height() - frameGeometry().height()) / 2);
    }

    // 3 and 4. The program's folder and its memo folder.
    const QString memo_dir = store::path_of(s.app_dir, store::memo_folder);
    if (!QFileInfo::exists(memo_dir) && !QDir().mkpath(memo_dir))
        show_error(QStringLiteral("フォルダ「%1」を作成できませんでした。").arg(store::native(memo_dir)));

    // 5. Settings.
    const QString settings_path = store::path_of(s.app_dir, store::settings_file);
    store::settings_read settings = store::load_settings(settings_path, s);
    if (!settings.exists) {
        s.last_memo_no = vvalue::from_number(0);
        s.saved_window_state = vvalue::from_number(0);
        s.saved_top = vvalue::from_number(twips::from_px(frameGeometry().top()));
        s.saved_left = vvalue::from_number(twips::from_px(frameGeometry().left()));
        s.saved_height = vvalue::from_number(outer_height());
        s.saved_width = vvalue::from_number(outer_width());
        s.saved_grid_height = vvalue::from_number(grid_height());
        const store::result r = store::save_settings(s);
        if (!r.ok)
            show_error(r.error);
    } else if (!settings.error.isEmpty()) {
        show_error(settings.error);
    }

    // 6. Window geometry.
    apply_saved_geometry(settings.exists ? settings.complete : true);

    // 7. Welcome memo.
    const QString index_path = store::path_of(s.app_dir, store::index_file);
    if (!QFileInfo::exists(index_path)) {
        const store::result r = store::write_welcome_memo(s);
        if (!r.ok)
            show_error(r.error);
    }

    // 8. The index. A file that cannot be taken whole is left as it is on disk.
    const store::index_read index = store::load_index(index_path, s);
    if (!index.error.isEmpty()) {
        show_error(index.error);
        ended_ = true;
        return false;
    }
    // Numbers in the trash have been given too.
    store::raise_counter_from_trash(s);

    // 9 and 10. Both category files.
    struct category {
        const QString& file;
        QStringList defaults;
        std::vector<QString>& list;
        int& count;
        QComboBox* combo;
    };
    category categories[] = {
        {store::bunrui1_file, store::default_bunrui1(), s.bunrui1_list, s.bunrui1_count, Combo1},
        {store::bunrui2_file, store::default_bunrui2(), s.bunrui2_list, s.bunrui2_count, Combo2},
    };
    for (category& c : categories) {
        const QString path = store::path_of(s.app_dir, c.file);
        if (!QFileInfo::exists(path)) {
            const store::result r = store::write_line_file(path, c.defaults);
            if (!r.ok) {
                show_error(r.error);
                c.count = 0;
                for (const QString& name : c.defaults)
                    c.list[size_t(++c.count)] = name;
            }
        }
        if (QFileInfo::exists(path)) {
            const store::category_read read = store::load_category_file(path, c.list, c.count);
            if (!read.error.isEmpty()) {
                show_error(read.error);
                ended_ = true;
                return false;
            }
        }
        QStringList names;
        for (int i = 1; i <= c.count; ++i)
            names.append(c.list[size_t(i)]);
        c.combo->addItems(names);
        c.combo->setCurrentIndex(-1);
        c.combo->setEditText(QString());
    }

    // 11 and 12. The grid with every memo.
    list_all_memos();

    // 13 and 14.
    set_caption();
    Text1->clear();
    Text2->clear();
    Label3->clear();
    s.image_count = 0;
    return true;
}

void Main_form::apply_saved_geometry(bool settings_usable)
{
    shared_state& s = shared();
    if (!settings_usable)
        return;   // damaged settings: the centred design size stands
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
    shared_state& s = shared();
    int state = 0;
    if (windowState() & Qt::WindowMinimized)
        state = 1;
    else if (windowState() & Qt::WindowMaximized)
        state = 2;
    s.saved_window_state = vvalue::from_number(state);
    s.saved_top = vvalue::from_number(twips::from_px(frameGeometry().top()));
    s.saved_left = vvalue::from_number(twips::from_px(frameGeometry().left()));
    s.saved_height = vvalue::from_number(outer_height());
    s.saved_width = vvalue::from_number(outer_width());
    s.saved_grid_height = vvalue::from_number(grid_height());

    const store::result results[] = {store::save_settings(s), store::save_index(s),
                                     store::save_bunrui1(s), store::save_bunrui2(s)};
    for (const store::result& r : results)
        if (!r.ok)
            show_error(r.error);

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
    const QEvent::Type type = e->type();
    if (watched == surface) {
        if (type == QEvent::Resize) {
            Form_Resize();
            return false;
        }
        // Leaving the window (not for one of its controls) ends the sizing arrows.
        if (type == QEvent::Leave && !splitter_dragging_) {
            platform::set_pointer(platform::pointer::arrow);
            return false;
        }
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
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
    if (!picture_shown()) {
        twips::place(Image1, a.left, a.top, a.width, a.height);
        return;
    }
    const QRect r = twips::rect(a.left, a.top, picture_.width, picture_.height);
    const int frame = 2 * Image1->frameWidth();
    Image1->setGeometry(r.x(), r.y(), r.width() + frame, r.height() + frame);
}

void Main_form::Form_Resize()
{
    if (isMinimized())
        return;
    // The surface's minimum size keeps the window at 9450 x 6975 twips or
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
    if (picture_shown())
        picture_.height = d.image_height;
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
    grid->add_row(store::row_cells(s.memo_table[size_t(memo_position)]));
}

void Main_form::clear_grid()
{
    grid->clear();
    shared().shown_rows = 0;
}

void Main_form::grid_refill()
{
    shared_state& s = shared();
    const QString c1 = Combo1->currentText();
    const QString c2 = Combo2->currentText();
    std::vector<memo_grid_model::row> rows;
    rows.reserve(size_t(s.memo_total));
    for (int i = 1; i <= s.memo_total; ++i)
        if (store::passes_filter(s.memo_table[size_t(i)], c1, c2))
            rows.push_back(store::row_cells(s.memo_table[size_t(i)]));
    s.shown_rows = int(rows.size());
    grid->set_rows(std::move(rows));
}

void Main_form::list_all_memos()
{
    shared_state& s = shared();
    std::vector<memo_grid_model::row> rows;
    rows.reserve(size_t(s.memo_total));
    for (int i = 1; i <= s.memo_total; ++i)
        rows.push_back(store::row_cells(s.memo_table[size_t(i)]));
    s.shown_rows = int(rows.size());
    grid->set_rows(std::move(rows));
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

QString Main_form::current_memo_no()
{
    const int r = current_row();
    if (r < 1)
        return {};
    // Read straight from the hidden column: making it current would scroll
    // the grid sideways to a column nobody can see.
    return grid->cell(r, 4);
}

bool Main_form::show_picture(const QString& path, QString* error)
{
    const geometry::box& area = layout_.Image1;
    QString why;
    const QSize natural = picture::natural_size(path, &why);
    if (natural.isEmpty()) {
        clear_picture();
        if (error)
            *error = why;
        return false;
    }
    const geometry::fitted f = geometry::fit_rule(twips::from_px(natural.width()), twips::from_px(natural.height()),
                                                  area.width, area.height);
    const QSize shown(std::max(1, twips::to_px(f.width)), std::max(1, twips::to_px(f.height)));
    const picture::loaded p = picture::load(path, shown);
    if (!p.ok()) {
        clear_picture();
        if (error)
            *error = p.error;
        return false;
    }
    const QImage image =
        p.image.size() == shown ? p.image : p.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture_ = f;
    Image1->setScaledContents(f.stretched);
    Image1->setPixmap(QPixmap::fromImage(image));
    place_image();
    return true;
}

void Main_form::clear_picture()
{
    Image1->clear();
    Image1->setScaledContents(false);
    picture_ = {0, 0, false};
    place_image();
}

bool Main_form::picture_shown() const { return !Image1->pixmap().isNull(); }

void Main_form::refit_picture()
{
    // A file deleted or damaged since it was shown leaves the area empty.
    if (picture_shown())
        show_picture(shared().shown_picture_path);
}

// Filters.

void Main_form::filter_change()
{
    if (!Combo1->currentText().isEmpty() || !Combo2->currentText().isEmpty())
        grid_refill();
    empty_view_pane();
}

void Main_form::Combo1_Click() { filter_change(); }
void Main_form::Combo2_Click() { filter_change(); }

void Main_form::Command2_Click()
{
    list_all_memos();
    for (QComboBox* c : {Combo1, Combo2}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    empty_view_pane();
}

// View pane.

namespace {
bool file_exists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
} // namespace

void Main_form::Grid1_Click()
{
    shared_state& s = shared();
    // Only whether a memo row is current: a hand-made index may hold an
    // untitled memo, and the table position r may be another memo than row r.
    if (!memo_row_selected()) {
        Text2->clear();
        return;
    }
    const vvalue memo_no = vvalue::from_text(current_memo_no());

    const store::text_read text = store::read_memo_text(store::memo_text_path(s.app_dir, memo_no));
    if (!text.error.isEmpty())
        show_error(text.error);
    Text2->setPlainText(text.error.isEmpty() ? text.text : QString());

    List1->clear();
    const QString list_path = store::image_list_path(s.app_dir, memo_no);
    const store::image_list_read list = store::read_image_list(list_path, s);
    if (!list.error.isEmpty())
        show_error(list.error);
    if (!list.exists || !list.error.isEmpty()) {
        clear_picture();
        Label3->clear();
        return;
    }
    QStringList titles;
    for (int p = 1; p <= s.image_count; ++p)
        titles.append(s.image_titles[size_t(p)]);
    {
        const QSignalBlocker quiet(List1);
        List1->addItems(titles);
        List1->setCurrentRow(-1);
    }
    if (list.dropped > 0)
        show_error(too_many_pictures(list_path, list.dropped));
    else if (list.damaged)
        show_error(damaged_image_list(list_path));
    if (s.image_count < 1) {
        clear_picture();
        Label3->clear();
        return;
    }

    const QString first = s.image_files[1];
    if (file_exists(first)) {
        {
            // The selection shows the same picture that is loaded just below.
            const QSignalBlocker quiet(List1);
            List1->setCurrentRow(0);
        }
        show_listed_picture(1);
    } else {
        platform::message(this, first + missing_picture_suffix);
        clear_picture();
    }
    Label3->setText(first);
    Label3->adjustSize();
}

// Shows picture p of the shared image list, whose file exists.
bool Main_form::show_listed_picture(int p)
{
    shared_state& s = shared();
    s.shown_picture_no = p;
    s.shown_picture_path = s.image_files[size_t(p)];
    QString why;
    if (show_picture(s.shown_picture_path, &why))
        return true;
    show_error(unreadable_picture(s.shown_picture_path, why));
    return false;
}

void Main_form::Grid1_DblClick() { Command8_Click(); }

void Main_form::List1_Click(int index)
{
    shared_state& s = shared();
    const int p = index + 1;
    // The entry's picture is taken in the shared image list as it stands: an
    // editor closed with 中止 may have emptied its count but not its paths,
    // which still belong to the titles on show.
    if (p < 1 || p > image_capacity || s.image_files[size_t(p)].isEmpty())
        return;
    const QString path = s.image_files[size_t(p)];
    if (file_exists(path)) {
        show_listed_picture(p);
        Label3->setText(path);
        Label3->adjustSize();
    } else {
        platform::message(this, path + missing_picture_suffix);
        clear_picture();
    }
}

void Main_form::List1_DblClick() { Image1_DblClick(); }

void Main_form::Image1_DblClick()
{
    if (!picture_shown())
        return;
    F_gensun viewer(this);
    viewer.exec();
}

bool Main_form::memo_row_selected() const
{
    const int r = current_row();
    return r >= 1 && r <= shared().shown_rows;
}

void Main_form::open_editor(const QString& wait_text, const QString& mode)
{
    help(wait_text);
    repaint();
    shared().edit_mode = mode;
    // An editor closed with 中止 leaves the memo on show with its own pictures.
    const view_pane_values pane = view_pane_values::take(shared());
    F_kinyu dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        pane.put_back(shared());
}

void Main_form::Command6_Click()
{
    open_editor(registering, QStringLiteral("sinki"));
    set_caption();
}

void Main_form::Command7_Click()
{
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_delete, store::program_title);
        return;
    }
    F_sakujo(this).exec();
}

void Main_form::Command8_Click()
{
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_correct, store::program_title);
        return;
    }
    open_editor(correcting, QStringLiteral("teisei"));
}

// Menus.

void Main_form::Menu_zenbun_Click() { F_zenbun(this).exec(); }
void Main_form::Menu_basyo_Click() { F_basyo(this).exec(); }
void Main_form::Menu_hinsyu_Click() { F_hinsyu(this).exec(); }

void Main_form::menu_tukaikata_Click()
{
    const QString path = store::path_of(shared().app_dir, manual_file);
    if (QFileInfo(path).isFile())
        platform::open_document(path);
    else
        platform::message(this, no_manual);
}
