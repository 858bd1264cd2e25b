#pragma once

// Pure geometry in twips, shared by every window that shows a picture.
namespace geometry {

struct fitted {
    double width;
    double height;
    bool stretched;
};

// Natural size when it fits the area, else scaled down by the smaller ratio
// (the width ratio when both are equal). Never enlarged.
fitted fit_rule(double picture_w, double picture_h, double area_w, double area_h);

} // namespace geometry

namespace geometry {

struct box {
    double left = 0, top = 0, width = 0, height = 0;
};

// The main window's control placement for outer size W x H and grid height g.
// Labels that fit their caption get only left and top.
struct main_layout {
    box Label1, Combo1, Label2, Combo2, Command2, Grid1, Text2, List1, Image1, Label3, Text1,
        Command7, Command8, Command6;
    double title_column_width = 0;
};

constexpr double main_min_width = 9450;
constexpr double main_min_height = 6975;
constexpr double main_design_grid_height = 2295;

main_layout layout_main(double W, double H, double g);
// The picture area's available size in the main window.
double main_picture_area_height(double H, double g);
double main_picture_area_width(double W);

} // namespace geometry

namespace geometry {

// Where a resize leaves the grid: lowered so that the text pane below it keeps
// at least 1000 twips in a window of height H.
double grid_limit(double H, double g);

// The splitter strip lies between the grid's bottom edge and the text pane's
// top, both edges excluded; y is a client coordinate.
bool in_splitter_strip(double y, double g, double text_top);

// The panes while the splitter is dragged to y in a window of height H.
struct splitter_drag_layout {
    double grid_height, text_top, text_height, list_top, image_top, image_height;
};
splitter_drag_layout splitter_drag(double H, double y);

// Where the grid and the text pane settle when the splitter is released at y;
// the image list and the picture area keep their last drag position.
struct splitter_release_layout {
    double grid_height, text_top, text_height;
};
splitter_release_layout splitter_release(double H, double y);

} // namespace geometry
