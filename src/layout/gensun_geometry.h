#pragma once
#include "layout/geometry.h"

// The full-size viewer's layout, in twips.
namespace geometry {

constexpr double gensun_min_width = 5200;
constexpr double gensun_text_height = 555;
constexpr double gensun_button_width = 495;
constexpr double gensun_button_height = 555;
constexpr double picker_preview_width = 6675;
constexpr double picker_preview_height = 6135;

// What a window takes beyond its client area below the menu bar. The design's
// window height counts 680 for caption, borders and menu bar; the platform's
// own frame and menu bar may take more or less.
struct window_frame {
    double side = 0;        // both side borders
    double vertical = 680;  // caption, both borders and the menu bar
    bool operator==(const window_frame& o) const { return side == o.side && vertical == o.vertical; }
    bool operator!=(const window_frame& o) const { return !(*this == o); }
};

struct gensun_layout {
    double width = 0, height = 0;   // outer size of the window
    double client_width = 0;        // the client area below the menu bar
    double client_height = 0;
    box picture_view;               // where the picture is seen, at (0, 0)
    box Text1, Command2, Command3;
    bool scrolled = false;          // the window was held to max size: the picture scrolls
};

// The window for a picture of natural size pw x ph within a frame. A window
// larger than max_width x max_height (the screen) is held to it and the
// picture scrolls in what is left above the title box; otherwise the design's
// rules apply unchanged. The title row is always whole: the client area holds
// it below the picture, and 前 and 次 move in from the design's places only
// where the frame's borders would cut 次 off.
gensun_layout layout_gensun(double pw, double ph, double max_width, double max_height, window_frame frame);

} // namespace geometry
