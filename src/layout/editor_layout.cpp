/*
 * Places the editor's controls by how far its outer size lies beyond the design size, dW and dH.
 * Controls on the right shift by dW, the text pane and the picture column each take half the extra
 * width, the four buttons share it in eighths, and the two bottom buttons in quarters.
 */
#include "layout/editor_layout.h"

#include <algorithm>

namespace geometry {

// The picture area's height grows one for one with H: H 7975 gives 1000 + 3015 = 4015.
double editor_picture_area_height(double H) { return H - editor_design_height + 3015; }
// The picture area gets half of the extra width: W 10450 gives 500 + 4215 = 4715.
double editor_picture_area_width(double W) { return (W - editor_design_width) / 2 + 4215; }

editor_layout layout_editor(double W, double H)
{
    // Sizes below the minimum are raised first: H 6000 becomes 6475, so dH is -500 and Text3's
    // height is 4915.
    W = std::max(W, editor_min_width);
    H = std::max(H, editor_min_height);
    const double dW = W - editor_design_width;
    const double dH = H - editor_design_height;
    editor_layout l;
    l.Label1 = {0, 60, 0, 0};
    l.Combo1 = {540, 0, 3375 + dW, 345};
    l.Label3 = {4140 + dW, 60, 0, 0};
    l.Combo2 = {4620 + dW, 0, 4635, 345};
    l.Label6 = {60, 480, 0, 0};
    l.Text2 = {540, 420, 5715 + dW, 390};
    l.Label2 = {6300 + dW, 480, 0, 0};
    l.Text1 = {7260 + dW, 420, 1335, 375};
    l.Command3 = {8580 + dW, 420, 675, 375};
    l.Label5 = {60, 840, 0, 0};
    l.Text3 = {60, 1080, 4995 + dW / 2, 5415 + dH};
    l.List1 = {5100 + dW / 2, 1080, 4215 + dW / 2, 1410};
    // Each button widens by dW/8 and its left moves by a further eighth, so the 105 gap after the
    // one before stays: 5100 + 975 + 105 = 6180.
    l.Command6 = {5100 + dW * 4 / 8, 2520, 975 + dW / 8, 375};
    l.Command7 = {6180 + dW * 5 / 8, 2520, 975 + dW / 8, 375};
    l.Command4 = {7260 + dW * 6 / 8, 2520, 975 + dW / 8, 375};
    l.Command5 = {8340 + dW * 7 / 8, 2520, 975 + dW / 8, 375};
    l.Image1 = {5100 + dW / 2, 2940, 4215 + dW / 2, 3015 + dH};
    l.Label4 = {5160 + dW / 2, 5700 + dH, 0, 0};
    // The two bottom buttons each take a quarter of the extra width; Command1 starts three
    // quarters along.
    l.Command2 = {5100 + dW / 2, 6060 + dH, 2055 + dW / 4, 435};
    l.Command1 = {7260 + dW * 3 / 4, 6060 + dH, 2055 + dW / 4, 435};
    return l;
}

} // namespace geometry
