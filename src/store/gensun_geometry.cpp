/*
 * Computes the full-size viewer's window and control boxes in twips from the picture's natural
 * size and the screen limit. A window that fits keeps the natural layout; one too large is held to
 * the limit, and the picture area shrinks to what remains above the title box.
 */
#include "gensun_geometry.h"

#include <algorithm>

namespace geometry {

namespace {

// The frame's share of the outer size, as the outer-size convention counts it.
constexpr double side_frames = 120;

void place_title_and_buttons(gensun_layout& l, double top)
{
    l.Text1 = {0, top, l.width - 1100, gensun_text_height};
    l.Command2 = {l.Text1.width, top, gensun_button_width, gensun_button_height};
    l.Command3 = {l.Text1.width + gensun_button_width, top, gensun_button_width, gensun_button_height};
}

} // namespace

gensun_layout layout_gensun(double pw, double ph, double max_width, double max_height)
{
    gensun_layout l;
    l.width = pw >= gensun_min_width ? pw : gensun_min_width;
    l.height = gensun_text_height + ph + 680;
    if (l.width <= max_width && l.height <= max_height) {
        // At least as wide as the window allows: a 3000-wide picture gets width 5200 and a view of
        // 5080.
        l.picture_view = {0, 0, std::max(pw, l.width - side_frames), ph};
        place_title_and_buttons(l, ph);
        return l;
    }
    l.scrolled = true;
    l.width = std::min(l.width, max_width);
    l.height = std::min(l.height, max_height);
    // Held at zero when max_height leaves no room for the picture.
    const double view_height = std::max(0.0, l.height - gensun_text_height - 680);
    l.picture_view = {0, 0, l.width - side_frames, view_height};
    place_title_and_buttons(l, view_height);
    return l;
}

} // namespace geometry
