#include "store/pictures/tree_walk.h"

#include <QFile>
#include <QFuture>
#include <QMutex>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <atomic>
#include <deque>
#include <dirent.h>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

bool is_dot_or_dot_dot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// What the threads of one walk share.
struct shared_walk {
    std::vector<QString> keys;     // the wanted keys, numbered
    QHash<QString, int> numbers;   // key -> its number
    // The keys made of ASCII only, as bytes: a file name of ASCII only is
    // matched against them without being decoded.
    QHash<QByteArray, int> ascii_numbers;
    QMutex lock;
    std::set<std::pair<dev_t, ino_t>> seen;
    work_control& control;

    bool first_visit(const struct stat& st)
    {
        const QMutexLocker locked(&lock);
        return seen.insert({st.st_dev, st.st_ino}).second;
    }
};

// One thread's share of a walk.
struct walk_part {
    std::vector<std::vector<found_file>> found;   // by key number
    std::vector<QString> folders;
};

// The number of a file name's key when it is wanted, or -1.
int wanted_key(const shared_walk& sw, const char* n)
{
    char folded[256];
    size_t len = 0;
    bool ascii = true;
    for (; n[len] && ascii; ++len) {
        const unsigned char c = static_cast<unsigned char>(n[len]);
        ascii = c < 0x80 && len < sizeof folded;
        if (ascii)
            folded[len] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
    }
    if (ascii) {
        while (len > 0 && (folded[len - 1] == ' ' || folded[len - 1] == '.'))
            --len;
        return sw.ascii_numbers.value(QByteArray::fromRawData(folded, qsizetype(len)), -1);
    }
    return sw.numbers.value(name_key(QFile::decodeName(n)), -1);
}

// Reads one folder: its sub-folders go to `subfolders`, its files are matched
// by name. A stat only for a folder, or where the entry's type is not given.
void read_folder(shared_walk& sw, walk_part& part, const QString& folder, std::vector<QString>& subfolders)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int index = int(part.folders.size());
    part.folders.push_back(folder);
    sw.control.done.fetch_add(1);
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (is_dot_or_dot_dot(n))
            continue;
        bool is_dir = e->d_type == DT_DIR;
        bool is_reg = e->d_type == DT_REG;
        bool stated = false;
        struct stat est;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN || is_dir) {
            if (::fstatat(::dirfd(dir), n, &est, 0) != 0)
                continue;
            stated = true;
            is_dir = S_ISDIR(est.st_mode);
            is_reg = S_ISREG(est.st_mode);
        }
        if (is_dir) {
            if (n[0] != '.' && sw.first_visit(est))
                subfolders.push_back(prefix + QFile::decodeName(n));
        } else if (is_reg) {
            const int key = wanted_key(sw, n);
            if (key < 0)
                continue;
            std::vector<found_file>& places = part.found[size_t(key)];
            if (places.size() < most_places)
                places.push_back({index, stated ? qint64(est.st_size) : -1, n});
        }
    }
    ::closedir(dir);
}

// Takes whole sub-trees from `tops` until none is left, each walked depth first.
void walk_tops(shared_walk& sw, walk_part& part, const std::vector<QString>& tops, std::atomic<size_t>& next)
{
    std::vector<QString> stack;
    for (size_t i = next.fetch_add(1); i < tops.size(); i = next.fetch_add(1)) {
        stack.push_back(tops[i]);
        while (!stack.empty()) {
            if (sw.control.stop.load())
                return;
            const QString folder = std::move(stack.back());
            stack.pop_back();
            read_folder(sw, part, folder, stack);
        }
    }
}

QString without_trailing_slash(QString root)
{
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

// The roots and the folders nearest them, read breadth first until there are
// enough sub-trees to share out; those not read yet are returned.
std::vector<QString> first_levels(shared_walk& sw, walk_part& part, const QStringList& roots, size_t enough)
{
    std::deque<QString> queue;
    for (const QString& r : roots) {
        const QString root = without_trailing_slash(r);
        struct stat st;
        // A root inside a tree already walked is walked once.
        if (::stat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode) && sw.first_visit(st))
            queue.push_back(root);
    }
    std::vector<QString> subfolders;
    while (!queue.empty() && queue.size() < enough && !sw.control.stop.load()) {
        const QString folder = std::move(queue.front());
        queue.pop_front();
        subfolders.clear();
        read_folder(sw, part, folder, subfolders);
        for (QString& f : subfolders)
            queue.push_back(std::move(f));
    }
    return {std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end())};
}

