/*
 * Paints a held image either unscaled, copying only the exposed rectangle when its size matches
 * the widget, or smoothly stretched over the whole widget when a smaller preview stands in for the
 * picture.
 */
#include "images/natural_picture.h"

#include "app/picture_accessible.h"

#include <QPaintEvent>
#include <QPainter>

natural_picture::natural_picture(QWidget* parent) : QWidget(parent) { speak_as_picture(this); }

void natural_picture::set_picture(const QImage& image, QSize natural)
{
    image_ = image;
    natural_ = natural;
    resize(natural);
    update();
}

void natural_picture::clear()
{
    image_ = QImage();
    update();
}

void natural_picture::paintEvent(QPaintEvent* e)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    // set_picture resizes the widget to the natural size, so a full-size image takes this branch.
    if (image_.size() == size()) {
        // Only what is exposed: a photo of many megapixels is never converted whole.
        p.drawImage(e->rect().topLeft(), image_, e->rect());
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), image_);
}
