/*
 * A list widget in icon mode showing a folder's picture files by name, whose icons arrive from a
 * thumbnail loader as each one is made. show_folder rebuilds the items and requests thumbnails,
 * and thumbnail_ready matches each finished path back to its item by the part after folder_.
 * Clicks and changes of the current item emit chosen with the name, while show_folder and mark
 * block signals so that changes made by code do not emit.
 */
#include "import/thumbnail_strip.h"

#include "pictures/thumbnails.h"
#include "store/pictures/picker.h"
#include "store/pictures/picture_names.h"

#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>

thumbnail_strip::thumbnail_strip(QWidget* parent, pictures::thumbnail_cache& cache)
    : QListWidget(parent), loader_(new pictures::thumbnail_loader(cache, this))
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setIconSize(QSize(pictures::thumbnail_side, pictures::thumbnail_side));
    setUniformItemSizes(true);
    setWordWrap(true);
    connect(loader_, &pictures::thumbnail_loader::thumbnail_ready, this, &thumbnail_strip::thumbnail_ready);
    // itemClicked also fires when the current item is clicked again, which currentItemChanged does
    // not.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit chosen(item->text()); });
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // A null item means the selection was cleared; nothing is emitted then.
        if (item)
            emit chosen(item->text());
    });
}

void thumbnail_strip::show_folder(const QString& folder, const QStringList& names)
{
    // The blocker keeps clear() and setCurrentRow from emitting chosen.
    const QSignalBlocker block(this);
    clear();
    shown_ = 0;
    // folder_ is kept with its separator; thumbnail_ready strips it to find the item's name.
    folder_ = store::with_separator(folder);
    QStringList paths;
    for (const QString& name : names) {
        // Names that are not pictures get no item and no thumbnail request.
        if (!store::is_picture_name(name))
            continue;
        auto* item = new QListWidgetItem(name, this);
        item->setSizeHint(QSize(pictures::thumbnail_side + 16, pictures::thumbnail_side + 36));
        item->setToolTip(name);
        paths << folder_ + name;
    }
    setCurrentRow(-1);
    // The paths go with the widget's device pixel ratio.
    loader_->request(paths, devicePixelRatioF());
}

void thumbnail_strip::mark(const QString& name)
{
    const QSignalBlocker block(this);
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
    // A name with no item clears the current item.
    setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

bool thumbnail_strip::loading() const { return loader_->busy(); }

void thumbnail_strip::thumbnail_ready(const QString& path, const QImage& image)
{
    // Null images, and paths outside the folder now shown (a result still arriving from an earlier
    // folder), are ignored.
    if (image.isNull() || !path.startsWith(folder_))
        return;
    const QList<QListWidgetItem*> found = findItems(path.mid(folder_.size()), Qt::MatchExactly);
    for (QListWidgetItem* item : found) {
        item->setIcon(QIcon(QPixmap::fromImage(image)));
        // shown_ counts icons set since the last show_folder, one for each matching item.
        ++shown_;
    }
}
