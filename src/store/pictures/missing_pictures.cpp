/*
 * Finds which pictures named in the memos' image lists cannot be found, and helps pick map entries
 * that would find them. scan_pictures splits the memo numbers into chunks of 64, which up to a few
 * threads take from one shared atomic counter. Each thread reads lists with its own locator and
 * buffer and gathers counts and missing pictures, grouped by stored folder, in its own scan_part;
 * merged_missing joins the parts once every thread has finished. count_found,
 * partial_folder_problem and propose_mappings then work on that merged list. The stop flag of a
 * work_control passed in is polled between memos or names, and its done counter rises as work
 * goes.
 */
#include "store/pictures/missing_pictures.h"

#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/files/memo_files.h"
#include "store/files/system_reason.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/path_map.h"
#include "store/pictures/tree_walk.h"
#include "store/table/state.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// read: buf holds the file. missing: no file at that spelling, so another spelling may be tried.
// failed: error holds a message for the user.
enum class read_outcome { read, missing, failed };

// One thread reuses buf across calls, so the resize below reuses its storage; error is set only on
// failed.
read_outcome read_file(const QString& path, QByteArray& buf, QString& error)
{
    const QByteArray native_path = QFile::encodeName(path);
    // Non-blocking: a pipe in place of an image list would wait for a writer.
    const int fd = ::open(native_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only these two mean the file is absent; any other open error, such as a denied
        // permission, is reported rather than passed over for another spelling.
        if (errno == ENOENT || errno == ENOTDIR)
            return read_outcome::missing;
        error = QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2")
                    .arg(native(path), system_reason(errno));
        return read_outcome::failed;
    }
    struct stat st;
    // A failed fstat is reported as not a regular file too, so directories and devices are refused
    // before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("ファイル「%1」を読み込めませんでした。\n通常のファイルではありません。").arg(native(path));
        return read_outcome::failed;
    }
    // The size from fstat bounds the read. The loop stops at end of file or at a non-EINTR error,
    // and the buffer is cut to the bytes actually got, so a file that shrank is read short rather
    // than padded.
    buf.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < buf.size()) {
        const ssize_t r = ::read(fd, buf.data() + got, size_t(buf.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    buf.truncate(got);
    ::close(fd);
    return read_outcome::read;
}

// The picture paths of an image list file: its first, third, fifth line and
// so on, up to the list's capacity. Line ends never occur inside a code page
// 932 character, so the bytes are split before decoding.
template <typename F>
void for_each_path(const QByteArray& bytes, F&& f)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    int line = 0;
    auto take = [&](qsizetype end) {
        if (line % 2 == 0 && line / 2 < image_capacity)
            f(cp932::decode(QByteArray::fromRawData(p + start, end - start)));
        ++line;
    };
    // CR LF ends one line, and a lone CR or LF ends one too. For the bytes a CR LF T CR LF b the
    // lines are a, T and b, and f gets a and b. An empty line at an even position gives f an empty
    // path.
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        take(i);
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is a line of its own; a file that ends with a line end adds no
    // empty line.
    if (start < n)
        take(n);
}

// What one thread of a scan gathers.
struct scan_part {
    // One stored folder's missing pictures. names maps a name_key to the spelling first met, so a
    // repeat in another letter case adds nothing, while entries counts every entry, repeats
    // included.
    struct group {
        QString folder;
        QHash<QString, QString> names;   // key -> the first spelling met
        int entries = 0;
    };
    int memos = 0;
    int entries = 0;
    int found = 0;
    int located = 0;
    QStringList errors;
    // by_folder_text finds a group from the exact folder text without computing a key.
    // by_folder_key joins texts that folder_key maps alike; it holds one item per group and is the
    // map merged_missing reads.
    QHash<QString, int> by_folder_text;
    QHash<QString, int> by_folder_key;
    std::vector<group> groups;

    // Example: C:\Pics\a.jpg and then C:\PICS\A.JPG, where folder_key and name_key fold letter
    // case, land in one group with entries 2 and the one name a.jpg; the second folder text is
    // also added to by_folder_text.
    void add_missing(const QString& stored)
    {
        const QString folder = stored_folder(stored);
        int g = by_folder_text.value(folder, -1);
        if (g < 0) {
            const QString key = folder_key(folder);
            g = by_folder_key.value(key, -1);
            if (g < 0) {
                g = int(groups.size());
                groups.push_back({folder, {}, 0});
                by_folder_key.insert(key, g);
            }
            by_folder_text.insert(folder, g);
        }
        group& gr = groups[size_t(g)];
        gr.entries += 1;
        const QString name = stored_name(stored);
        const QString key = name_key(name);
        if (!gr.names.contains(key))
            gr.names.insert(key, name);
    }
};

// A positive count is used as asked; 0 or less takes the machine's ideal count, kept between 1 and
// 4.
int thread_count(int asked)
{
    if (asked > 0)
        return asked;
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

} // namespace

// Counts distinct missing file names over all folders, while missing_entries counts every list
// entry that names them, repeats included.
int picture_scan::missing_pictures() const
{
    int n = 0;
    for (const missing_folder& f : missing)
        n += f.pictures();
    return n;
}

int picture_scan::missing_entries() const
{
    int n = 0;
    for (const missing_folder& f : missing)
        n += f.entries;
    return n;
}

// Rows 1 to memo_total of the memo table in table order, as file_form spells them; the scan turns
// each back into a number with vvalue::from_text.
QStringList memo_numbers(const shared_state& s)
{
    QStringList out;
    out.reserve(s.memo_total);
    for (int i = 1; i <= s.memo_total; ++i)
        out.append(s.memo_table.memo_no(size_t(i)).file_form());
    return out;
}

namespace {

// What every thread of one scan shares: the lists to read, read-only, and
// the next chunk of them to take.
struct scan_job {
    // Each thread takes 64 memos at a time through next_chunk, so the threads share the work
    // without a lock.
    static constexpr int chunk = 64;
    // These references point into scan_pictures, which waits for every thread before it returns.
    const QString& app_dir;
    const QStringList& numbers;
    const path_map& map;
    const memo_spellings& spellings;   // taken once: a lookup then touches no disk
    const QStringList earlier;         // the notebook's earlier folders
    work_control& control;
    // Each fetch_add hands out a distinct chunk number; a number past the end of the list tells a
    // thread to stop.
    std::atomic<int> next_chunk{0};
};

// Reads one memo's image list, under any letter case, and looks its pictures up.
void scan_list(scan_job& job, const QString& path, picture_locator& locator, QByteArray& buf, scan_part& part)
{
    // The stored path is tried first, then each other spelling until one is not missing, so a read
    // failure under one spelling ends the search and is reported.
    QString error;
    read_outcome r = read_file(path, buf, error);
    if (r == read_outcome::missing)
        for (const QString& other : job.spellings.others(path))
            if ((r = read_file(other, buf, error)) != read_outcome::missing)
                break;
    // memos and done rise for every memo tried, with or without a list, so done reaches the number
    // of memos scanned.
    part.memos += 1;
    job.control.done.fetch_add(1);
    if (r == read_outcome::failed)
        part.errors.append(error);
    // A list that is missing under every spelling adds no error and is taken as no pictures.
    if (r != read_outcome::read)
        return;
    for_each_path(buf, [&](const QString& stored) {
        part.entries += 1;
        const located_picture where = locator.locate(stored);
        if (!where.found()) {
            part.add_missing(stored);
            return;
        }
        part.found += 1;
        if (where.path != stored)
            part.located += 1;
    });
}

// One thread's share: chunks of the memo list until none is left or a stop is asked.
void scan_chunks(scan_job& job, scan_part& part)
{
    // Each thread builds its own locator and buffer, so only job's atomics and read-only lists are
    // shared between threads.
    picture_locator locator(job.map, picture_locator::listings::snapshot);
    locator.set_places(job.earlier, job.app_dir);
    QByteArray buf;
    const int total = int(job.numbers.size());
    for (;;) {
        // Example with 150 memos: chunks 0, 1 and 2 start at 0, 64 and 128, and the last ends at
        // 149; chunk 3 starts at 192 and ends the thread. Stop is polled here and again before
        // every memo.
        const int first = job.next_chunk.fetch_add(1) * scan_job::chunk;
        if (first >= total || job.control.stop.load())
            return;
        for (int i = first; i < std::min(total, first + scan_job::chunk); ++i) {
            if (job.control.stop.load())
                return;
            scan_list(job, image_list_path(job.app_dir, vvalue::from_text(job.numbers.at(i))), locator, buf, part);
        }
    }
}

// The threads' missing folders as one list: a folder met by several threads
// (in any letter case) once, with its names each once, ordered by folder.
std::vector<missing_folder> merged_missing(const std::vector<scan_part>& parts)
{
    // Only by_folder_key is walked, one item per group, so a group reached under several texts is
    // merged once. For each folder key the first part in parts order gives the folder text, and
    // the first spelling of each name key is kept.
    QHash<QString, int> by_key;
    std::vector<missing_folder> missing;
    std::vector<QHash<QString, QString>> names;
    for (const scan_part& part : parts) {
        for (auto it = part.by_folder_key.cbegin(); it != part.by_folder_key.cend(); ++it) {
            const scan_part::group& g = part.groups[size_t(it.value())];
            int k = by_key.value(it.key(), -1);
            if (k < 0) {
                k = int(missing.size());
                by_key.insert(it.key(), k);
                missing.push_back({g.folder, {}, 0});
                names.emplace_back();
            }
            missing[size_t(k)].entries += g.entries;
            QHash<QString, QString>& n = names[size_t(k)];
            for (auto nt = g.names.cbegin(); nt != g.names.cend(); ++nt)
                if (!n.contains(nt.key()))
                    n.insert(nt.key(), nt.value());
        }
    }
    // Names sort in QString order, which compares code units, so letter case affects their order.
    for (size_t k = 0; k < missing.size(); ++k) {
        missing[k].names = names[k].values();
        std::sort(missing[k].names.begin(), missing[k].names.end());
    }
    // Folders are ordered by folder key rather than by the shown text; entries are moved out of
    // missing, and only sorted is returned.
    std::vector<std::pair<QString, size_t>> order;
    for (auto it = by_key.cbegin(); it != by_key.cend(); ++it)
        order.emplace_back(it.key(), size_t(it.value()));
    std::sort(order.begin(), order.end());
    std::vector<missing_folder> sorted;
    sorted.reserve(order.size());
    for (const auto& o : order)
        sorted.push_back(std::move(missing[o.second]));
    return sorted;
}

} // namespace

picture_scan scan_pictures(const QString& app_dir, const QStringList& numbers, const path_map& map,
                           work_control& control, int threads)
{
    // The spellings and the earlier places are read once here, before any thread starts, and
    // shared read-only through job.
    const memo_spellings spellings(app_dir);
    scan_job job{app_dir, numbers, map, spellings, earlier_places(app_dir), control};
    const int total = int(numbers.size());
    // No more threads than chunks: 100 memos make 2 chunks, so at most 2 workers. 0 memos still
    // gives 1 worker, which finds no chunk and returns.
    const int workers = std::max(1, std::min(thread_count(threads), (total + scan_job::chunk - 1) / scan_job::chunk));
    // Each share returns what it found. This thread takes the first; waiting
    // runs a share no pool thread has taken yet here, so a scan that itself
    // runs on the pool cannot stall.
    QList<QFuture<scan_part>> others;
    for (int w = 1; w < workers; ++w)
        others.append(QtConcurrent::run([&job] {
            scan_part part;
            scan_chunks(job, part);
            return part;
        }));
    std::vector<scan_part> parts(1);
    scan_chunks(job, parts[0]);
    // result() blocks until that share is done, so the totals below include every thread's part.
    for (QFuture<scan_part>& f : others)
        parts.push_back(f.result());

    picture_scan out;
    // This is read after every thread has finished, so it reports whether a stop was asked at any
    // time up to now.
    out.stopped = control.stop.load();
    for (const scan_part& part : parts) {
        out.memos += part.memos;
        out.entries += part.entries;
        out.found += part.found;
        out.located += part.located;
        out.errors += part.errors;
    }
    out.missing = merged_missing(parts);
    return out;
}

// The locator sees map with entry added, or put in place of an entry for the same stored folder.
// Only folders that entry.from holds are tried, each missing name at folder plus name, and done
// rises once per folder tried. A stop ends the count between names, returning the counts so far
// with stopped set.
mapping_count count_found(const std::vector<missing_folder>& missing, const path_map& map,
                          const path_map_entry& entry, work_control* control)
{
    mapping_count out;
    picture_locator locator(with_entry(map, entry), picture_locator::listings::snapshot);
    for (const missing_folder& f : missing) {
        if (!folder_holds(entry.from, f.folder))
            continue;
        for (const QString& name : f.names) {
            if (control && control->stop.load()) {
                out.stopped = true;
                return out;
            }
            out.pictures += 1;
            if (locator.locate(f.folder + name).found())
                out.found += 1;
        }
        if (control)
            control->done.fetch_add(1);
    }
    return out;
}

QString partial_folder_problem(const std::vector<missing_folder>& missing, const QString& from)
{
    // Both texts are case folded and use backslashes, and the typed text loses its trailing
    // backslashes, so C:/photo/ compares as c:\photo.
    QString typed = from.toCaseFolded();
    typed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (typed.endsWith(QLatin1Char('\\')))
        typed.chop(1);
    if (typed.isEmpty())
        return {};
    // If from already holds a missing folder, it is not partial, whatever else it prefixes.
    for (const missing_folder& f : missing)
        if (folder_holds(from, f.folder))
            return {};
    for (const missing_folder& f : missing) {
        QString stored = f.folder.toCaseFolded();
        stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (stored.size() > typed.size() && stored.startsWith(typed) && stored.at(typed.size()) != QLatin1Char('\\')) {
            const qsizetype end = stored.indexOf(QLatin1Char('\\'), typed.size());
            const QString whole = f.folder.left(end < 0 ? f.folder.size() : end + 1);
            return QStringLiteral("「%1」はフォルダ名の途中までです。「%2」のように、フォルダ名を最後まで入力して下さい。")
                .arg(from, whole);
        }
    }
    return {};
}

namespace {

// For each stored folder, the folders here holding its pictures by name.
folder_counts counts_by_name(const std::vector<missing_folder>& missing, const tree_walk& walk)
{
    // count maps a walk folder index to how many of this folder's distinct names that folder
    // holds. The result keeps a pointer to each missing_folder, so missing must outlive it.
    folder_counts counts;
    for (const missing_folder& f : missing) {
        QHash<int, int> count;
        for (const QString& n : f.names) {
            int last = -1;   // two spellings of a name in one folder count once
            for (const found_file& where : walk.found.value(name_key(n)))
                if (where.folder != last)
                    count[last = where.folder] += 1;
        }
        counts.emplace_back(&f, std::move(count));
    }
    return counts;
}

} // namespace

tree_search propose_mappings(const std::vector<missing_folder>& missing, const QString& root,
                             work_control& control, int most)
{
    // Walking root and ranking the proposals are left to search_by_names; this supplies only the
    // per-folder name counts, built from the walk it is given.
    return search_by_names(missing, {root}, control, most,
                           [&](tree_walk& walk) { return std::optional(counts_by_name(missing, walk)); });
}

} // namespace store