// The parts as one walk: folder numbers follow on, a name's places stay
// together by folder.
void merge_parts(tree_walk& walk, std::vector<walk_part>& parts, const std::vector<QString>& keys)
{
    for (walk_part& part : parts) {
        const int offset = int(walk.folders.size());
        for (QString& f : part.folders)
            walk.folders.push_back(std::move(f));
        for (size_t k = 0; k < keys.size(); ++k) {
            if (part.found[k].empty())
                continue;
            std::vector<found_file>& places = walk.found[keys[k]];
            for (found_file& f : part.found[k]) {
                if (places.size() >= most_places)
                    break;
                f.folder += offset;
                places.push_back(std::move(f));
            }
        }
    }
    walk.folders_read = int(walk.folders.size());
}

int worker_count(int threads) { return threads > 0 ? threads : std::clamp(QThread::idealThreadCount(), 1, 4); }

// Runs `share` on this thread and workers - 1 pool threads, and returns when
// all have ended. As the scan does: waiting runs a share no pool thread has
// taken yet, so work that itself runs on the pool cannot stall.
void on_workers(int workers, const std::function<void(int)>& share)
{
    // Each share ends with a release that this thread acquires after the
    // wait: what the shares wrote is then seen as written before, by a race
    // checker too (the future's own wait is inside Qt).
    std::atomic<int> ended{0};
    QList<QFuture<void>> others;
    for (int w = 1; w < workers; ++w)
        others.append(QtConcurrent::run([&share, &ended, w] {
            share(w);
            ended.fetch_add(1, std::memory_order_release);
        }));
    share(0);
    for (QFuture<void>& f : others)
        f.waitForFinished();
    [[maybe_unused]] const int shares_ended = ended.load(std::memory_order_acquire);
}

// The sizes of one folder's files, each looked up by name in the folder.
void read_sizes_in(const QString& folder, found_file* const* begin, found_file* const* end)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat st;
    for (; begin != end; ++begin)
        if (::fstatat(dir, (*begin)->name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            (*begin)->size = qint64(st.st_size);
    ::close(dir);
}

} // namespace

QString tree_walk::path_of(const found_file& f) const
{
    const QString& folder = folders[size_t(f.folder)];
    const QString name = QFile::decodeName(f.name.c_str());
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

bool walk_trees(tree_walk& walk, const QStringList& roots, work_control& control, int threads)
{
    const int workers = worker_count(threads);
    shared_walk sw{{}, {}, {}, {}, {}, control};
    for (auto it = walk.found.cbegin(); it != walk.found.cend(); ++it) {
        const QString& key = it.key();
        const int number = int(sw.keys.size());
        sw.keys.push_back(key);
        sw.numbers.insert(key, number);
        if (std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; }))
            sw.ascii_numbers.insert(key.toLatin1(), number);
    }
    std::vector<walk_part> parts(size_t(workers), walk_part{std::vector<std::vector<found_file>>(sw.keys.size()), {}});
    const std::vector<QString> tops = first_levels(sw, parts[0], roots, size_t(16 * workers));
    std::atomic<size_t> next{0};
    on_workers(workers, [&](int w) { walk_tops(sw, parts[size_t(w)], tops, next); });
    walk.found.clear();
    merge_parts(walk, parts, sw.keys);
    return !control.stop.load();
}

