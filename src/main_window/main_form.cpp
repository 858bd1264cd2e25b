#include "main_form.h"

#include "app/picture.h"
#include "app/platform.h"
#include "app/twips.h"
#include "main_window/memo_grid.h"
#include "store/data_files.h"
#include "store/geometry.h"
#include "store/memo_ops.h"
#include "store/state.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

const QString already_running = QStringLiteral("【ペリオ】はすでに起動されています。");
const QStringList grid_headers = {QStringLiteral("年/月/日"), QStringLiteral("分類１"),
                                  QStringLiteral("分類２"), QStringLiteral("タイトル"), QString()};
const double grid_column_widths[] = {1100, 1200, 1200, 1000, 1};

const QString gothic = QStringLiteral("ＭＳ ゴシック");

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
}

Main_form::~Main_form() = default;

void Main_form::build_controls()
{
    surface = new QWidget(this);
    surface->setObjectName(QStringLiteral("Main_form_surface"));
    fill_background(surface, QColor(0, 255, 255));
    setCentralWidget(surface);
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

    Text2 = new QPlainTextEdit(surface);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("メモ"));
    Text2->setFont(font);
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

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

void Main_form::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    place_controls();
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
    const geometry::main_layout l = geometry::layout_main(outer_width(), outer_height(), grid_height_);
    auto put = [](QWidget* w, const geometry::box& b) { twips::place(w, b.left, b.top, b.width, b.height); };
    auto put_label = [](QLabel* w, const geometry::box& b) {
        w->adjustSize();
        twips::move(w, b.left, b.top);
    };
    put_label(Label1, l.Label1);
    put(Combo1, l.Combo1);
    put_label(Label2, l.Label2);
    put(Combo2, l.Combo2);
    put(Command2, l.Command2);
    put(Grid1, l.Grid1);
    put(Text2, l.Text2);
    put(List1, l.List1);
    put(Image1, l.Image1);
    put_label(Label3, l.Label3);
    put(Text1, l.Text1);
    put(Command7, l.Command7);
    put(Command8, l.Command8);
    put(Command6, l.Command6);
    Grid1->setColumnWidth(3, twips::to_px(l.title_column_width));
}

void Main_form::add_row(int memo_position)
{
    shared_state& s = shared();
    s.shown_rows += 1;
    grid->add_row(store::row_text(s.memo_table[size_t(memo_position)]));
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
    std::vector<QString> rows;
    rows.reserve(size_t(s.memo_total));
    for (int i = 1; i <= s.memo_total; ++i)
        if (store::passes_filter(s.memo_table[size_t(i)], c1, c2))
            rows.push_back(store::row_text(s.memo_table[size_t(i)]));
    s.shown_rows = int(rows.size());
    grid->set_rows(std::move(rows));
}

void Main_form::list_all_memos()
{
    shared_state& s = shared();
    std::vector<QString> rows;
    rows.reserve(size_t(s.memo_total));
    for (int i = 1; i <= s.memo_total; ++i)
        rows.push_back(store::row_text(s.memo_table[size_t(i)]));
    s.shown_rows = int(rows.size());
    grid->set_rows(std::move(rows));
}

void Main_form::empty_view_pane()
{
    Text1->clear();
    Text2->clear();
    Label3->clear();
    List1->clear();
    Image1->clear();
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
    Grid1->setCurrentIndex(grid->index(r - 1, 4));
    return grid->cell(r, 4);
}

void Main_form::show_picture(const QString& path)
{
    const geometry::main_layout l = geometry::layout_main(outer_width(), outer_height(), grid_height_);
    const QSize natural = picture::natural_size(path);
    const geometry::fitted f = geometry::fit_rule(twips::from_px(natural.width()),
                                                  twips::from_px(natural.height()),
                                                  geometry::main_picture_area_width(outer_width()),
                                                  geometry::main_picture_area_height(outer_height(), grid_height_));
    const QRect box = twips::rect(l.Image1.left, l.Image1.top, f.width, f.height);
    const picture::loaded p = picture::load(path, box.size());
    if (!p.ok()) {
        Image1->clear();
        return;
    }
    Image1->setGeometry(box.x(), box.y(), box.width() + 2, box.height() + 2);
    Image1->setPixmap(QPixmap::fromImage(
        p.image.size() == box.size() ? p.image
                                     : p.image.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void Main_form::clear_picture() { Image1->clear(); }

bool Main_form::picture_shown() const { return !Image1->pixmap().isNull(); }

void Main_form::refit_picture()
{
    if (picture_shown())
        show_picture(shared().shown_picture_path);
}
