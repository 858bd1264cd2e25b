#pragma once
#include "geometry.h"

// The full-size viewer's layout, in twips.
namespace geometry {

constexpr double gensun_min_width = 5200;
constexpr double gensun_text_height = 555;
constexpr double gensun_button_width = 495;
constexpr double gensun_button_height = 555;
constexpr double picker_preview_width = 6675;
constexpr double picker_preview_height = 6135;

struct gensun_layout {
    double width = 0, height = 0;   // outer size of the window
    box picture_view;               // where the picture is seen, at (0, 0)
    box Text1, Command2, Command3;
    bool scrolled = false;          // the window was held to max size: the picture scrolls
};

// The window for a picture of natural size pw x ph. A window larger than
// max_width x max_height (the screen) is held to it and the picture scrolls in
// what is left above the title box; otherwise the design's rules apply unchanged.
gensun_layout layout_gensun(double pw, double ph, double max_width, double max_height);

} // namespace geometry
