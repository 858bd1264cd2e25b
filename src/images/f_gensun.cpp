#include "images/f_gensun.h"

#include "app/picture.h"
#include "app/platform.h"
#include "app/twips.h"
#include "main_window/main_form.h"
#include "store/data_files.h"
#include "store/gensun_geometry.h"
#include "store/state.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace {

const QString caption_suffix = QStringLiteral("　（画像をクリックすると閉じます）");
const QString viewing_help = QStringLiteral("画像を原寸表示しています。(画像をクリックすると閉じます)");
const QString no_next = QStringLiteral("次の画像はありません");
const QString no_previous = QStringLiteral("前の画像はありません");
const QString missing = QStringLiteral("がありません。");
const QString unreadable = QStringLiteral("は画像ファイルとして読み込めません。");

bool file_exists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

F_gensun::F_gensun(Main_form* owner) : QDialog(owner), main_(owner)
{
    setObjectName(QStringLiteral("F_gensun"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    build_controls();
    Form_Load();

    // Opening on the picture the main window shows.
    const shared_state& s = shared();
    if (!show_picture(s.shown_picture_path)) {
        Image1->clear();
        size_for(QSize(0, 0));
    }
    if (main_)
        move(main_->pos());
    keep_on_screen();
    setWindowTitle((main_ ? main_->Label3->text() : s.shown_picture_path) + caption_suffix);
    const int n = s.shown_picture_no;
    Text1->setPlainText(n >= 1 && size_t(n) <= pictures().size() ? pictures()[size_t(n - 1)].title : QString());
}

void F_gensun::build_controls()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    menu_bar = new QMenuBar(this);
    menu_bar->setObjectName(QStringLiteral("gensun_menu_bar"));
    // The four entries must fit the narrowest window (5200 twips) on one line:
    // at the desktop's usual 9 points 閉じる slips behind an overflow arrow.
    QFont menu_font(QStringLiteral("ＭＳ ゴシック"));
    menu_font.setPointSizeF(8.5);
    menu_bar->setFont(menu_font);
    gensun_menyu_mae = menu_bar->addAction(QStringLiteral("前の画像(&P)"));
    gensun_menyu_mae->setObjectName(QStringLiteral("gensun_menyu_mae"));
    gensun_menu_tugi = menu_bar->addAction(QStringLiteral("次の画像(&N)"));
    gensun_menu_tugi->setObjectName(QStringLiteral("gensun_menu_tugi"));
    gensun_menu_file = menu_bar->addAction(QStringLiteral("ファイル名確認(&F)"));
    gensun_menu_file->setObjectName(QStringLiteral("gensun_menu_file"));
    gensun_menu_tojiru = menu_bar->addAction(QStringLiteral("閉じる(&C)"));
    gensun_menu_tojiru->setObjectName(QStringLiteral("gensun_menu_tojiru"));

    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("F_gensun_surface"));

    picture_view = new QScrollArea(surface_);
    picture_view->setObjectName(QStringLiteral("picture_view"));
    picture_view->setFrameShape(QFrame::NoFrame);
    picture_view->setWidgetResizable(false);
    picture_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_view->viewport()->setPalette(p);
    picture_view->viewport()->setAutoFillBackground(true);

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    picture_view->setWidget(Image1);

    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPointSizeF(9.75);

    Text1 = new QPlainTextEdit(surface_);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("画像のタイトル"));
    Text1->setFont(font);
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, surface_);
        b->setObjectName(QLatin1String(name));
        b->setFont(font);
        b->setAutoDefault(false);
        return b;
    };
    Command2 = button("Command2", QStringLiteral("前"));
    Command3 = button("Command3", QStringLiteral("次"));
    Command1 = button("Command1", QStringLiteral("閉じる"));
    Command1->setFocusPolicy(Qt::NoFocus);

    connect(Command1, &QPushButton::clicked, this, &F_gensun::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_gensun::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_gensun::Command3_Click);
    connect(gensun_menyu_mae, &QAction::triggered, this, &F_gensun::Command2_Click);
    connect(gensun_menu_tugi, &QAction::triggered, this, &F_gensun::Command3_Click);
    connect(gensun_menu_file, &QAction::triggered, this, &F_gensun::gensun_menu_file_Click);
    connect(gensun_menu_tojiru, &QAction::triggered, this, &F_gensun::Command1_Click);
}

void F_gensun::Form_Load()
{
    // The cancel button answers Esc from outside the window, never seen.
    twips::place(Command1, -1000, -1000, 495, 555);
    if (main_)
        main_->help(viewing_help);
}

const store::image_list& F_gensun::pictures() const
{
    static const store::image_list none;
    return main_ ? main_->shown_pictures() : none;
}

double F_gensun::outer_width() const { return twips::outer_width(surface_->width()); }
double F_gensun::outer_height() const { return twips::outer_height(surface_->height(), true); }

