/*
 * Finds other spellings of a memo file's name: folders beside memo_folder whose names share its
 * name_key, and files in them whose names share a key. memo_spellings reads app_dir and each such
 * folder once, records their device, inode and times, and maps each name key to full paths.
 * spellings_of keeps one instance for the last app_dir and rebuilds it once any recorded folder
 * has changed. The public lookups apply it only to paths that lie directly in a folder named
 * memo_folder.
 */
#include "memo_files.h"

#include "data_files.h"
#include "picture_paths.h"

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
        // Skips "." and "..".
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.append(QFile::decodeName(n));
    }
    ::closedir(dir);
    // Sorting makes the order of the memo folders, and of the paths under each key, the same from
    // one run to the next.
    names.sort();
    return names;
}

} // namespace

memo_spellings::memo_spellings(const QString& app_dir) : app_dir_(app_dir)
{
    struct stat st {};
    const QStringList top = read_names(app_dir, st);
    folders_.push_back({app_dir, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim});
    const QString key = name_key(memo_folder);
    // The program's own folder first, so that its files are tried first.
    QStringList memo_dirs;
    for (const QString& n : top)
        if (name_key(n) == key)
            memo_dirs.append(n);
    // Because the own folder is moved to the front, its paths come first under each key, and
    // others().first() prefers them.
    if (memo_dirs.removeAll(memo_folder) > 0)
        memo_dirs.prepend(memo_folder);
    for (const QString& d : memo_dirs) {
        const QString folder = app_dir + d;
        struct stat fst {};
        const QStringList names = read_names(folder, fst);
        // Entries that share the key but are not folders are passed over.
        if (!S_ISDIR(fst.st_mode))
            continue;
        folders_.push_back({folder, fst.st_dev, fst.st_ino, fst.st_mtim, fst.st_ctim});
        for (const QString& n : names) {
            const QString k = name_key(n);
            // The program's own names are found by a stat and kept nowhere, so
            // a memo folder written here costs no memory.
            if (d == memo_folder && k == n)
                continue;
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

bool memo_spellings::current() const
{
    for (const folder_state& f : folders_) {
        struct stat st;
        // Adding or removing an entry changes a folder's mtime, so any change to the folder list
        // or a folder's contents, or a folder replaced or gone, makes the cache stale.
        if (::stat(QFile::encodeName(f.path).constData(), &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino ||
            !same_time(st.st_mtim, f.mtime) || !same_time(st.st_ctim, f.ctime))
            return false;
    }
    return true;
}

QStringList memo_spellings::others(const QString& path) const
{
    if (by_name_.isEmpty())
        return {};
    // The key is taken from the file name only, and the asked-for path itself is dropped.
    QStringList out = by_name_.value(name_key(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
    out.removeAll(path);
    return out;
}

namespace {

std::mutex kept_mutex;

// The spellings of the notebook last asked about, while its folders are unchanged.
std::shared_ptr<const memo_spellings> spellings_of(const QString& app_dir)
{
    static QString kept_dir;
    static std::shared_ptr<const memo_spellings> kept;
    // The shared_ptr lets a caller keep using a set that another thread has just replaced.
    std::lock_guard<std::mutex> lock(kept_mutex);
    if (!kept || kept_dir != app_dir || !kept->current()) {
        kept = std::make_shared<const memo_spellings>(app_dir);
        kept_dir = app_dir;
    }
    return kept;
}

QStringList others_of(const QString& path)
{
    const qsizetype name_at = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype folder_at = name_at > 0 ? path.lastIndexOf(QLatin1Char('/'), name_at - 1) : -1;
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
    // The path itself wins when it is a file; with no other spelling it is returned unchanged.
    return others.isEmpty() ? path : others.first();
}

QStringList memo_file_spellings(const QString& path)
{
    QStringList out = others_of(path);
    // A dangling symlink fails QFileInfo::exists but is still listed, as a spelling that is taken
    // on disk.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        out.prepend(path);
    return out;
}

QStringList other_memo_file_spellings(const QString& path) { return others_of(path); }

} // namespace store
