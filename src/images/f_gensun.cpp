/*
 * Shows one of a memo's pictures at its natural size in a dialog and lets the user step through
 * the memo's pictures. The constructor builds the menu bar and controls, asks a background loader
 * for the picture, and sizes the window from the size the loader already knows. Each preview or
 * full picture that arrives goes through picture_came, which lays the window out again through
 * size_for and keep_on_screen only when its natural size differs. 前 and 次, as buttons or menu
 * entries, run step, which moves shown_no_, emits stepped, asks for the new picture and decodes
 * its neighbours ahead. 閉じる and Esc emit closed_on before closing, while a left click on the
 * picture closes without it.
 */
#include "images/f_gensun.h"

#include "app/messages.h"
#include "app/picture_file.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "images/natural_picture.h"
#include "pictures/picture_loader.h"
#include "store/files/data_files.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace {

// Appended to the window title, both on opening (after the path label) and after each step (after
// the stored path).
const QString caption_suffix = QStringLiteral("　（画像をクリックすると閉じます）");
// Sent to the help line when the window opens and on every mouse move over the picture.
const QString viewing_help = QStringLiteral("画像を原寸表示しています。(画像をクリックすると閉じます)");
const QString no_next = QStringLiteral("次の画像はありません");
const QString no_previous = QStringLiteral("前の画像はありません");

} // namespace

// shown_no_ and shown_path_ read opening_, not the moved-from argument; this works only because
// opening_ is declared before them in the class and so is built first.
F_gensun::F_gensun(QWidget* owner, viewer_opening opening, pictures::picture_cache& cache, const help_line& help)
    : QDialog(owner),
      opening_(std::move(opening)),
      shown_no_(opening_.picture_no),
      shown_path_(opening_.picture_path),
      help_(help)
{
    set_up_dialog(this, "F_gensun", Qt::white);
    build_menu();
    build_controls();
    loader_ = new pictures::picture_loader(cache, this);
    loader_->setObjectName(QStringLiteral("Image1_loader"));
    // Both a preview and the full picture go to picture_came; the request number is dropped, so
    // each arrival is shown as it comes.
    connect(loader_, &pictures::picture_loader::preview_ready, this,
            [this](quint64, const pictures::picture& p) { picture_came(p); });
    connect(loader_, &pictures::picture_loader::picture_ready, this,
            [this](quint64, const pictures::picture& p) { picture_came(p); });
    connect(loader_, &pictures::picture_loader::picture_failed, this,
            [this](quint64, const pictures::picture_error& e) { picture_failed(e); });
    // Form_Load puts the hidden cancel button in place and sends the help text before the first
    // picture is asked for.
    Form_Load();

    // Opening on the picture the main window shows, sized for it at once when
    // its size is known from its decode there.
    const QString& path = shown_path_;
    // An unknown size lays the window out for an empty 0×0 picture; the first arrival then differs
    // from natural_ and sizes the window properly.
    size_for(loader_->known_natural_size(picture_file::located(path)).value_or(QSize(0, 0)));
    // report is false here, so a picture that fails on opening leaves the window empty without a
    // message.
    show_picture(path, false);
    // The window starts at the owner's top-left; keep_on_screen then pulls it back only if it
    // hangs off the screen.
    if (parentWidget())
        move(parentWidget()->pos());
    keep_on_screen();
    setWindowTitle(opening_.path_label + caption_suffix);
    const int n = shown_no_;
    const store::image_list& pictures = opening_.pictures;
    // picture_no is 1-based: with 3 pictures, picture_no 3 reads pictures[2]; 0 or 4 leaves the
    // title box empty.
    Text1->setPlainText(n >= 1 && size_t(n) <= pictures.size() ? pictures[size_t(n - 1)].title : QString());
}

