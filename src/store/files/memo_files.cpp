/*
 * Finds memo files whose folder or name differs from the program's spelling only in letter case,
 * and caches that per notebook folder. memo_spellings reads the notebook folder and every entry
 * whose name_key matches memo_folder, records each folder's device, inode and times, and maps each
 * file name's key to the paths holding it. spellings_of keeps one such object under a mutex,
 * reusing it while current() holds or while only the notebook folder changed;
 * own_memo_files_changed restamps it after the program's own writes. others_of and
 * memo_file_on_disk stat the listed paths again before returning them.
 */
#include "store/files/memo_files.h"

#include "store/files/data_file_names.h"
#include "store/files/folder_names.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace store {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool is_file(const QString& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names of a folder's entries, and the folder's state when they were read.
QStringList read_names(const QString& folder, struct stat& st)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    ::fstat(::dirfd(dir), &st);
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.append(QFile::decodeName(n));
    }
    ::closedir(dir);
    // Sorted, so two readings of an unchanged folder compare equal with != and by_name_ lists fill
    // in name order.
    names.sort();
    return names;
}

// The entries of the notebook folder that may be memo folders: the
// program's own first, so that its files are tried first.
QStringList memo_folder_names(const QStringList& top)
{
    const QString key = name_key(memo_folder);
    QStringList memo_dirs;
    for (const QString& n : top)
        if (name_key(n) == key)
            memo_dirs.append(n);
    // The exact memo_folder spelling, when present, moves to the front; the other spellings keep
    // their sorted order.
    if (memo_dirs.removeAll(memo_folder) > 0)
        memo_dirs.prepend(memo_folder);
    return memo_dirs;
}

} // namespace

memo_spellings::memo_spellings(const QString& app_dir) : app_dir_(app_dir)
{
    struct stat st {};
    const QStringList top = read_names(app_dir, st);
    // folders_[0] is always the notebook folder; after_notebook_folder_change skips it and
    // restamps it by that index.
    folders_.push_back({app_dir, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim});
    const QStringList memo_dirs = memo_folder_names(top);
    candidates_ = memo_dirs;
    for (const QString& d : memo_dirs) {
        const QString folder = app_dir + d;
        struct stat fst {};
        const QStringList names = read_names(folder, fst);
        // A name that is no folder, or could not be opened, leaves fst zeroed, so it is skipped
        // here yet stays in candidates_.
        if (!S_ISDIR(fst.st_mode))
            continue;
        folders_.push_back({folder, fst.st_dev, fst.st_ino, fst.st_mtim, fst.st_ctim});
        for (const QString& n : names) {
            const QString k = name_key(n);
            // The program's own names are found by a stat and kept nowhere, so
            // a memo folder written here costs no memory.
            if (d == memo_folder && k == n)
                continue;
            // Paths under one key follow the order of memo_dirs, so the program's own memo folder
            // comes first.
            by_name_[k].append(folder + QLatin1Char('/') + n);
        }
    }
}

bool has_other_memo_folder(const QString& app_dir)
{
    struct stat st {};
    const QString key = name_key(memo_folder);
    for (const QString& n : read_names(app_dir, st))
        if (n != memo_folder && name_key(n) == key)
            return true;
    return false;
}

