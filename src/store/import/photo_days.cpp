/*
 * Turns scanned photos into memo proposals, one or more per day, and turns a proposal into a new
 * memo. propose sorts the photos by time, groups them under their date_text, walks the days from
 * the highest key down, titles each day from the folder its photos share, and cuts each day into
 * chunks of at most image_capacity. merge_with_next joins neighbouring proposals within that
 * limit. fields_of and register_proposal pass a proposal to save_memo as a new memo.
 */
#include "store/import/photo_days.h"

#include "store/files/data_files.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace store::import {

int proposal::ticked_photos() const
{
    return int(std::count_if(photos.begin(), photos.end(), [](const photo& p) { return p.ticked; }));
}

QDateTime exif_time(const QByteArray& text)
{
    // Only the first 19 characters are parsed, so a trailing NUL or extra text after the seconds
    // does not make the date invalid.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text.left(19)), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // A date that parses but has a year of 1 or less counts as absent, the same as one that does
    // not parse.
    return t.isValid() && t.date().year() > 1 ? t : QDateTime();
}

QString picture_title(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is not taken as an extension: ".jpg" stays ".jpg", while "a.b.jpg" gives
    // "a.b".
    return dot > 0 ? name.left(dot) : name;
}

namespace {

// DCIM and the folders the camera-file convention makes under it ("100CANON").
bool camera_folder_name(const QString& name)
{
    // Three digits, the first not zero, then five digits, capital letters or underscores.
    static const QRegularExpression numbered(QStringLiteral("^[1-9][0-9]{2}[0-9A-Z_]{5}$"));
    return name.compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0 || numbered.match(name).hasMatch();
}

QString clean(const QString& folder) { return QDir::cleanPath(folder); }

} // namespace

QString proposal_title(const QString& photos_folder, const QString& chosen, const QString& date)
{
    QString at = clean(photos_folder);
    const QString top = clean(chosen);
    // Climbs toward chosen. With chosen /p and folder /p/Trip/DCIM/100CANON, 100CANON and DCIM are
    // passed over and Trip is returned. The chosen folder's own name is still tested before the
    // loop stops there.
    while (true) {
        const QString name = QFileInfo(at).fileName();
        if (!name.isEmpty() && !camera_folder_name(name))
            return name;
        // A folder outside chosen has only its own name tested, then the date title is used.
        if (at == top || !at.startsWith(top + QLatin1Char('/')))
            break;
        at = QFileInfo(at).path();
    }
    return date + QStringLiteral(" の写真");
}

namespace {

// The folder all photos of a day lie in, or the chosen folder when they are spread.
QString common_folder(const std::vector<photo>& photos, const QString& chosen)
{
    // front() needs a photo; propose calls this only for days that hold at least one.
    const QString first = QFileInfo(photos.front().path).path();
    for (const photo& p : photos)
        if (QFileInfo(p.path).path() != first)
            return chosen;
    return first;
}

} // namespace

std::vector<proposal> propose(std::vector<photo> photos, const QString& chosen_folder)
{
    // The path breaks ties between photos taken at the same moment, so equal times always come out
    // in the same order.
    std::stable_sort(photos.begin(), photos.end(), [](const photo& a, const photo& b) {
        return a.taken != b.taken ? a.taken < b.taken : a.path < b.path;
    });
    QMap<QString, std::vector<photo>> days;
    for (photo& p : photos) {
        // Photos the notebook holds start unticked, and all others ticked.
        p.ticked = !p.known;
        days[date_text(p.taken)].push_back(std::move(p));
    }
    std::vector<proposal> out;
    // A QMap keeps its keys in ascending order, so walking it from the end gives the highest date
    // first.
    for (auto day = days.end(); day != days.begin();) {
        --day;
        const std::vector<photo>& all = day.value();
        const QString title = proposal_title(common_folder(all, chosen_folder), chosen_folder, day.key());
        // A day of 2 × image_capacity + 1 photos gives three proposals, each with the day's title;
        // the last holds one photo.
        for (size_t from = 0; from < all.size(); from += size_t(image_capacity)) {
            proposal p;
            p.date = day.key();
            p.title = title;
            p.photos.assign(all.begin() + long(from), all.begin() + long(std::min(all.size(), from + image_capacity)));
            // A chunk made only of known photos starts unticked.
            p.ticked = p.ticked_photos() > 0;
            out.push_back(std::move(p));
        }
    }
    return out;
}

QString merge_with_next(std::vector<proposal>& proposals, int k)
{
    if (k < 0 || size_t(k) + 1 >= proposals.size())
        return QStringLiteral("一つにするメモを選んでください。");
    proposal& into = proposals[size_t(k)];
    proposal& next = proposals[size_t(k) + 1];
    // The check comes before any change, so a refused merge leaves both proposals as they were.
    if (into.photos.size() + next.photos.size() > size_t(image_capacity))
        return merge_too_large;
    into.photos.insert(into.photos.end(), next.photos.begin(), next.photos.end());
    // The added photos may be older than some already there, so the list is sorted by time again.
    // Stable, so on equal times this proposal's photos stay first.
    std::stable_sort(into.photos.begin(), into.photos.end(),
                     [](const photo& a, const photo& b) { return a.taken < b.taken; });
    // The string minimum is the older date only because yyyy/mm/dd text has a fixed width.
    into.date = std::min(into.date, next.date);
    into.ticked = into.ticked || next.ticked;
    proposals.erase(proposals.begin() + k + 1);
    return {};
}

memo_fields fields_of(const proposal& p)
{
    memo_fields f;
    f.date = p.date;
    f.bunrui1 = p.bunrui1;
    f.bunrui2 = p.bunrui2;
    f.title = p.title;
    for (const photo& x : p.photos)
        if (x.ticked)
            f.pictures.push_back({QDir::toNativeSeparators(x.path), picture_title(x.path)});
    for (const picture_entry& e : f.pictures)
        f.added_pictures.append(e.path);
    return f;
}

save_result register_proposal(shared_state& s, const proposal& p, const std::function<QDateTime()>& clock)
{
    // The mode is set first so that save_memo treats these fields as a new memo.
    s.edit_mode = edit_mode::sinki;
    return save_memo(s, fields_of(p), 0, clock);
}

} // namespace store::import