// Each menu entry calls the same handler as its button, so 前(&P) and the 前 button both run
// step(-1).
void F_gensun::build_menu()
{
    menu_bar = new QMenuBar(this);
    menu_bar->setObjectName(QStringLiteral("gensun_menu_bar"));
    // The four entries must fit the narrowest window (5200 twips) on one line:
    // at the desktop's usual 9 points 閉じる slips behind an overflow arrow.
    menu_bar->setFont(gothic_font(8.5));
    auto entry = [this](const char* name, const QString& text, void (F_gensun::*handler)()) {
        QAction* a = menu_bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    gensun_menyu_mae = entry("gensun_menyu_mae", QStringLiteral("前の画像(&P)"), &F_gensun::Command2_Click);
    gensun_menu_tugi = entry("gensun_menu_tugi", QStringLiteral("次の画像(&N)"), &F_gensun::Command3_Click);
    gensun_menu_file = entry("gensun_menu_file", QStringLiteral("ファイル名確認(&F)"), &F_gensun::gensun_menu_file_Click);
    gensun_menu_tojiru = entry("gensun_menu_tojiru", QStringLiteral("閉じる(&C)"), &F_gensun::Command1_Click);
}

void F_gensun::build_controls()
{
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("F_gensun_surface"));

    picture_view = new QScrollArea(surface_);
    picture_view->setObjectName(QStringLiteral("picture_view"));
    picture_view->setFrameShape(QFrame::NoFrame);
    // Image1 keeps its own size instead of being stretched to the view, so a picture larger than
    // the view scrolls.
    picture_view->setWidgetResizable(false);
    picture_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The view's background is filled with the dialog's palette, so space around a small picture
    // matches the window.
    picture_view->viewport()->setPalette(palette());
    picture_view->viewport()->setAutoFillBackground(true);

    Image1 = new natural_picture;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像"));
    // Without mouse tracking, the image would get MouseMove only while a button is held, and the
    // help line would not refresh.
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    picture_view->setWidget(Image1);

    Text1 = new plain_text_box(surface_);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("画像のタイトル"));
    Text1->setFont(gothic_font(9.75));
    Text1->setReadOnly(true);
    // The title stays on one line; a long title scrolls sideways under its always-shown bar.
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto button = [&](const char* name, const QString& caption, void (F_gensun::*handler)()) {
        auto* b = new QPushButton(caption, surface_);
        b->setObjectName(QLatin1String(name));
        b->setFont(gothic_font(9.75));
        // Not auto-default, so Enter does not press a button merely because it is the default;
        // keyPressEvent decides what Enter does.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    Command2 = button("Command2", QStringLiteral("前"), &F_gensun::Command2_Click);
    Command3 = button("Command3", QStringLiteral("次"), &F_gensun::Command3_Click);
    Command1 = button("Command1", QStringLiteral("閉じる"), &F_gensun::Command1_Click);
    // Command1 sits off the window (see Form_Load), so it must never take the focus.
    Command1->setFocusPolicy(Qt::NoFocus);
}

void F_gensun::Form_Load()
{
    // The cancel button answers Esc from outside the window, never seen.
    twips::place(Command1, -1000, -1000, 495, 555);
    // An empty help_line is allowed; then no help text is sent, here or on mouse moves.
    if (help_)
        help_(viewing_help);
}

// frameGeometry includes the platform's frame; twips::from_px turns the pixels into the design's
// twips.
double F_gensun::outer_width() const { return twips::from_px(frameGeometry().width()); }
double F_gensun::outer_height() const { return twips::from_px(frameGeometry().height()); }

// Before the window manager frames the window, outer and inner are equal, so the frame is 0 wide
// and only the menu bar's height tall.
geometry::window_frame F_gensun::frame() const
{
    const QRect inner = geometry(), outer = frameGeometry();
    return {twips::from_px(outer.width() - inner.width()),
            twips::from_px(outer.height() - inner.height() + menu_bar->sizeHint().height())};
}