bool F_gensun::show_picture(const QString& path)
{
    const picture::loaded p = picture::load(path);
    if (!p.ok())
        return false;
    Image1->setPixmap(QPixmap::fromImage(p.image));
    Image1->resize(p.image.size());
    size_for(p.image.size());
    return true;
}

void F_gensun::keep_on_screen()
{
    const QScreen* screen = main_ ? main_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (area.contains(frame))
        return;
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    move(frame.topLeft());
}

void F_gensun::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The platform's frame is known only now; a window held to the screen's
    // size is measured again with it.
    size_for(natural_);
    keep_on_screen();
}

void F_gensun::size_for(QSize natural_px)
{
    natural_ = natural_px;
    double max_w = 1e9, max_h = 1e9;
    if (const QScreen* screen = main_ ? main_->screen() : QGuiApplication::primaryScreen()) {
        // The frame the platform draws counts towards the screen space the window takes.
        const QMargins frame = frameGeometry().size() == size()
                                   ? QMargins()
                                   : QMargins(geometry().left() - frameGeometry().left(),
                                              geometry().top() - frameGeometry().top(),
                                              frameGeometry().right() - geometry().right(),
                                              frameGeometry().bottom() - geometry().bottom());
        const QRect area = screen->availableGeometry();
        const int menu = menu_bar->sizeHint().height();
        // The outer size in the design counts fixed frame and menu parts; compare
        // what the window really takes on the screen with the screen's space.
        max_w = twips::outer_width(area.width() - frame.left() - frame.right());
        max_h = twips::outer_height(area.height() - frame.top() - frame.bottom() - menu, true);
    }
    const geometry::gensun_layout l = geometry::layout_gensun(
        twips::from_px(natural_px.width()), twips::from_px(natural_px.height()), max_w, max_h);

    const int menu = menu_bar->sizeHint().height();
    const int client_w = twips::client_width_px(l.width);
    const int client_h = twips::client_height_px(l.height, true);
    setFixedSize(client_w, client_h + menu);
    menu_bar->setGeometry(0, 0, client_w, menu);
    surface_->setGeometry(0, menu, client_w, client_h);

    const Qt::ScrollBarPolicy bars = l.scrolled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    picture_view->setHorizontalScrollBarPolicy(bars);
    picture_view->setVerticalScrollBarPolicy(bars);
    twips::place(picture_view, l.picture_view.left, l.picture_view.top, l.picture_view.width,
                 l.picture_view.height);
    twips::place(Text1, l.Text1.left, l.Text1.top, l.Text1.width, l.Text1.height);
    twips::place(Command2, l.Command2.left, l.Command2.top, l.Command2.width, l.Command2.height);
    twips::place(Command3, l.Command3.left, l.Command3.top, l.Command3.width, l.Command3.height);
}

void F_gensun::step(int direction)
{
    shared_state& s = shared();
    if (direction > 0 && size_t(s.shown_picture_no) >= pictures().size()) {
        platform::message(this, no_next, store::program_title);
        return;
    }
    if (direction < 0 && s.shown_picture_no <= 1) {
        platform::message(this, no_previous, store::program_title);
        return;
    }
    const int n = s.shown_picture_no + direction;
    if (n < 1 || size_t(n) > pictures().size())
        return;
    s.shown_picture_no = n;
    s.shown_picture_path = pictures()[size_t(n - 1)].path;
    const QString& path = s.shown_picture_path;

    if (!file_exists(path) || !show_picture(path)) {
        platform::message(this, path + (file_exists(path) ? unreadable : missing));
        Image1->clear();
        Text1->clear();
        return;
    }
    picture_view->horizontalScrollBar()->setValue(0);
    picture_view->verticalScrollBar()->setValue(0);
    // The window keeps its place unless the new size would push its buttons off the screen.
    keep_on_screen();
    setWindowTitle(path + caption_suffix);
    const QListWidgetItem* entry = main_ ? main_->List1->item(n - 1) : nullptr;
    Text1->setPlainText(entry ? entry->text() : pictures()[size_t(n - 1)].title);
}

void F_gensun::Command3_Click() { step(+1); }

void F_gensun::Command2_Click() { step(-1); }

void F_gensun::gensun_menu_file_Click()
{
    platform::message(this, shared().shown_picture_path, store::program_title);
}

void F_gensun::Command1_Click()
{
    const QString& path = shared().shown_picture_path;
    if (main_) {
        if (file_exists(path)) {
            main_->show_picture(path);
            main_->Label3->setText(path);
            main_->Label3->adjustSize();
        } else {
            main_->clear_picture();
        }
    }
    QDialog::accept();
}

void F_gensun::reject() { Command1_Click(); }

void F_gensun::Image1_Click() { QDialog::reject(); }

void F_gensun::keyPressEvent(QKeyEvent* e)
{
    // The buttons are no default buttons (Enter in a text box must press
    // nothing), so Enter on a button with the focus presses that button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled())
            b->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool F_gensun::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1) {
        if (event->type() == QEvent::MouseMove && main_) {
            main_->help(viewing_help);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            Image1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
