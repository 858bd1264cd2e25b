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