bool read_sizes(const tree_walk& walk, std::vector<found_file*> files, work_control& control, int threads)
{
    std::sort(files.begin(), files.end(), [](const found_file* a, const found_file* b) {
        return a->folder != b->folder ? a->folder < b->folder : a < b;
    });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::vector<size_t> starts;   // where each folder's files start, and the end
    for (size_t i = 0; i < files.size(); ++i)
        if (i == 0 || files[i]->folder != files[i - 1]->folder)
            starts.push_back(i);
    starts.push_back(files.size());
    std::atomic<size_t> next{0};
    on_workers(worker_count(threads), [&](int) {
        for (size_t i = next.fetch_add(1); i + 1 < starts.size() && !control.stop.load(); i = next.fetch_add(1))
            read_sizes_in(walk.folders[size_t(files[starts[i]]->folder)], files.data() + starts[i],
                          files.data() + starts[i + 1]);
    });
    return !control.stop.load();
}

std::optional<path_map_entry> entry_between(const path_parts& stored, const QString& found)
{
    const qsizetype keep = stored.root == QLatin1String("\\") ? 2
                           : (stored.root.isEmpty() || stored.root == QLatin1String("/")) ? 1
                                                                                        : 0;
    const QStringList here = split_path(found).parts;
    qsizetype same = 0;
    while (same < stored.parts.size() - keep && same < here.size() &&
           name_key(stored.parts.at(stored.parts.size() - 1 - same)) == name_key(here.at(here.size() - 1 - same)))
        ++same;
    if (stored.parts.size() - same < keep)
        return std::nullopt;
    path_parts from = stored;
    from.parts = stored.parts.mid(0, stored.parts.size() - same);
    return path_map_entry{
        with_trailing_separator(join_path(from)),
        with_trailing_separator(QLatin1Char('/') + here.mid(0, here.size() - same).join(QLatin1Char('/')))};
}

bool want_names(tree_walk& walk, const std::vector<missing_folder>& missing)
{
    for (const missing_folder& f : missing)
        for (const QString& n : f.names)
            walk.found.insert(name_key(n), {});
    walk.found.remove(QString());
    return !walk.found.isEmpty();
}

tree_search search_by_names(const std::vector<missing_folder>& missing, const QStringList& roots,
                            work_control& control, int most, const walk_counter& count)
{
    tree_search out;
    tree_walk walk;
    if (!want_names(walk, missing))
        return out;
    const bool whole = walk_trees(walk, roots, control);
    out.folders = walk.folders_read;
    const std::optional<folder_counts> counts = whole ? count(walk) : std::nullopt;
    if (!counts) {
        out.stopped = true;
        return out;
    }
    out.proposals = ranked_proposals(*counts, walk, most);
    return out;
}

namespace {

struct tally {
    path_map_entry entry;
    int pictures = 0;
    int from_parts = 0;
};

} // namespace

std::vector<mapping_proposal> ranked_proposals(const folder_counts& counts, const tree_walk& walk, int most)
{
    QHash<QString, int> by_entry;
    std::vector<tally> tallies;
    for (const auto& [f, count] : counts) {
        const path_parts stored = split_path(f->folder);
        for (auto it = count.cbegin(); it != count.cend(); ++it) {
            const std::optional<path_map_entry> e = entry_between(stored, walk.folders[size_t(it.key())]);
            if (!e || it.value() <= 0)
                continue;
            const QString id = folder_key(e->from) + QChar(0x1E) + e->to;
            int t = by_entry.value(id, -1);
            if (t < 0) {
                t = int(tallies.size());
                by_entry.insert(id, t);
                tallies.push_back({*e, 0, int(split_path(e->from).parts.size())});
            }
            tallies[size_t(t)].pictures += it.value();
        }
    }
    std::sort(tallies.begin(), tallies.end(), [](const tally& a, const tally& b) {
        if (a.pictures != b.pictures)
            return a.pictures > b.pictures;
        if (a.from_parts != b.from_parts)
            return a.from_parts < b.from_parts;
        return a.entry.from < b.entry.from || (a.entry.from == b.entry.from && a.entry.to < b.entry.to);
    });
    std::vector<mapping_proposal> out;
    for (const tally& t : tallies) {
        if (int(out.size()) >= most)
            break;
        out.push_back({t.entry, t.pictures});
    }
    return out;
}

QString folder_key(const QString& folder)
{
    const path_parts p = split_path(folder);
    QString key = p.root.toCaseFolded();
    for (const QString& part : p.parts) {
        key += QChar(0x1F);
        key += name_key(part);
    }
    return key;
}

} // namespace store
