#include "store/pictures/relink.h"

#include "store/pictures/tree_walk.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace store {
namespace {

// SHA-256 of a file, read once a search; empty when it cannot be read.
class content_hashes {
public:
    QByteArray of(const QString& path)
    {
        auto it = kept_.find(path);
        if (it == kept_.end())
            it = kept_.insert(path, read(path));
        return *it;
    }

private:
    static QByteArray read(const QString& path)
    {
        // Non-blocking: a pipe put in a file's place since the walk would wait.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        char buf[65536];
        for (;;) {
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                ::close(fd);
                return {};
            }
            if (r == 0)
                break;
            h.addData(QByteArrayView(buf, r));
        }
        ::close(fd);
        return h.result();
    }

    QHash<QString, QByteArray> kept_;
};

bool same_content(const tree_walk& walk, const found_file& a, const found_file& b, content_hashes& hashes)
{
    if (a.size < 0 || a.size != b.size)
        return false;
    const QByteArray ha = hashes.of(walk.path_of(a));
    return !ha.isEmpty() && ha == hashes.of(walk.path_of(b));
}

QStringList keys_of(const QString& folder)
{
    QStringList keys = split_path(folder).parts;
    for (QString& k : keys)
        k = name_key(k);
    return keys;
}

// The folder names of the folders read, as keys, each folder split once.
class folder_keys {
public:
    explicit folder_keys(const tree_walk& walk) : walk_(walk), keys_(walk.folders.size()) {}
    const QStringList& of(int folder)
    {
        std::optional<QStringList>& k = keys_[size_t(folder)];
        if (!k)
            k = keys_of(walk_.folders[size_t(folder)]);
        return *k;
    }

private:
    const tree_walk& walk_;
    std::vector<std::optional<QStringList>> keys_;
};

// How many folder names a stored folder and a folder here share from their
// ends ("D:\Pictures\2005\" and "/media/x/Pictures/2005": two).
int same_ending(const QStringList& stored, const QStringList& here)
{
    int same = 0;
    while (same < stored.size() && same < here.size() &&
           stored.at(stored.size() - 1 - same) == here.at(here.size() - 1 - same))
        ++same;
    return same;
}

// Where one stored folder's missing names were found, each folder once a name,
// and how well each folder here stands for the stored folder: first by how
// many of the names it holds, then by how many folder names it shares.
struct folder_finds {
    std::vector<std::vector<found_file*>> places;   // one list a name
    QHash<int, int> rank;   // folder -> its standing; higher is better
};

folder_finds finds_of(const missing_folder& f, tree_walk& walk, folder_keys& keys)
{
    folder_finds out;
    QHash<int, int> held;
    for (const QString& n : f.names) {
        std::vector<found_file*> places;
        const auto it = walk.found.find(name_key(n));
        if (it != walk.found.end())
            for (found_file& where : *it)
                if (places.empty() || places.back()->folder != where.folder) {
                    places.push_back(&where);
                    held[where.folder] += 1;
                }
        out.places.push_back(std::move(places));
    }
    const QStringList stored = keys_of(f.folder);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        out.rank.insert(it.key(), it.value() * 256 + std::min(255, same_ending(stored, keys.of(it.key()))));
    return out;
}

int best_rank(const folder_finds& finds, const std::vector<found_file*>& places)
{
    int best = 0;
    for (const found_file* p : places)
        best = std::max(best, finds.rank.value(p->folder));
    return best;
}

// The files whose sizes decide something: those of a name found in folders
// that do not all stand as well for the stored folder. A name found only
// where it stands best counts without its size.
void add_undecided(const folder_finds& finds, std::vector<found_file*>& undecided)
{
    for (const std::vector<found_file*>& places : finds.places) {
        const int best = best_rank(finds, places);
        if (std::all_of(places.begin(), places.end(), [&](const found_file* p) { return finds.rank.value(p->folder) == best; }))
            continue;
        for (found_file* p : places)
            if (p->size < 0)
                undecided.push_back(p);
    }
}

// How many of a stored folder's pictures each folder here resolves: a name
// counts in the folder that stands best for its stored folder (in each, when
// several stand as well), and elsewhere only with the same size and content
// as there.
QHash<int, int> resolved_by(const folder_finds& finds, const tree_walk& walk, content_hashes& hashes)
{
    QHash<int, int> count;
    for (const std::vector<found_file*>& places : finds.places) {
        const int best = best_rank(finds, places);
        std::vector<const found_file*> chosen;
        for (const found_file* p : places)
            if (finds.rank.value(p->folder) == best)
                chosen.push_back(p);
        for (const found_file* p : places) {
            const bool counts = finds.rank.value(p->folder) == best ||
                                std::any_of(chosen.begin(), chosen.end(), [&](const found_file* c) {
                                    return same_content(walk, *p, *c, hashes);
                                });
            if (counts)
                count[p->folder] += 1;
        }
    }
    return count;
}

// The standings first, for every stored folder, so that only the sizes they
// leave open are read, all in one pass over their folders.
std::optional<folder_counts> counts_by_name_and_size(const std::vector<missing_folder>& missing, tree_walk& walk,
                                                     work_control& control)
{
    folder_keys keys(walk);
    std::vector<folder_finds> finds;
    finds.reserve(missing.size());
    std::vector<found_file*> undecided;
    for (const missing_folder& f : missing) {
        finds.push_back(finds_of(f, walk, keys));
        add_undecided(finds.back(), undecided);
    }
    if (!read_sizes(walk, std::move(undecided), control))
        return std::nullopt;
    content_hashes hashes;
    folder_counts counts;
    for (size_t i = 0; i < missing.size(); ++i) {
        if (control.stop.load())
            return std::nullopt;
        counts.emplace_back(&missing[i], resolved_by(finds[i], walk, hashes));
    }
    return counts;
}

} // namespace

tree_search relink_by_name_and_size(const std::vector<missing_folder>& missing, const QStringList& roots,
                                    work_control& control, int most)
{
    return search_by_names(missing, roots, control, most,
                           [&](tree_walk& walk) { return counts_by_name_and_size(missing, walk, control); });
}

} // namespace store
