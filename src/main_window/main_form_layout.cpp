// Where the controls stand, in twips, and the splitter between the grid and the memo.
#include "main_form.h"

#include "app/fitted_picture.h"
#include "app/platform.h"
#include "app/twips.h"
#include "app/window_kit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const QString help_splitter = QStringLiteral("マウスでドラッグして表示エリアのサイズを変更できます。");

} // namespace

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
    const auto put = place_in_box;
    const auto put_label = place_label_in_box;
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
