/*
 * Layout arithmetic for the main window in twips: fitting a picture into an area, placing each
 * control from the window size W x H and the grid height g, and limiting or dragging the splitter
 * between grid and text.
 */
#include "geometry.h"

namespace geometry {

fitted fit_rule(double pw, double ph, double aw, double ah)
{
    // Pictures that already fit, or have a side of zero or less, come back unscaled with false.
    if ((ph <= ah && pw <= aw) || pw <= 0 || ph <= 0)
        return {pw, ph, false};
    const double fh = ah / ph;
    const double fw = aw / pw;
    // The smaller factor keeps the aspect: 2000x1000 into 1000x1000 gives fw 0.5, so 1000x500 and
    // true.
    const double f = fh < fw ? fh : fw;
    return {pw * f, ph * f, true};
}

} // namespace geometry

#include <cmath>

namespace geometry {

double main_picture_area_height(double H, double g) { return (H - 420) - g - 55 - 645 - 55 - 1200; }
double main_picture_area_width(double W) { return (W - 9450) / 2 + 3675; }

main_layout layout_main(double W, double H, double g)
{
    // Boxes are fixed positions moved by dx = W-9450, its half hx, or dy = H-6975; at W 9450 and H
    // 6975 all offsets are zero.
    const double dx = W - 9450, hx = dx / 2, dy = H - 6975;
    const double below = 420 + g + 55;
    main_layout l;
    l.Label1 = {0, 120, 0, 0};
    l.Combo1 = {540, 60, hx + 3315, 315};
    l.Label2 = {hx + 3830, 120, 0, 0};
    l.Combo2 = {hx + 4380, 60, hx + 3915, 315};
    l.Command2 = {dx + 8400, 60, 855, 315};
    l.Grid1 = {0, 420, dx + 9315, g};
    l.Text2 = {60, below, hx + 5535, (H - 420) - g - 55 - 1200};
    l.List1 = {hx + 5640, below, hx + 3675, 645};
    l.Image1 = {hx + 5640, below + 645 + 55, hx + 3675, main_picture_area_height(H, g)};
    l.Label3 = {hx + 5700, dy + 5520, 0, 0};
    l.Text1 = {60, dy + 5880, dx + 5895, 315};
    l.Command7 = {dx + 6000, dy + 5820, 975, 435};
    l.Command8 = {dx + 7080, dy + 5820, 975, 435};
    l.Command6 = {dx + 8160, dy + 5820, 1155, 435};
    // Rounded to a whole number of twips.
    l.title_column_width = std::round(dx + 6515);
    return l;
}

} // namespace geometry

namespace geometry {

double grid_limit(double H, double g)
{
    // When the text below a grid of height g would be under 1000, the grid is cut to leave 1000:
    // at H 5000 any g above 2275 becomes 2275.
    if ((H - 420) - g - 105 - 1200 < 1000)
        return H - 420 - 105 - 1000 - 1200;
    return g;
}

bool in_splitter_strip(double y, double g, double text_top) { return 420 + g < y && y < text_top; }

splitter_drag_layout splitter_drag(double H, double y)
{
    splitter_drag_layout d;
    // Three ranges of y: below 1470 the grid is held at 1000, above H-2250 the text is held at
    // 1000, and between them the grid follows y.
    if (y < 1470) {
        d.grid_height = 1000;
        d.text_top = 1525;
        d.text_height = H - 1470 - 55 - 1200;
    } else if (y <= H - 1200 - 1000 - 50) {
        d.grid_height = y - 420 - 50;
        d.text_top = y + 55;
        d.text_height = H - y - 55 - 1200;
    } else {
        d.grid_height = H - 420 - 1200 - 1000 - 105;
        d.text_top = 420 + d.grid_height + 105;
        d.text_height = 1000;
    }
    d.list_top = d.text_top;
    // The list shares the text's top, and the image starts 720 below it.
    d.image_top = d.text_top + 720;
    d.image_height = d.text_height - 720;
    return d;
}

splitter_release_layout splitter_release(double H, double y)
{
    // The release uses the same limits as the drag and keeps only the grid and text boxes.
    const splitter_drag_layout d = splitter_drag(H, y);
    return {d.grid_height, d.text_top, d.text_height};
}

} // namespace geometry
