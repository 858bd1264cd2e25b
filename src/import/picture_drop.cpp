/*
 * Turns drags of local files into checked picture lists and messages. dropped_files keeps only the
 * local-file URLs of a drag, and check runs each file through store::check_register with the
 * decoder as the picture test, turning each refusal into a message that names the file. target is
 * an event filter that accepts drags carrying files and emits dropped. accept_into links a target
 * to a check against the memo's count at drop time, hands each picture taken to add, and shows the
 * refusals together. memo_from checks against an empty memo and dates it from the first picture
 * taken.
 */
#include "import/picture_drop.h"

#include "app/platform.h"
#include "pictures/decoder.h"
#include "pictures/photo_head.h"
#include "store/import/photo_days.h"
#include "store/files/data_files.h"
#include "store/pictures/picker.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

namespace picture_drop {
namespace {

const QString is_folder = QStringLiteral("「%1」はフォルダなので、画像として追加できません。");
const QString not_a_picture = QStringLiteral("「%1」は画像ファイルとして読み込めません。");
const QString missing = QStringLiteral("「%1」がありません。");
const QString list_full = QStringLiteral("1つのメモに登録できる画像は100枚までです。「%1」は登録できません。");
const QString cannot_hold = QStringLiteral("「%1」は、ファイル名に使えない文字があるため登録できません。");

// Maps a refusal reason to its message, with the path in native separators; line breaks and
// unmappable paths or titles share one message, and every other reason falls to the not-a-picture
// message.
QString refusal(const QString& path, store::register_refusal why)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (why) {
    case store::register_refusal::list_full:
        return list_full.arg(shown);
    case store::register_refusal::missing:
        return missing.arg(shown);
    case store::register_refusal::line_break:
    case store::register_refusal::unmappable_path:
    case store::register_refusal::unmappable_title:
        return cannot_hold.arg(shown);
    default:
        return not_a_picture.arg(shown);
    }
}

} // namespace

checked check(const QList<QUrl>& urls, int listed)
{
    checked out;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Folders are refused here, before the store check, so check_register only ever sees
        // files.
        if (info.isDir()) {
            out.refusals << is_folder.arg(QDir::toNativeSeparators(path));
            continue;
        }
        // The folder carries its trailing separator, so folder + fileName is the full path that is
        // pushed.
        const QString folder = store::with_separator(info.absolutePath());
        const QString title = info.fileName();
        // The count passed is listed plus the pictures already taken from this drop, so the limit
        // counts earlier files of the same drop; refused files do not add to it.
        const store::register_check c =
            store::check_register(title, folder, info.fileName(), listed + int(out.pictures.size()),
                                  [](const QString& p) { return pictures::natural_size(p).isValid(); });
        if (c.refusal != store::register_refusal::none)
            out.refusals << refusal(path, c.refusal);
        else
            out.pictures.push_back({folder + info.fileName(), title});
    }
    return out;
}

new_memo memo_from(const QList<QUrl>& urls)
{
    // A new memo holds no pictures yet, so the count starts at 0.
    checked c = check(urls, 0);
    new_memo m;
    m.refusals = c.refusals;
    m.pictures = std::move(c.pictures);
    if (!m.pictures.empty()) {
        // Only the first picture taken is read for a date; when its EXIF time does not give a
        // valid QDateTime, the date stays empty.
        const QDateTime taken = store::import::exif_time(pictures::read_photo_head(m.pictures.front().path).taken);
        if (taken.isValid())
            m.date = store::date_text(taken);
    }
    return m;
}

QList<QUrl> dropped_files(const QMimeData* data)
{
    QList<QUrl> out;
    if (!data || !data->hasUrls())
        return out;
    // URLs that are not local files are dropped silently, so a drag carrying only such URLs counts
    // as carrying no file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            out << url;
    return out;
}

// The first widget becomes the parent; with an empty list value(0) gives null and the target has
// no parent.
target::target(const QList<QWidget*>& widgets) : QObject(widgets.value(0))
{
    for (QWidget* w : widgets) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
}

bool target::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves both
        // cases.
        auto* e = static_cast<QDropEvent*>(event);
        // Returning false leaves a drag without files to the widget's own handling.
        if (dropped_files(e->mimeData()).isEmpty())
            return false;
        // Accepting on both enter and move keeps the drop allowed as the drag moves over the
        // widget.
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QList<QUrl> files = dropped_files(e->mimeData());
        if (files.isEmpty())
            return false;
        e->acceptProposedAction();
        emit dropped(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void tell_refusals(QWidget* window, const QStringList& refusals)
{
    // All refusals go into a single message, one per line.
    if (!refusals.isEmpty())
        platform::message(window, refusals.join(QLatin1Char('\n')), store::program_title);
}

void accept_into(QWidget* window, const QList<QWidget*>& widgets, const std::function<int()>& listed,
                 const std::function<void(const store::picture_entry&)>& add)
{
    // A new target is made on each call, owned by the first widget.
    auto* t = new target(widgets);
    // window is the connection's context, so the handler is dropped once the window is destroyed.
    QObject::connect(t, &target::dropped, window, [window, listed, add](const QList<QUrl>& urls) {
        // listed() is called at drop time, so the limit uses the memo's count as it is now.
        const checked c = check(urls, listed());
        for (const store::picture_entry& p : c.pictures)
            add(p);
        tell_refusals(window, c.refusals);
    });
}

} // namespace picture_drop
