#pragma once
#include "store/pictures/image_list.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMimeData;
class QWidget;

// Pictures dragged from a file manager (text/uri-list): each file checked as
// the picker checks a picture it registers, titled by its file name.
namespace picture_drop {

struct checked {
    store::image_list pictures;   // the files taken, in the order dropped
    QStringList refusals;         // a message for each file refused, naming it
};
// listed: pictures the memo holds already, for the limit of 100.
checked check(const QList<QUrl>& urls, int listed);

// A new memo from pictures dropped on the main window: the pictures taken,
// dated by the first one's EXIF date (empty when it has none).
struct new_memo {
    store::image_list pictures;
    QString date;
    QStringList refusals;
};
new_memo memo_from(const QList<QUrl>& urls);

// The local files of a drag, or none when it carries no file.
QList<QUrl> dropped_files(const QMimeData* data);

// Lets the widgets take dropped files: dropped(urls) for each drop. Installed
// as an event filter; owned by the first widget.
class target : public QObject {
    Q_OBJECT
public:
    explicit target(const QList<QWidget*>& widgets);

signals:
    void dropped(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The editor's side: drops on the widgets are checked and each picture taken
// is handed to add; the refusals are shown in one message over window.
void accept_into(QWidget* window, const QList<QWidget*>& widgets, const std::function<int()>& listed,
                 const std::function<void(const store::picture_entry&)>& add);

// Shows the refusals of a drop in one message; nothing when there are none.
void tell_refusals(QWidget* window, const QStringList& refusals);

} // namespace picture_drop