// requested_ and report_ are kept for picture_failed, which names requested_ and speaks only when
// report_ is set.
void F_gensun::show_picture(const QString& path, bool report)
{
    requested_ = path;
    report_ = report;
    // The picture before never stands under this one's caption; its memory goes first.
    Image1->clear();
    loader_->request(picture_file::located(path), pictures::target::natural());
    // Prefetch comes after the request, so the shown picture is asked for first.
    prefetch_neighbours();
}

// 次 and 前 are decoded ahead while nothing else is; a picture too large for
// the cache keeps its preview there.
void F_gensun::prefetch_neighbours()
{
    QStringList around;
    const store::image_list& pictures = opening_.pictures;
    // Next is listed before previous. With 3 pictures and shown_no_ 1, n = 2 is kept and n = 0 is
    // skipped, so only the second picture is prefetched.
    for (const int n : {shown_no_ + 1, shown_no_ - 1}) {
        if (n < 1 || size_t(n) > pictures.size())
            continue;
        const QString path = picture_file::located(pictures[size_t(n - 1)].path);
        // A path that located() leaves empty is not prefetched.
        if (!path.isEmpty())
            around << path;
    }
    loader_->prefetch(around, pictures::target::natural());
}

void F_gensun::picture_came(const pictures::picture& p)
{
    // A full picture that follows a preview with the same natural size neither resizes nor moves
    // the window again; it only replaces the image.
    if (p.natural != natural_) {
        size_for(p.natural);
        keep_on_screen();
    }
    Image1->set_picture(p.image, p.natural);
}

void F_gensun::picture_failed(const pictures::picture_error& e)
{
    // The image is cleared even when nothing is reported, so a picture that failed never leaves
    // the previous one in view.
    Image1->clear();
    if (!report_)
        return;
    platform::message(this, messages::picture_unreadable(requested_, pictures::reason(e.kind)));
    Text1->clear();
}

const QScreen* F_gensun::screen_of_owner() const
{
    // Without an owner, the primary screen is used; that can still be null, which callers check.
    return parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
}

void F_gensun::keep_on_screen()
{
    const QScreen* screen = screen_of_owner();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (area.contains(frame))
        return;
    // Right and bottom are pulled in first, then left and top. A frame wider than the area ends
    // with its left edge on the area's left: area 0–1919, frame 2500 wide → moveRight gives left
    // −580, moveLeft then gives 0.
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    move(frame.topLeft());
}

void F_gensun::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The platform's frame may be known only now; the window is measured again with it.
    size_for(natural_);
    keep_on_screen();
}

void F_gensun::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // A window manager frames the window after it is shown.
    if (isVisible() && frame() != sized_with_) {
        size_for(natural_);
        keep_on_screen();
    }
}

void F_gensun::size_for(QSize natural_px)
{
    // natural_ and sized_with_ are stored first; picture_came and moveEvent compare against them
    // to decide whether to lay out again.
    natural_ = natural_px;
    sized_with_ = frame();
    // With no screen, 1e9 twips leaves the layout practically unbounded.
    double max_w = 1e9, max_h = 1e9;
    if (const QScreen* screen = screen_of_owner()) {
        const QRect area = screen->availableGeometry();
        max_w = twips::from_px(area.width());
        max_h = twips::from_px(area.height());
    }
    // All layout is in twips; pixels are converted on the way in and on the way out.
    const geometry::gensun_layout l = geometry::layout_gensun(
        twips::from_px(natural_px.width()), twips::from_px(natural_px.height()), max_w, max_h, sized_with_);

    const int menu = menu_bar->sizeHint().height();
    const int client_w = twips::to_px(l.client_width);
    const int client_h = twips::to_px(l.client_height);
    // The fixed height adds the menu bar's height; the client area (surface_) starts below the
    // bar.
    setFixedSize(client_w, client_h + menu);
    menu_bar->setGeometry(0, 0, client_w, menu);
    surface_->setGeometry(0, menu, client_w, client_h);

    // Scroll bars are allowed only when the layout says the picture is bigger than the screen
    // allows; otherwise they stay off.
    const Qt::ScrollBarPolicy bars = l.scrolled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    picture_view->setHorizontalScrollBarPolicy(bars);
    picture_view->setVerticalScrollBarPolicy(bars);
    // Command1 is not placed here; it stays off the window where Form_Load put it.
    twips::place(picture_view, l.picture_view.left, l.picture_view.top, l.picture_view.width,
                 l.picture_view.height);
    twips::place(Text1, l.Text1.left, l.Text1.top, l.Text1.width, l.Text1.height);
    twips::place(Command2, l.Command2.left, l.Command2.top, l.Command2.width, l.Command2.height);
    twips::place(Command3, l.Command3.left, l.Command3.top, l.Command3.width, l.Command3.height);
}

