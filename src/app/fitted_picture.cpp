/*
 * Drives a label's picture through this object's own loader. show() and refit() record the path
 * and the area in twips, and request() asks the loader for the located file fitted to that area.
 * The loader's preview, ready and failed signals come back to on_preview, on_ready and on_failed.
 * put() fits the natural size by the fit rule, sets the pixmap and emits changed() so the window
 * can place the label. final_shown_ is reset by each request and keeps a late preview from
 * covering the final picture. A failure clears everything and emits failed() only if report_ was
 * set.
 */
#include "app/fitted_picture.h"

#include "app/picture_file.h"
#include "app/twips.h"
#include "pictures/picture_loader.h"

#include <QLabel>
#include <QPixmap>

fitted_picture::fitted_picture(QLabel* label, pictures::picture_cache& cache)
    : QObject(label), label_(label), loader_(new pictures::picture_loader(cache, this))
{
    loader_->setObjectName(label->objectName() + QStringLiteral("_loader"));
    connect(loader_, &pictures::picture_loader::preview_ready, this, &fitted_picture::on_preview);
    connect(loader_, &pictures::picture_loader::picture_ready, this, &fitted_picture::on_ready);
    connect(loader_, &pictures::picture_loader::picture_failed, this, &fitted_picture::on_failed);
}

bool fitted_picture::shown() const { return !label_->pixmap().isNull(); }

void fitted_picture::show(const QString& path, double area_width, double area_height, bool report)
{
    // The same path and area while the loader is still busy returns early, so a request already
    // under way is not restarted; once the loader is idle, the same call asks again.
    const bool same_picture = path == path_ && area_width == area_width_ && area_height == area_height_;
    if (same_picture && loader_->busy())
        return;   // already coming
    const bool another = path != path_;
    // A new path empties the label, the natural size and the fitted size before asking, so the old
    // picture never stands in for a different file.
    if (another) {
        // Another picture: whatever the area showed goes at once.
        label_->clear();
        natural_ = QSize();
        size_ = {0, 0, false};
    }
    path_ = path;
    area_width_ = area_width;
    area_height_ = area_height;
    report_ = report;
    // For a new path, changed() reports the emptied label; for the same path, the known natural
    // size is refitted into the new area at once.
    if (another)
        emit changed();
    else
        fit_known_size();
    request();
}

void fitted_picture::refit(double area_width, double area_height)
{
    // Only a picture that is shown or coming, and only a real change of area, leads to a new
    // request.
    if (!wanted() || (area_width == area_width_ && area_height == area_height_))
        return;
    area_width_ = area_width;
    area_height_ = area_height;
    // The picture on show stands in, stretched to its new size, until the
    // new one comes; a resize never reports a file that went bad meanwhile.
    report_ = false;
    fit_known_size();
    request();
}

void fitted_picture::clear()
{
    loader_->cancel();
    path_.clear();
    natural_ = QSize();
    size_ = {0, 0, false};
    final_shown_ = false;
    label_->clear();
    label_->setScaledContents(false);
    emit changed();
}

void fitted_picture::stretch_height(double height)
{
    if (!shown())
        return;
    size_.height = height;
    area_height_ = -1;   // the next refit fits it again, whatever the area
    label_->setScaledContents(true);
}

void fitted_picture::request()
{
    // Cleared so that previews of this new request may show until its final picture arrives.
    final_shown_ = false;
    loader_->request(picture_file::located(path_), where());
}

pictures::target fitted_picture::where() const
{
    return pictures::target::fit(area_width_, area_height_, twips::per_pixel(), label_->devicePixelRatioF());
}

void fitted_picture::fit_known_size()
{
    // Empty until a picture of path_ has arrived, so there is nothing yet to fit.
    if (natural_.isEmpty())
        return;
    size_ = geometry::fit_rule(twips::from_px(natural_.width()), twips::from_px(natural_.height()), area_width_,
                               area_height_);
    // The current pixmap is stretched to the new fitted size while the new decode is pending.
    if (shown())
        label_->setScaledContents(true);
    emit changed();
}

void fitted_picture::put(const pictures::picture& p)
{
    natural_ = p.natural;
    size_ = geometry::fit_rule(twips::from_px(natural_.width()), twips::from_px(natural_.height()), area_width_,
                               area_height_);
    // A preview is smaller than the picture it stands for: stretched to it.
    label_->setScaledContents(p.preview || size_.stretched);
    QPixmap pixmap = QPixmap::fromImage(p.image);
    // Decoded at the screen's device pixels: laid out at the logical size.
    const QSize logical = where().logical_size(p.natural);
    // Example: a final image decoded 1000 pixels wide for a logical width of 500 gets a ratio of
    // 2.0 and is laid out 500 wide. Previews are skipped because scaled contents already stretch
    // them.
    if (!p.preview && logical.width() > 0 && p.image.width() > logical.width())
        pixmap.setDevicePixelRatio(double(p.image.width()) / logical.width());
    label_->setPixmap(pixmap);
    emit changed();
}

void fitted_picture::on_preview(quint64, const pictures::picture& p)
{
    // A preview arriving after the final picture is ignored.
    if (!final_shown_)
        put(p);
}

void fitted_picture::on_ready(quint64, const pictures::picture& p)
{
    final_shown_ = true;
    put(p);
}

void fitted_picture::on_failed(quint64, const pictures::picture_error& e)
{
    // Copied first, because clear() empties path_.
    const QString path = path_;
    const bool report = report_;
    clear();
    if (report)
        emit failed(path, pictures::reason(e.kind));
}
