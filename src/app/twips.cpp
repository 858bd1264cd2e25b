/*
 * Converts between twips and pixels using the primary screen's logical DPI, computed once. There
 * are 1440 twips to an inch, so at 96 dpi one pixel is 15 twips. Helpers place and move widgets by
 * twip coordinates and convert between outer window sizes, including the frame and an optional
 * menu, and client pixels.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace twips {

double per_pixel()
{
    static double value = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
        // A missing screen or a DPI that is not positive falls back to 96, giving 15 twips per
        // pixel; at 120 dpi a pixel is 12 twips.
        return 1440.0 / (dpi > 0 ? dpi : 96.0);
    }();
    return value;
}

// Rounds to the nearest pixel: 22 twips at 15 per pixel is about 1.47, which gives 1.
int to_px(double t) { return int(std::lround(t / per_pixel())); }
double from_px(int px) { return px * per_pixel(); }

QRect rect(double left, double top, double width, double height)
{
    // A negative width or height becomes zero, while the position keeps its sign.
    return QRect(to_px(left), to_px(top), std::max(0, to_px(width)), std::max(0, to_px(height)));
}

void place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(rect(left, top, width, height));
}

void move(QWidget* w, double left, double top) { w->move(to_px(left), to_px(top)); }

void centre_over(QWidget* window, const QWidget* owner)
{
    // A window not yet shown has no frame to measure; with frames alike,
    // centring the client sizes from the owner's frame corner centres both.
    window->move(owner->pos() + QPoint((owner->width() - window->width()) / 2,
                                       (owner->height() - window->height()) / 2));
}

double outer_width(int client_px) { return from_px(client_px) + frame_width; }
double outer_height(int client_px, bool has_menu)
{
    return from_px(client_px) + frame_height + (has_menu ? menu_height : 0);
}
int client_width_px(double outer_w) { return to_px(outer_w - frame_width); }
int client_height_px(double outer_h, bool has_menu)
{
    // Inverts outer_height, apart from rounding to whole pixels.
    return to_px(outer_h - frame_height - (has_menu ? menu_height : 0));
}

} // namespace twips
