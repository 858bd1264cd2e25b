/*
 * Finds on this machine the pictures that memos store by path, including paths from another system
 * (drive letters, UNC shares, backslashes) or from an earlier notebook folder. A stored path is
 * split into a root and components, and each component is compared by its name_key. The map entry
 * whose source holds the path most deeply rewrites it to that entry's target, repeatedly. Each
 * target is then resolved here component by component, taking the exact name first and otherwise a
 * name with the same key. picture_locator::impl caches folder listings, resolved folders and
 * resolved stored folders: snapshot mode trusts them, while checked mode revalidates every hit
 * with stat and clears the caches when they grow. One run-wide locator behind a mutex serves
 * locate_picture; set_picture_map replaces it and set_notebook_places updates its places.
 */
#include "store/pictures/picture_paths.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// A backslash separates only in Windows-style paths; in a POSIX path it is part of a name.
bool is_separator(QChar c, bool windows) { return c == QLatin1Char('/') || (windows && c == QLatin1Char('\\')); }

bool is_drive(const QString& path)
{
    // An ASCII letter followed by ":" starts a drive path, as "C:" or "c:\x"; a non-ASCII letter
    // does not.
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).unicode() < 0x80 && path.at(0).isLetter();
}

// Case-folded, so "C:" and "c:" are one root.
QString root_key(const QString& root) { return root.toCaseFolded(); }

struct keyed_path {
    QString root;
    QStringList keys;
};

keyed_path keyed(const path_parts& p)
{
    keyed_path k{root_key(p.root), {}};
    k.keys.reserve(p.parts.size());
    for (const QString& part : p.parts)
        k.keys.append(name_key(part));
    return k;
}

// The fewest components a prefix keeps: a UNC prefix names its server and share.
int min_parts(const QString& root) { return root == QLatin1String("\\\\") ? 2 : 0; }

// True when the roots match and each prefix key equals the path's key at the same place. A path
// holds itself, and a prefix with no keys holds every path on its root.
bool holds(const keyed_path& prefix, const keyed_path& path)
{
    if (prefix.root != path.root || prefix.keys.size() > path.keys.size())
        return false;
    for (qsizetype i = 0; i < prefix.keys.size(); ++i)
        if (prefix.keys.at(i) != path.keys.at(i))
            return false;
    return true;
}

struct file_status {
    bool exists = false;
    bool dir = false;
    bool file = false;
};

file_status status_of(const QByteArray& native)
{
    // stat follows symlinks, so a link reports its target's kind; any failure, including a
    // dangling link, reads as not existing.
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

bool is_file(const QString& path) { return status_of(QFile::encodeName(path)).file; }

// Same device and inode with unchanged modification and change times means a kept listing still
// describes the folder.
struct signature {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const signature& o) const
    {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

signature signature_of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim}; }

// One folder's names, found by their Windows key. Names sharing a key are
// chained in name order, so that the choice among them never depends on the
// order the file system lists them in.
struct listing {
    struct entry {
        QString name;
        // d_type from readdir; any value other than DT_DIR or DT_REG makes find_in stat the entry.
        unsigned char type;
    };
    signature sig;
    std::vector<entry> entries;
    // next[i] is the entry after i among names sharing a key, or -1 at the end of the chain; first
    // maps each key to the head of its chain.
    std::vector<int> next;
    QHash<QString, int> first;
};

