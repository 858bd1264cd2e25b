#pragma once
#include <QImage>
#include <QWidget>

// A picture at its natural size, never stretched, painted straight from the
// decoded image: a large photo is held once, at three bytes a pixel. A preview
// smaller than the picture is drawn stretched over the natural size until the
// picture itself comes.
class natural_picture : public QWidget {
    Q_OBJECT
public:
    explicit natural_picture(QWidget* parent = nullptr);

    // Shows `image` over the natural size (pixels) and takes that size.
    void set_picture(const QImage& image, QSize natural);
    void clear();
    const QImage& image() const { return image_; }
    bool has_picture() const { return !image_.isNull(); }
    QSize sizeHint() const override { return natural_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage image_;
    QSize natural_;
};
