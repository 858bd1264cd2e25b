#pragma once
#include <QLabel>

// A widget that shows a picture is an image to a screen reader: the image
// role, its accessible name and the picture's place and size, whether it is
// a label or a widget that paints the picture itself, and whether a picture
// is in it yet or not. Call in the widget's constructor: an interface asked
// for before (setting an accessible name asks for one) stays the widget's.
// A plain QLabel is Qt's own to describe: use picture_label for one.
void speak_as_picture(QWidget* w);

// A label for a picture area, an image to a screen reader even while empty.
class picture_label : public QLabel {
    Q_OBJECT
public:
    explicit picture_label(QWidget* parent = nullptr) : QLabel(parent) { speak_as_picture(this); }
};