std::optional<memo_spellings> memo_spellings::after_notebook_folder_change() const
{
    // From 1: a change of the notebook folder itself is the one change allowed here.
    for (size_t i = 1; i < folders_.size(); ++i)
        if (!unchanged(folders_[i]))
            return std::nullopt;
    struct stat st {};
    const QStringList top = read_names(app_dir_, st);
    // The candidate names must match exactly, same spellings in the same order.
    if (memo_folder_names(top) != candidates_)
        return std::nullopt;
    // A name of a memo folder that was no folder must still be none.
    for (const QString& d : candidates_) {
        struct stat dst;
        const QString folder = app_dir_ + d;
        const bool listed = std::any_of(folders_.begin(), folders_.end(),
                                        [&](const folder_state& f) { return f.path == folder; });
        // A candidate that was not recorded as a folder then must not be one now, or its files
        // would be missing from by_name_.
        if (!listed && ::stat(QFile::encodeName(folder).constData(), &dst) == 0 && S_ISDIR(dst.st_mode))
            return std::nullopt;
    }
    memo_spellings out = *this;
    // Only the notebook folder's stamp is retaken, from the same listing just compared.
    out.folders_[0] = {app_dir_, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    return out;
}

memo_spellings memo_spellings::restamped() const
{
    memo_spellings out = *this;
    for (folder_state& f : out.folders_) {
        struct stat st;
        // A folder that cannot be stat'ed keeps its old stamp, so current() fails for it later and
        // forces a full read.
        if (::stat(QFile::encodeName(f.path).constData(), &st) != 0)
            continue;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.mtime = st.st_mtim;
        f.ctime = st.st_ctim;
    }
    return out;
}

bool memo_spellings::unchanged(const folder_state& f)
{
    struct stat st;
    // Size is not compared; a folder that can no longer be stat'ed counts as changed.
    return ::stat(QFile::encodeName(f.path).constData(), &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino &&
           same_time(st.st_mtim, f.mtime) && same_time(st.st_ctim, f.ctime);
}

bool memo_spellings::current() const
{
    return std::all_of(folders_.begin(), folders_.end(), unchanged);
}

QStringList memo_spellings::others(const QString& path) const
{
    if (by_name_.isEmpty())
        return {};
    // The key of the last path component; a path without '/' is taken whole.
    QStringList out = by_name_.value(name_key(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
    // The path itself is listed when it lies in the program's memo folder under a name unlike its
    // own key.
    out.removeAll(path);
    return out;
}

namespace {

// Guards kept_dir and kept together.
std::mutex kept_mutex;
// The spellings of the notebook last asked about, while its folders are unchanged.
QString kept_dir;
// Const and shared, so a caller keeps using its copy after the lock is released while another call
// replaces kept.
std::shared_ptr<const memo_spellings> kept;

std::shared_ptr<const memo_spellings> spellings_of(const QString& app_dir)
{
    std::lock_guard<std::mutex> lock(kept_mutex);
    if (kept && kept_dir == app_dir && kept->current())
        return kept;
    // Every write of the index or the settings changes the notebook folder;
    // only a change of its memo folders needs them read again.
    std::optional<memo_spellings> same;
    // Reuses the old map when only the notebook folder changed; otherwise every memo folder is
    // read again.
    if (kept && kept_dir == app_dir)
        same = kept->after_notebook_folder_change();
    kept = same ? std::make_shared<const memo_spellings>(std::move(*same))
                : std::make_shared<const memo_spellings>(app_dir);
    kept_dir = app_dir;
    return kept;
}

QStringList others_of(const QString& path)
{
    const qsizetype name_at = path.lastIndexOf(QLatin1Char('/'));
    // For "/a/nb/D/f.txt" with D equal to memo_folder, name_at is the last slash, folder_at the
    // one before D, and "/a/nb/" is the notebook folder passed on.
    const qsizetype folder_at = name_at > 0 ? path.lastIndexOf(QLatin1Char('/'), name_at - 1) : -1;
    // Only a path directly in a folder spelt exactly memo_folder is looked up; any other has no
    // other spellings.
    if (folder_at < 0 || QStringView(path).mid(folder_at + 1, name_at - folder_at - 1) != memo_folder)
        return {};
    QStringList out;
    for (const QString& p : spellings_of(path.left(folder_at + 1))->others(path))
        if (is_file(p))
            out.append(p);
    return out;
}

} // namespace

QString memo_file_on_disk(const QString& path)
{
    if (is_file(path))
        return path;
    const QStringList others = others_of(path);
    // The first other spelling wins, in others() order.
    return others.isEmpty() ? path : others.first();
}

QStringList other_memo_file_spellings(const QString& path) { return others_of(path); }

void own_memo_files_changed(const QString& app_dir)
{
    std::lock_guard<std::mutex> lock(kept_mutex);
    // Keeps the spellings and retakes every folder's stamp; a different notebook or none kept
    // leaves the cache alone.
    if (kept && kept_dir == app_dir)
        kept = std::make_shared<const memo_spellings>(kept->restamped());
}

} // namespace store
