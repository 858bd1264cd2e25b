#pragma once
#include "pictures/picture.h"
#include "layout/geometry.h"

#include <QObject>
#include <QSize>
#include <QString>

class QLabel;
namespace pictures {
class picture_cache;
class picture_loader;
}

// The picture of a window's picture area, fitted into the area by the fit rule
// and decoded off the window's thread: a preview at once where the file has
// one, the final picture after it. The label shows the picture stretched to
// its fitted size; the window places the label when changed() says so. A
// picture asked for before another never shows up in its place. On a screen
// of more device pixels than logical ones the picture is decoded at the
// device pixels its fitted size covers, and the pixmap carries that ratio.
class fitted_picture : public QObject {
    Q_OBJECT
public:
    // The loader is this object's own, named after the label ("Image1_loader"),
    // and keeps what it decodes in `cache`.
    fitted_picture(QLabel* label, pictures::picture_cache& cache);

    // Shows the picture stored as `path`, fitted into an area in twips. A
    // failure to read it comes as failed() when `report` is set, naming `path`.
    void show(const QString& path, double area_width, double area_height, bool report = true);
    // The same picture fitted into a new area; nothing when none is shown or coming.
    void refit(double area_width, double area_height);
    // No picture, and none coming.
    void clear();
    // While the splitter is dragged the picture follows the area's height,
    // unfitted, until the next refit.
    void stretch_height(double height);

    bool shown() const;                         // a picture (preview or final) is in the label
    bool wanted() const { return !path_.isEmpty(); }   // shown or coming
    const QString& path() const { return path_; }
    // The fitted size in twips of the picture shown; zero before its size is known.
    geometry::fitted size() const { return size_; }

signals:
    void changed();   // the label got a picture or lost it, or its size changed
    void failed(const QString& path, const QString& reason);

private:
    void request();
    pictures::target where() const;
    void fit_known_size();
    void on_preview(quint64 ticket, const pictures::picture& p);
    void on_ready(quint64 ticket, const pictures::picture& p);
    void on_failed(quint64 ticket, const pictures::picture_error& e);
    void put(const pictures::picture& p);

    QLabel* label_;
    pictures::picture_loader* loader_;
    QString path_;            // as stored: what messages name
    double area_width_ = 0;
    double area_height_ = 0;
    bool report_ = true;
    bool final_shown_ = false;
    QSize natural_;           // pixels, once a picture of path_ came
    geometry::fitted size_{0, 0, false};
};
