#include "store/pictures/relink.h"

#include "store/pictures/tree_walk.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <algorithm>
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
    if (a.size != b.size)
        return false;
    const QByteArray ha = hashes.of(walk.path_of(a));
    return !ha.isEmpty() && ha == hashes.of(walk.path_of(b));
}

// How many folder names a stored folder and a folder here share from their
// ends ("D:\Pictures\2005\" and "/media/x/Pictures/2005": two).
int same_ending(const QStringList& stored, const QStringList& here)
{
    int same = 0;
    while (same < stored.size() && same < here.size() &&
           name_key(stored.at(stored.size() - 1 - same)) == name_key(here.at(here.size() - 1 - same)))
        ++same;
    return same;
}

// Where one stored folder's missing names were found, each folder once a name,
// and how well each folder here stands for the stored folder: first by how
// many of the names it holds, then by how many folder names it shares.
struct folder_finds {
    std::vector<std::vector<const found_file*>> places;   // one list a name
    QHash<int, int> rank;   // folder -> its standing; higher is better
};

folder_finds finds_of(const missing_folder& f, const tree_walk& walk)
{
    folder_finds out;
    QHash<int, int> held;
    for (const QString& n : f.names) {
        std::vector<const found_file*> places;
        const auto it = walk.found.constFind(name_key(n));
        if (it != walk.found.cend())
            for (const found_file& where : *it)
                if (places.empty() || places.back()->folder != where.folder) {
                    places.push_back(&where);
                    held[where.folder] += 1;
                }
        out.places.push_back(std::move(places));
    }
    const QStringList stored = split_path(f.folder).parts;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        out.rank.insert(it.key(), it.value() * 256 +
                                      std::min(255, same_ending(stored, split_path(walk.folders[size_t(it.key())]).parts)));
    return out;
}

// How many of a stored folder's pictures each folder here resolves: a name
// counts in the folder that stands best for its stored folder (in each, when
// several stand as well), and elsewhere only with the same size and content
// as there.
QHash<int, int> resolved_by(const folder_finds& finds, const tree_walk& walk, content_hashes& hashes)
{
    QHash<int, int> count;
    for (const std::vector<const found_file*>& places : finds.places) {
        int best = 0;
        for (const found_file* p : places)
            best = std::max(best, finds.rank.value(p->folder));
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

} // namespace

tree_search relink_by_name_and_size(const std::vector<missing_folder>& missing, const QStringList& roots,
                                    work_control& control, int most)
{
    tree_search out;
    tree_walk walk;
    if (!want_names(walk, missing))
        return out;
    const bool whole = walk_trees(walk, roots, control);
    out.folders = walk.folders_read;
    if (!whole) {
        out.stopped = true;
        return out;
    }
    content_hashes hashes;
    folder_counts counts;
    for (const missing_folder& f : missing) {
        if (control.stop.load()) {
            out.stopped = true;
            return out;
        }
        counts.emplace_back(&f, resolved_by(finds_of(f, walk), walk, hashes));
    }
    out.proposals = ranked_proposals(counts, walk, most);
    return out;
}

} // namespace store