// Returns null when the folder cannot be opened. The signature is taken from the open directory
// itself, so it describes the folder that is actually read.
std::shared_ptr<listing> read_listing(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return nullptr;
    auto l = std::make_shared<listing>();
    struct stat st;
    if (::fstat(::dirfd(dir), &st) == 0)
        l->sig = signature_of(st);
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        // Skips only "." and ".."; hidden names are listed.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        l->entries.push_back({QFile::decodeName(n), e->d_type});
    }
    ::closedir(dir);
    const int n = int(l->entries.size());
    l->next.assign(size_t(n), -1);
    l->first.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString& name = l->entries[size_t(i)].name;
        const QString key = name_key(name);
        // A name with an empty key can never be asked for, so it joins no chain.
        if (key.isEmpty())
            continue;
        auto it = l->first.find(key);
        if (it == l->first.end()) {
            l->first.insert(key, i);
            continue;
        }
        // Names sharing a key are rare; their chain is kept in name order.
        int* link = &it.value();
        // Walks to the first name not less than the new one and splices the new entry in before
        // it. For example, chain "B", "d" with a new "a" becomes "B", "a", "d", because the
        // comparison is by UTF-16 code unit.
        while (*link >= 0 && l->entries[size_t(*link)].name < name)
            link = &l->next[size_t(*link)];
        l->next[size_t(i)] = *link;
        *link = i;
    }
    return l;
}

