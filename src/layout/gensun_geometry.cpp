/*
 * Works out the full-size viewer window from the picture's size and the frame: the window is at
 * least the minimum width, with the picture view above a title row. A window larger than the
 * maximum is held to it, marked scrolled, and the view takes the height left above the title row.
 */
#include "layout/gensun_geometry.h"

#include <algorithm>

namespace geometry {

namespace {

void place_title_and_buttons(gensun_layout& l, double top)
{
    // The title takes the lesser of the window width less 1100 and the room left of the two
    // buttons, never below 0; the buttons follow at its right edge.
    const double title_width = std::min(l.width - 1100, l.client_width - 2 * gensun_button_width);
    l.Text1 = {0, top, std::max(0.0, title_width), gensun_text_height};
    l.Command2 = {l.Text1.width, top, gensun_button_width, gensun_button_height};
    l.Command3 = {l.Text1.width + gensun_button_width, top, gensun_button_width, gensun_button_height};
}

} // namespace

gensun_layout layout_gensun(double pw, double ph, double max_width, double max_height, window_frame frame)
{
    gensun_layout l;
    // The design's width, widened where the platform's borders would cut the picture.
    l.client_width = std::max(std::max(pw, gensun_min_width) - frame.side, pw);
    l.width = l.client_width + frame.side;
    l.height = gensun_text_height + ph + frame.vertical;
    double view_height = ph;
    // When either size is over its limit, both are clamped and the client sizes worked out again
    // from the clamped window; the view height may fall to 0.
    if (l.width > max_width || l.height > max_height) {
        l.scrolled = true;
        l.width = std::min(l.width, max_width);
        l.height = std::min(l.height, max_height);
        l.client_width = std::max(0.0, l.width - frame.side);
        view_height = std::max(0.0, l.height - gensun_text_height - frame.vertical);
    }
    l.client_height = view_height + gensun_text_height;
    l.picture_view = {0, 0, l.client_width, view_height};
    // The title row starts at view_height, directly below the picture.
    place_title_and_buttons(l, view_height);
    return l;
}

} // namespace geometry