void F_gensun::step(int direction)
{
    const store::image_list& pictures = opening_.pictures;
    // At the ends the user is told and nothing changes: with 3 pictures and shown_no_ 3, 次 shows
    // no_next.
    if (direction > 0 && size_t(shown_no_) >= pictures.size()) {
        platform::message(this, no_next, store::program_title);
        return;
    }
    if (direction < 0 && shown_no_ <= 1) {
        platform::message(this, no_previous, store::program_title);
        return;
    }
    const int n = shown_no_ + direction;
    // Also stops a step from a shown_no_ that is already out of range.
    if (n < 1 || size_t(n) > pictures.size())
        return;
    shown_no_ = n;
    shown_path_ = pictures[size_t(n - 1)].path;
    // stepped is emitted before the file is checked, so the owner follows even to a picture whose
    // file is gone.
    emit stepped(shown_no_, shown_path_);
    const QString path = shown_path_;

    if (!picture_file::exists(path)) {
        // Nothing asked for before may come in its place.
        loader_->cancel();
        Image1->clear();
        platform::message(this, messages::picture_missing(path));
        Text1->clear();
        return;
    }
    // report is true after a step, so a picture that cannot be read is named in a message.
    show_picture(path, true);
    // A new picture starts scrolled to its top-left corner.
    picture_view->horizontalScrollBar()->setValue(0);
    picture_view->verticalScrollBar()->setValue(0);
    // The window keeps its place unless the new size would push its buttons off the screen.
    keep_on_screen();
    // After a step the title shows the stored path, where the opening showed the path label.
    setWindowTitle(path + caption_suffix);
    // The title as the main window's image list box shows it.
    const QStringList& listed = opening_.listed_titles;
    // Uses the main window's listed title when the list has one at n − 1; with 2 listed titles and
    // n = 3, pictures[2].title is used instead.
    Text1->setPlainText(n - 1 < listed.size() ? listed.at(n - 1) : pictures[size_t(n - 1)].title);
}

void F_gensun::Command3_Click() { step(+1); }

void F_gensun::Command2_Click() { step(-1); }

// Shows the stored path of the picture now shown, which step keeps current.
void F_gensun::gensun_menu_file_Click() { platform::message(this, shown_path_, store::program_title); }

// closed_on comes before accept, so the owner learns the last picture while this dialog is still
// open.
void F_gensun::Command1_Click()
{
    emit closed_on(shown_path_);
    QDialog::accept();
}

// Esc reaches reject, which goes through Command1_Click so closed_on is emitted.
void F_gensun::reject() { Command1_Click(); }

// The base reject skips Command1_Click, so a click on the picture closes without closed_on.
void F_gensun::Image1_Click() { QDialog::reject(); }

void F_gensun::keyPressEvent(QKeyEvent* e)
{
    // Keys that enter_presses_focused_button does not take go to QDialog, where Esc calls reject.
    if (!enter_presses_focused_button(this, e))
        QDialog::keyPressEvent(e);
}

bool F_gensun::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1) {
        if (event->type() == QEvent::MouseMove && help_) {
            help_(viewing_help);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            Image1_Click();
            // Returning true consumes the release so it goes no further.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
