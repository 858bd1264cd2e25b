/*
 * Walks the chosen memos one at a time. It reads each memo's image list and locates every picture
 * through the path map and the notebook's earlier places. Each picture found outside the notebook
 * is copied into it, and the list is rewritten only when an entry changed. The gathering object
 * holds the run's shared state: a cache from found path to copy, so a picture shared by several
 * memos is copied once, and a flag so the notebook's place is recorded once, before the first list
 * is written.
 */
#include "store/pictures/consolidate.h"

#include "store/files/backups.h"
#include "store/table/table_files.h"
#include "store/files/memo_files.h"
#include "store/pictures/image_list.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/picture_copies.h"

#include <QFileInfo>
#include <QHash>

namespace store {
namespace {

QString damaged_list(const QString& path)
{
    return QStringLiteral("画像リスト「%1」が壊れているため、そのままにしました。").arg(native(path));
}

class gathering {
public:
    gathering(const QString& app_dir, const path_map& map, const consolidation_hooks& hooks, const QDate& today)
        : app_dir_(app_dir), notebook_(QFileInfo(app_dir).canonicalFilePath()), hooks_(hooks), today_(today),
          locator_(map), spellings_(app_dir)
    {
        // Earlier places of the notebook let pictures stored under a former location of this
        // folder still resolve.
        locator_.set_places(earlier_places(app_dir), app_dir);
    }

    bool stop_asked() const { return hooks_.stop && hooks_.stop(); }

    // false when the run must end here: a stop, or a list that could not be written.
    bool gather_memo(const memo_rec& m, consolidation& out);

private:
    QString list_on_disk(const vvalue& memo_no) const;
    bool inside(const QString& path) const;
    bool gather_picture(picture_entry& p, const QString& memo_date, consolidation& out);
    bool write_list(const QString& path, const image_list& pictures, consolidation& out);

    QString app_dir_;
    QString notebook_;   // canonical, without the trailing "/"
    const consolidation_hooks& hooks_;
    QDate today_;
    picture_locator locator_;
    memo_spellings spellings_;
    QHash<QString, QString> copies_;   // picture found -> its copy, within this run
    bool place_recorded_ = false;
};

QString gathering::list_on_disk(const vvalue& memo_no) const
{
    // Prefers the list under its expected name, then the first other letter-case spelling found;
    // with neither, the expected path is returned and reading reports it as absent.
    const QString path = image_list_path(app_dir_, memo_no);
    if (QFileInfo(path).isFile())
        return path;
    const QStringList others = spellings_.others(path);
    return others.isEmpty() ? path : others.first();
}

bool gathering::inside(const QString& path) const
{
    // The trailing "/" keeps a sibling such as "notes2" from counting as inside "notes"; when the
    // notebook's canonical path is empty, nothing counts as inside.
    return !notebook_.isEmpty() && QFileInfo(path).canonicalFilePath().startsWith(notebook_ + QLatin1Char('/'));
}

// True when the entry now names a copy inside the notebook.
bool gathering::gather_picture(picture_entry& p, const QString& memo_date, consolidation& out)
{
    const located_picture where = locator_.locate(p.path);
    if (!where.found()) {
        out.missing.append(p.path);
        return false;
    }
    if (inside(where.path)) {
        out.inside += 1;
        return false;
    }
    const auto known = copies_.constFind(where.path);
    // A cached copy is reused only while it is still a file; otherwise the picture is copied again
    // and the cache entry replaced.
    if (known != copies_.constEnd() && QFileInfo(*known).isFile()) {
        out.reused += 1;
        p.path = *known;
        return true;
    }
    const copied_picture copy = copy_into_notebook(app_dir_, where.path, memo_date, today_);
    if (!copy.ok()) {
        out.failures.append(copy.error);
        return false;
    }
    (copy.reused ? out.reused : out.copied) += 1;
    copies_.insert(where.path, copy.path);
    p.path = copy.path;
    return true;
}

bool gathering::write_list(const QString& path, const image_list& pictures, consolidation& out)
{
    // Where the notebook is, so that the copies are found after a move.
    if (!place_recorded_) {
        record_place(app_dir_);
        place_recorded_ = true;
    }
    const result r = write_image_list(path, pictures);
    if (!r.ok) {
        out.error = r.error;
        return false;
    }
    out.memos_changed += 1;
    return true;
}

bool gathering::gather_memo(const memo_rec& m, consolidation& out)
{
    const QString path = list_on_disk(m.memo_no);
    const image_list_read read = read_image_list(path);
    out.memos += 1;
    // An unreadable or damaged list is left untouched and reported; returning true lets the run go
    // on to the next memo.
    if (!read.error.isEmpty() || read.damaged) {
        out.failures.append(read.error.isEmpty() ? damaged_list(path) : read.error);
        return true;
    }
    image_list pictures = read.pictures;
    bool changed = false;
    for (picture_entry& p : pictures) {
        // A memo stopped halfway keeps its list; the copies made are used again next time.
        if (stop_asked()) {
            out.stopped = true;
            return false;
        }
        // gather_picture comes before || so it runs for every picture even after an earlier one
        // changed the list.
        changed = gather_picture(p, m.date, out) || changed;
    }
    // A list with no changed entry is not rewritten; a failed write returns false and ends the
    // whole run.
    return !changed || write_list(path, pictures, out);
}

} // namespace

consolidation consolidate_pictures(const QString& app_dir, const std::vector<memo_rec>& memos, const path_map& map,
                                   const consolidation_hooks& hooks, const QDate& today)
{
    consolidation out;
    // A failed backup is only recorded; the gathering still goes ahead.
    const result backup = make_daily_backup(app_dir);
    if (!backup.ok)
        out.backup_error = backup.error;
    gathering g(app_dir, map, hooks, today);
    int done = 0;
    for (const memo_rec& m : memos) {
        if (g.stop_asked()) {
            out.stopped = true;
            break;
        }
        if (!g.gather_memo(m, out))
            break;
        if (hooks.progress)
            hooks.progress(++done);
    }
    return out;
}

} // namespace store
