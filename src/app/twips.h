#pragma once
#include <QRect>
#include <QSize>

class QWidget;

// Every size of the design is in twips (1/1440 inch). Conversion to pixels
// happens here, at the screen's logical resolution: 15 twips a pixel at 96 dpi.
namespace twips {

double per_pixel();
int to_px(double twips);
double from_px(int px);
QRect rect(double left, double top, double width, double height);
void place(QWidget* w, double left, double top, double width, double height);
void move(QWidget* w, double left, double top);

// Places a window centred over its owner.
void centre_over(QWidget* window, const QWidget* owner);

// A window's width and height in the design are its outer size, frame, title
// bar and menu bar included. These are the parts of that size outside the
// client area, as the design's own window frame had them.
constexpr double frame_width = 120;          // both side borders
constexpr double frame_height = 405;         // title bar and both borders
constexpr double menu_height = 300;          // a menu bar

// Outer size of a window from its client size in pixels, and back.
double outer_width(int client_px);
double outer_height(int client_px, bool has_menu);
int client_width_px(double outer_w);
int client_height_px(double outer_h, bool has_menu);

} // namespace twips
