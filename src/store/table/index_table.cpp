#include "store/table/index_table.h"

#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/files/file_signature.h"
#include "store/files/system_reason.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// Memory for a whole file's bytes or units, its pages made in one call: a
// page fault for each of a few thousand pages costs more than the decoding.
struct mapped {
    void* at = nullptr;
    size_t bytes = 0;
    explicit mapped(size_t n) : bytes(n)
    {
        at = n ? ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
               : nullptr;
        if (at == MAP_FAILED)
            at = nullptr;
    }
    ~mapped() { release(); }
    mapped(const mapped&) = delete;
    mapped& operator=(const mapped&) = delete;
    void release()
    {
        if (at)
            ::munmap(at, bytes);
        at = nullptr;
    }
    // Gives back the pages past the first n bytes.
    void shrink(size_t n)
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t kept = (n + page - 1) / page * page;
        if (kept == 0)
            release();
        else if (kept < bytes)
            ::munmap(static_cast<char*>(at) + kept, bytes - kept);
        bytes = std::min(bytes, kept);
    }
};

std::atomic<qsizetype> kept_bytes{0};

inline bool line_end(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF at or after i, or n; sixteen bytes at a time, since
// start-up goes through every line of the index.
qsizetype next_line_end(const char* p, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (found != 0)
            return i + __builtin_ctz(unsigned(found));
    }
#endif
    while (i < n && !line_end(p[i]))
        ++i;
    return i;
}

// Reads the open file into `to`, at most n bytes, and sets n to the bytes
// read (fewer when the file shrank meanwhile); an error text or empty.
QString read_all(int fd, char* to, size_t& n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, to + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_reason(errno);
        if (got == 0)
            break;
        done += size_t(got);
    }
    n = done;
    return {};
}

} // namespace

namespace {

file_signature state_of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return signature_of(st);
}

// A read of the index under way in the background, and what the file
// was when it was read: the first read of that path takes it while the file
// is still that file.
struct prefetched {
    index_bytes text;
    file_signature before, after;   // the file before and after the read
};

struct pending_read {
    std::mutex mutex;
    QString path;
    std::optional<QFuture<prefetched>> result;   // taken by the first read of path
};

pending_read& pending()
{
    static pending_read p;
    return p;
}

index_bytes read_now(const QString& path);

} // namespace

void prefetch_index(const QString& path)
{
    pending_read& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.result)
        return;
    p.path = path;
    p.result = QtConcurrent::run([path] {
        // The decoder's tables are made here, off the windows' thread, before
        // the category files and the first rows need them.
        cp932::decode(QByteArrayLiteral("\x82\xa0"));
        prefetched r;
        r.before = state_of(path);
        r.text = read_now(path);
        r.after = state_of(path);
        return r;
    });
}

void wait_for_index_prefetch()
{
    pending_read& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.result)
        p.result->waitForFinished();
}

index_bytes read_index_bytes(const QString& path)
{
    std::optional<QFuture<prefetched>> result;
    {
        pending_read& p = pending();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.result && p.path == path)
            result.swap(p.result);
    }
    if (result) {
        prefetched r = result->result();
        // Unless the file was changed during or since that read (a recovery
        // at start rewrites it), it is the file read now.
        if (unchanged(r.before, r.after) && unchanged(r.after, state_of(path)))
            return std::move(r.text);
    }
    return read_now(path);
}

namespace {

index_bytes read_now(const QString& path)
{
    index_bytes r;
    const opened_file o = open_for_reading(path, true);
    r.exists = o.exists;
    r.error = o.error;
    if (!o.file)
        return r;
    QFile& f = *o.file;
    struct stat st {};
    if (::fstat(f.handle(), &st) != 0)
        return r;
    if (st.st_size == 0) {
        file_guard::note_read(path, f.handle(), QByteArray());
        return r;
    }
    // Records place their fields by 31-bit offsets.
    if (st.st_size >= max_index_bytes) {
        r.error = QStringLiteral("ファイル「%1」は大きすぎるため読み込めません。\n"
                                 "このファイルは変更せずに終了します。")
                      .arg(native(path));
        return r;
    }
    size_t n = size_t(st.st_size);
    mapped bytes(n);
    if (!bytes.at) {
        r.error = cannot_read_message(path, system_reason(ENOMEM));
        return r;
    }
    r.error = read_all(f.handle(), static_cast<char*>(bytes.at), n);
    if (!r.error.isEmpty()) {
        r.error = cannot_read_message(path, r.error);
        return r;
    }
    // What this run knows of the file, so that a later write sees another program's change.
    file_guard::note_read(path, f.handle(), QByteArray::fromRawData(static_cast<const char*>(bytes.at), qsizetype(n)));
    bytes.shrink(n);
    if (n == 0)
        return r;
    const size_t length = bytes.bytes;
    char* at = static_cast<char*>(bytes.at);
    bytes.at = nullptr;
    kept_bytes += qsizetype(length);
    r.bytes = std::shared_ptr<const char>(at, [length](const char* p) {
        ::munmap(const_cast<char*>(p), length);
        kept_bytes -= qsizetype(length);
    });
    r.size = qsizetype(n);
    return r;
}

} // namespace

qsizetype count_lines(const char* p, qsizetype n)
{
    qsizetype lines = 0, start = 0;
    for (qsizetype i = 0; (i = next_line_end(p, i, n)) < n; ++i) {
        ++lines;
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines + (start < n ? 1 : 0);
}

void take_index_bytes(index_bytes&& file, qsizetype records, shared_state& s)
{
    const qsizetype n = file.size;
    const char* p = file.bytes.get();
    memo_versions& versions = *s.memo_table.versions();
    std::vector<memo_versions::id>& ids = s.memo_table.reorder();
    if (file.bytes)
        versions.keep(std::move(file.bytes));
    double highest = s.last_memo_no.numeric();
    std::uint32_t at[index_fields] = {}, size[index_fields] = {};
    qsizetype line = 0, start = 0;
    auto take = [&](qsizetype end) {
        const int k = int(line % index_fields);
        at[k] = std::uint32_t(start);
        size[k] = std::uint32_t(end - start);
        if (k == index_fields - 1) {
            ids[size_t(line / index_fields + 1)] = versions.add_read(p, at, size);
            std::fill(std::begin(at), std::end(at), 0u);
            std::fill(std::begin(size), std::end(size), 0u);
        }
        if (k == int(index_field::memo_no)) {
            const double no = numeric_value(QByteArrayView(p + start, end - start));
            if (no > highest) {
                highest = no;
                s.last_memo_no = vvalue::from_text(cp932::decode(QByteArrayView(p + start, end - start)));
            }
        }
        ++line;
    };
    for (qsizetype i = 0; (i = next_line_end(p, i, n)) < n; ++i) {
        take(i);
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    // A last record cut short keeps the lines it has.
    if (line % index_fields != 0)
        ids[size_t(line / index_fields + 1)] = versions.add_read(p, at, size);
    s.memo_total = int(records);
}

qsizetype kept_index_bytes() { return kept_bytes; }

} // namespace store
