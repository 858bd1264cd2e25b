#pragma once
#include "layout/geometry.h"

// The memo editor's control placement, in twips, for its outer size W x H.
namespace geometry {

constexpr double editor_design_width = 9450;
constexpr double editor_design_height = 6975;
constexpr double editor_min_width = 9450;
constexpr double editor_min_height = 6475;
// The editor lies over the main window, this much shorter, so that the main
// window's help line stays visible below it.
constexpr double editor_height_gap = 500;

// Labels get only left and top: they size themselves to their caption.
struct editor_layout {
    box Label1, Combo1, Label3, Combo2, Label6, Text2, Label2, Text1, Command3, Label5, Text3, List1,
        Command6, Command7, Command4, Command5, Image1, Label4, Command2, Command1;
};

// Below the minimum size the layout is the one of the minimum size.
editor_layout layout_editor(double W, double H);
// The room a picture may take in the editor.
double editor_picture_area_height(double H);
double editor_picture_area_width(double W);

} // namespace geometry