QString child(const QString& folder, const QString& name)
{
    // Joins with exactly one "/", so "/" and "x" give "/x".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

path_parts split_path(const QString& path)
{
    path_parts p;
    qsizetype start = 0;
    bool windows = true;
    // Two leading separators of either kind give a UNC root of two backslashes. A drive keeps its
    // two characters. A single "/" is a POSIX root, the only case where a backslash stops
    // separating. A single backslash is a rooted Windows path, and anything else is relative with
    // an empty root.
    if (path.size() >= 2 && is_separator(path.at(0), true) && is_separator(path.at(1), true)) {
        p.root = QStringLiteral("\\\\");
        start = 2;
    } else if (is_drive(path)) {
        p.root = path.left(2);
        start = 2;
    } else if (path.startsWith(QLatin1Char('/'))) {
        p.root = QStringLiteral("/");
        start = 1;
        windows = false;
    } else if (path.startsWith(QLatin1Char('\\'))) {
        p.root = QStringLiteral("\\");
        start = 1;
    }
    // ".." never pops below keep components. A UNC path therefore keeps its server and share, and
    // other roots stop at the root: "/a/../../b" gives root "/" with the single part "b".
    const int keep = min_parts(p.root);
    const qsizetype n = path.size();
    qsizetype i = start;
    // The loop runs up to i == n so that the last component, which ends at the end of the string,
    // is taken. Empty pieces from doubled separators and "." are dropped.
    while (i <= n) {
        qsizetype j = i;
        while (j < n && !is_separator(path.at(j), windows))
            ++j;
        const QStringView part = QStringView(path).mid(i, j - i);
        if (part == QLatin1String("..")) {
            if (p.parts.size() > keep)
                p.parts.removeLast();
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            p.parts.append(part.toString());
        }
        i = j + 1;
    }
    return p;
}

// Root "C:" with parts "a", "b" gives "C:\a\b"; root "/" gives "/a/b"; a UNC root gives two
// backslashes, then "server\share".
QString join_path(const path_parts& p)
{
    const QChar sep = p.root == QLatin1String("/") ? QLatin1Char('/') : QLatin1Char('\\');
    QString out = p.root;
    if (is_drive(p.root))
        out += sep;
    out += p.parts.join(sep);
    return out;
}

namespace {
qsizetype last_separator(const QString& path)
{
    // Backslashes count only when the path is not plain POSIX.
    const bool windows = !path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"));
    qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    if (windows)
        i = std::max(i, path.lastIndexOf(QLatin1Char('\\')));
    // For a bare "C:name" the cut falls after the colon, so stored_folder gives "C:" and
    // stored_name gives "name". With no separator the result is -1, so the folder is empty and the
    // name is the whole path.
    if (i < 0 && is_drive(path))
        i = 1;
    return i;
}
} // namespace

QString stored_folder(const QString& path) { return path.left(last_separator(path) + 1); }

QString stored_name(const QString& path) { return path.mid(last_separator(path) + 1); }

bool folder_holds(const QString& prefix, const QString& path)
{
    const path_parts pre = split_path(prefix);
    // An empty prefix, or a UNC root with less than a server and share, holds nothing, while "/"
    // or "C:" alone holds every path on that root.
    if (pre.parts.size() < min_parts(pre.root) || (pre.root.isEmpty() && pre.parts.isEmpty()))
        return false;
    return holds(keyed(pre), keyed(split_path(path)));
}

QString with_trailing_separator(const QString& folder)
{
    // Adds "/" only to a plain POSIX absolute path and a backslash to anything else, relative
    // names included. An empty folder stays empty.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    const bool here = folder.startsWith(QLatin1Char('/')) && !folder.startsWith(QLatin1String("//"));
    return folder + (here ? QLatin1Char('/') : QLatin1Char('\\'));
}

struct picture_locator::impl {
    // Cap on kept listings in checked mode; the resolved-folder and stored-folder caches are
    // capped at 16 times this.
    static constexpr qsizetype most_kept = 256;
    struct prepared {
        keyed_path from;
        QString to;
    };
    path_map map;
    // One prepared entry per map entry in the same order, so an index into entries is also an
    // index into map.
    std::vector<prepared> entries;
    listings mode;
    // Listings by folder path here: reused for good in snapshot mode, and while their signature
    // holds in checked mode.
    QHash<QString, std::shared_ptr<listing>> listings_kept;
    // A folder as it was asked for (components as written) -> the folder found
    // for it; in a snapshot also the folders that were not found (null).
    QHash<QString, QString> folders;
    // The folder part of a stored path, as stored -> the folder here it maps
    // to, so that the pictures of one folder cost a stat each. `none` when no
    // entry can apply and the path is not one of this machine.
    struct stored_folder_here {
        QString dir;
        bool none = false;
    };
    QHash<QString, stored_folder_here> stored_folders;
    // Folded roots of all entries; a non-POSIX stored folder whose root none of them shares cannot
    // be found here.
    QSet<QString> entry_roots;
    std::vector<QStringList> earlier;   // the components of each earlier notebook folder
    // Today's notebook folder, under which paths of the earlier folders are looked for.
    QString here;

    impl(path_map m, listings md) : map(std::move(m)), mode(md)
    {
        // An entry whose source names no folder, or whose target is not a POSIX absolute path,
        // gets the root "\x01". split_path never produces that root, so the entry never matches,
        // yet its index still lines up with map.
        for (const path_map_entry& e : map) {
            const path_parts p = split_path(e.from);
            // An entry naming no folder would swallow every path.
            if (p.parts.size() < min_parts(p.root) || (p.root.isEmpty() && p.parts.isEmpty()) ||
                !e.to.startsWith(QLatin1Char('/')))
                entries.push_back({{QStringLiteral("\x01"), {}}, e.to});
            else
                entries.push_back({keyed(p), e.to});
            entry_roots.insert(entries.back().from.root);
        }
    }

    // The entry with the most source components wins; at equal depth the earlier entry stays.
    // Returns -1 when none holds the path.
    int longest_entry(const keyed_path& path) const
    {
        int best = -1;
        for (int i = 0; i < int(entries.size()); ++i) {
            const keyed_path& from = entries[size_t(i)].from;
            if (holds(from, path) && (best < 0 || from.keys.size() > entries[size_t(best)].from.keys.size()))
                best = i;
        }
        return best;
    }

    std::shared_ptr<listing> listing_of(const QString& folder)
    {
        // In checked mode a kept listing is reused only while the folder's signature matches; a
        // changed or vanished folder is read again.
        auto it = listings_kept.find(folder);
        if (it != listings_kept.end()) {
            if (mode == listings::snapshot)
                return it.value();
            struct stat st;
            if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && signature_of(st) == it.value()->sig)
                return it.value();
            listings_kept.erase(it);
        }
        std::shared_ptr<listing> l = read_listing(folder);
        if (!l)
            return l;
        // A run-wide locator keeps what one memo's pictures need, not every
        // folder ever visited.
        if (mode == listings::checked && listings_kept.size() >= most_kept) {
            listings_kept.clear();
            folders.clear();
            stored_folders.clear();
        }
        listings_kept.insert(folder, l);
        return l;
    }

    // The entry of folder named like name (the exact name first), of the kind wanted.
    QString find_in(const QString& folder, const QString& name, bool want_dir)
    {
        std::shared_ptr<listing> l = listing_of(folder);
        if (!l)
            return {};
        const QString key = name_key(name);
        if (key.isEmpty())
            return {};
        // d_type settles plain folders and files directly; any other type costs a stat that
        // follows links.
        auto kind_fits = [&](const listing::entry& e) {
            if (e.type == DT_DIR)
                return want_dir;
            if (e.type == DT_REG)
                return !want_dir;
            // A link or a file system that does not tell: ask for the file itself.
            const file_status s = status_of(QFile::encodeName(child(folder, e.name)));
            return want_dir ? s.dir : s.file;
        };
        int chosen = -1;
        // Walks the key's chain in name order. An exact, case-sensitive match of the right kind
        // returns at once; otherwise the first fitting name in the chain is kept.
        for (int i = l->first.value(key, -1); i >= 0; i = l->next[size_t(i)]) {
            const listing::entry& e = l->entries[size_t(i)];
            if (!kind_fits(e))
                continue;
            if (e.name == name)
                return child(folder, e.name);
            if (chosen < 0)
                chosen = i;
        }
        return chosen < 0 ? QString() : child(folder, l->entries[size_t(chosen)].name);
    }

    // The folder here for components [0, count) of parts, each matched
    // without regard to case where the exact name is missing.
    QString folder_for(const QStringList& parts, qsizetype count)
    {
        // Zero components is the root "/". The cache key joins the components as asked, so each
        // spelling of a folder is cached separately.
        if (count == 0)
            return QStringLiteral("/");
        QString asked;
        for (qsizetype i = 0; i < count; ++i)
            asked += QLatin1Char('/') + parts.at(i);
        auto it = folders.find(asked);
        if (it != folders.end()) {
            if (mode == listings::snapshot)
                return it.value();
            if (status_of(QFile::encodeName(it.value())).dir)
                return it.value();
            folders.erase(it);
        }
        // Resolves the parent first, recursively and through the same cache, so sibling lookups
        // share the work; an unresolved parent ends the lookup with an empty result.
        const QString parent = folder_for(parts, count - 1);
        const QString found = parent.isEmpty() ? QString() : find_in(parent, parts.at(count - 1), true);
        if (mode == listings::checked && folders.size() >= 16 * most_kept)
            folders.clear();
        // Checked mode caches only hits, so a folder created later can still be found; a snapshot
        // also remembers misses as empty strings.
        if (!found.isEmpty() || mode == listings::snapshot)
            folders.insert(asked, found);
        return found;
    }

    QString find_here(const QString& absolute, bool want_dir)
    {
        const file_status s = status_of(QFile::encodeName(absolute));
        // A path that exists as written, of the wanted kind, is used with no listing at all.
        if (want_dir ? s.dir : s.file)
            return absolute;
        const path_parts p = split_path(absolute);
        // A path with no components is the root, so a folder "/" is found and a file never is.
        if (p.parts.isEmpty())
            return want_dir ? QStringLiteral("/") : QString();
        const QString folder = folder_for(p.parts, p.parts.size() - 1);
        if (folder.isEmpty())
            return {};
        return find_in(folder, p.parts.last(), want_dir);
    }

    // A picture: first through the folder its stored folder was found at.
    located_picture locate_file(const QString& stored)
    {
        // Plain POSIX paths and paths with no separator bypass the per-folder cache and go
        // straight to locate.
        if (stored.isEmpty() || (stored.startsWith(QLatin1Char('/')) && !stored.startsWith(QLatin1String("//"))))
            return locate(stored, false);
        const qsizetype cut = last_separator(stored) + 1;
        if (cut <= 0)
            return locate(stored, false);
        const QString folder = stored.left(cut);
        // A copy: a lookup below may empty the kept folders.
        stored_folder_here f;
        if (const auto it = stored_folders.constFind(folder); it != stored_folders.cend()) {
            f = it.value();
        } else {
            if (mode == listings::checked && stored_folders.size() >= 16 * most_kept)
                stored_folders.clear();
            // A non-POSIX folder whose root no entry has cannot be found here, and that verdict is
            // cached. Otherwise the folder is located once, for all of its pictures.
            f.none = !entry_roots.contains(root_key(split_path(folder).root));
            if (!f.none)
                f.dir = locate(folder, true).path;
            stored_folders.insert(folder, f);
        }
        if (f.none)
            return {};
        if (!f.dir.isEmpty()) {
            const QString name = stored.mid(cut);
            // A snapshot answers from the folder's listing, read once for all
            // its pictures; otherwise the file itself is asked.
            if (mode == listings::checked) {
                const QString exact = child(f.dir, name);
                if (status_of(QFile::encodeName(exact)).file)
                    return {exact, {}};
            }
            const QString found = find_in(f.dir, name, false);
            if (!found.isEmpty())
                return {found, {}};
            // A miss in checked mode drops the cached folder so the next picture from it looks the
            // folder up again; the full locate below still runs for this picture.
            if (mode == listings::checked)
                stored_folders.remove(folder);
        }
        return locate(stored, false);
    }

    // A path under an earlier notebook folder, looked for under today's.
    QString in_notebook_here(const QString& stored, bool want_dir)
    {
        if (earlier.empty() || !stored.startsWith(QLatin1Char('/')) || stored.startsWith(QLatin1String("//")))
            return {};
        const QStringList parts = split_path(stored).parts;
        for (const QStringList& e : earlier) {
            // An earlier folder applies only when its components are an exact, case-sensitive
            // prefix that is strictly shorter than the stored path. With earlier "/old/nb" and
            // here "/new/nb", "/old/nb/pictures/a.jpg" is tried as "/new/nb/pictures/a.jpg".
            if (e.size() >= parts.size() || !std::equal(e.begin(), e.end(), parts.begin()))
                continue;
            QString moved = here;
            for (qsizetype i = e.size(); i < parts.size(); ++i)
                moved = child(moved, parts.at(i));
            const QString found = find_here(moved, want_dir);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }

    located_picture locate(const QString& stored, bool want_dir)
    {
        located_picture out;
        if (stored.isEmpty())
            return out;
        // Earlier notebook folders are tried before the path as written, so a copy under today's
        // notebook wins over an old file that still exists at its stored place.
        out.path = in_notebook_here(stored, want_dir);
        if (out.found())
            return out;
        if (stored.startsWith(QLatin1Char('/')) && !stored.startsWith(QLatin1String("//"))) {
            const file_status s = status_of(QFile::encodeName(stored));
            if (want_dir ? s.dir : s.file) {
                out.path = stored;
                return out;
            }
        }
        const path_parts parts = split_path(stored);
        keyed_path current = keyed(parts);
        path_parts current_parts = parts;
        // used marks every entry applied so far; meeting one a second time means the entries map
        // paths around in a cycle, which loop_message reports.
        std::vector<bool> used(entries.size(), false);
        int last = -1;
        for (int e = longest_entry(current); e >= 0; e = longest_entry(current)) {
            if (e == last)
                break;   // an entry whose folder lies inside its own source
            if (used[size_t(e)]) {
                out.problem = loop_message(used, e);
                break;
            }
            used[size_t(e)] = true;
            last = e;
            const prepared& m = entries[size_t(e)];
            QString mapped = m.to;
            // Components beyond the entry's source depth are appended to its target: an entry from
            // "C:\Photos" to "/home/u/p" maps "C:\Photos\trip\a.jpg" to "/home/u/p/trip/a.jpg".
            for (qsizetype i = m.from.keys.size(); i < current_parts.parts.size(); ++i)
                mapped = child(mapped, current_parts.parts.at(i));
            out.path = find_here(mapped, want_dir);
            if (out.found())
                return out;
            // On a miss the mapped path is split again, so a further entry whose source holds the
            // target can map it once more.
            current_parts = split_path(mapped);
            current = keyed(current_parts);
        }
        // A path of this machine whose folders or name changed letter case.
        if (parts.root == QLatin1String("/")) {
            out.path = find_here(join_path(parts), want_dir);
            if (out.found())
                out.problem.clear();
        }
        return out;
    }

    QString loop_message(const std::vector<bool>& used, int again) const
    {
        // Names the sources of the applied entries by index into map, which lines up with entries.
        QStringList froms;
        for (size_t i = 0; i < used.size(); ++i)
            if (used[i])
                froms.append(QStringLiteral("「%1」").arg(map[i].from));
        if (!used[size_t(again)])
            froms.append(QStringLiteral("「%1」").arg(map[size_t(again)].from));
        return QStringLiteral("画像の場所の対応が循環しています：%1").arg(froms.join(QStringLiteral("、")));
    }
};

picture_locator::picture_locator(path_map map, listings mode) : d(std::make_unique<impl>(std::move(map), mode)) {}
picture_locator::~picture_locator() = default;

// Files go through the stored-folder cache; folders go straight to locate.
located_picture picture_locator::locate(const QString& stored) { return d->locate_file(stored); }

QString picture_locator::locate_folder(const QString& stored) { return d->locate(stored, true).path; }

const path_map& picture_locator::map() const { return d->map; }

// Only plain POSIX earlier folders are kept. The stored-folder cache is cleared because its
// answers came through the old places; resolved folders are cleared too, while listings are kept.
void picture_locator::set_places(const QStringList& earlier, const QString& here)
{
    d->earlier.clear();
    for (const QString& e : earlier)
        if (e.startsWith(QLatin1Char('/')) && !e.startsWith(QLatin1String("//")))
            d->earlier.push_back(split_path(e).parts);
    d->here = here;
    d->folders.clear();
    d->stored_folders.clear();
}

namespace {
// Guards the run-wide locator and the two remembered place values.
std::mutex run_wide_mutex;
std::unique_ptr<picture_locator>& run_wide()
{
    static std::unique_ptr<picture_locator> locator = std::make_unique<picture_locator>();
    return locator;
}
QStringList run_wide_earlier;
QString run_wide_here;
// Read without the lock: a path that exists as written is used at once only
// while no earlier notebook folder could claim it.
std::atomic<bool> run_wide_has_places{false};
} // namespace

void set_picture_map(const path_map& map)
{
    std::lock_guard<std::mutex> lock(run_wide_mutex);
    // A new locator starts with empty caches and then receives the remembered places, so changing
    // the map keeps them.
    run_wide() = std::make_unique<picture_locator>(map);
    run_wide()->set_places(run_wide_earlier, run_wide_here);
}

void set_notebook_places(const QStringList& earlier, const QString& here)
{
    std::lock_guard<std::mutex> lock(run_wide_mutex);
    run_wide_earlier = earlier;
    run_wide_here = here;
    run_wide()->set_places(earlier, here);
    // Set under the lock, after the locator already holds the places.
    run_wide_has_places = !earlier.isEmpty();
}

path_map picture_map()
{
    std::lock_guard<std::mutex> lock(run_wide_mutex);
    return run_wide()->map();
}

located_picture locate_picture(const QString& stored)
{
    // The common case, a path of this machine that exists, takes no lock.
    if (!run_wide_has_places && stored.startsWith(QLatin1Char('/')) && is_file(stored))
        return {stored, {}};
    // Every other lookup runs under the mutex, so the locator's caches are never used by two
    // threads at once.
    std::lock_guard<std::mutex> lock(run_wide_mutex);
    return run_wide()->locate(stored);
}

} // namespace store
