#include "layout/geometry.h"

namespace geometry {

fitted fit_rule(double pw, double ph, double aw, double ah)
{
    if ((ph <= ah && pw <= aw) || pw <= 0 || ph <= 0)
        return {pw, ph, false};
    const double fh = ah / ph;
    const double fw = aw / pw;
    const double f = fh < fw ? fh : fw;
    return {pw * f, ph * f, true};
}

} // namespace geometry

#include <cmath>

namespace geometry {
namespace {

// The main window's bands from top to bottom, in twips: the filter row, the
// grid, a gap, the text pane beside the image list and the picture area, and
// the bottom strip with the path label, the help line and the buttons.
constexpr double grid_top = 420;          // below the filter row
constexpr double pane_gap = 55;           // grid to panes, and image list to picture area
constexpr double bottom_strip = 1200;     // from the panes' bottom to the window's
constexpr double image_list_height = 645;
// The splitter: the grid's bottom lies this far above the mouse, the text
// pane's top pane_gap below it; neither the grid nor the text pane is
// dragged lower than min_pane_height.
constexpr double splitter_above = 50;
constexpr double splitter_strip = splitter_above + pane_gap;
constexpr double min_pane_height = 1000;
// While dragging, the picture area's top follows the text pane's this far below.
constexpr double dragged_image_offset = 720;

} // namespace

double main_picture_area_height(double H, double g)
{
    return (H - grid_top) - g - pane_gap - image_list_height - pane_gap - bottom_strip;
}
double main_picture_area_width(double W) { return (W - main_min_width) / 2 + 3675; }

main_layout layout_main(double W, double H, double g)
{
    const double dx = W - main_min_width, hx = dx / 2, dy = H - main_min_height;
    const double below = grid_top + g + pane_gap;
    main_layout l;
    l.Label1 = {0, 120, 0, 0};
    l.Combo1 = {540, 60, hx + 3315, 315};
    l.Label2 = {hx + 3830, 120, 0, 0};
    l.Combo2 = {hx + 4380, 60, hx + 3915, 315};
    l.Command2 = {dx + 8400, 60, 855, 315};
    l.Grid1 = {0, grid_top, dx + 9315, g};
    l.Text2 = {60, below, hx + 5535, (H - grid_top) - g - pane_gap - bottom_strip};
    l.List1 = {hx + 5640, below, hx + 3675, image_list_height};
    l.Image1 = {hx + 5640, below + image_list_height + pane_gap, hx + 3675, main_picture_area_height(H, g)};
    l.Label3 = {hx + 5700, dy + 5520, 0, 0};
    l.Text1 = {60, dy + 5880, dx + 5895, 315};
    l.Command7 = {dx + 6000, dy + 5820, 975, 435};
    l.Command8 = {dx + 7080, dy + 5820, 975, 435};
    l.Command6 = {dx + 8160, dy + 5820, 1155, 435};
    l.title_column_width = std::round(dx + 6515);
    return l;
}

double grid_limit(double H, double g)
{
    if ((H - grid_top) - g - splitter_strip - bottom_strip < min_pane_height)
        return H - grid_top - splitter_strip - min_pane_height - bottom_strip;
    return g;
}

bool in_splitter_strip(double y, double g, double text_top) { return grid_top + g < y && y < text_top; }

splitter_drag_layout splitter_drag(double H, double y)
{
    splitter_drag_layout d;
    if (y < grid_top + min_pane_height + splitter_above) {
        d.grid_height = min_pane_height;
        d.text_top = grid_top + min_pane_height + splitter_strip;
        d.text_height = H - (grid_top + min_pane_height + splitter_above) - pane_gap - bottom_strip;
    } else if (y <= H - bottom_strip - min_pane_height - splitter_above) {
        d.grid_height = y - grid_top - splitter_above;
        d.text_top = y + pane_gap;
        d.text_height = H - y - pane_gap - bottom_strip;
    } else {
        d.grid_height = H - grid_top - bottom_strip - min_pane_height - splitter_strip;
        d.text_top = grid_top + d.grid_height + splitter_strip;
        d.text_height = min_pane_height;
    }
    d.list_top = d.text_top;
    d.image_top = d.text_top + dragged_image_offset;
    d.image_height = d.text_height - dragged_image_offset;
    return d;
}

splitter_release_layout splitter_release(double H, double y)
{
    const splitter_drag_layout d = splitter_drag(H, y);
    return {d.grid_height, d.text_top, d.text_height};
}

} // namespace geometry
