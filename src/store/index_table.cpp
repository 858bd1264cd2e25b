#include "index_table.h"

#include "cp932.h"
#include "data_files.h"
#include "file_guard.h"
#include "file_signature.h"
#include "system_reason.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <future>
#include <mutex>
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

struct kept_texts {
    std::mutex mutex;
    std::vector<std::shared_ptr<char16_t>> texts;
    qsizetype bytes = 0;
};

// Freed only at exit, after every copy of a view has stopped being used.
kept_texts& kept()
{
    static kept_texts k;
    return k;
}

inline bool line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

void set_field(memo_rec& m, int k, QString&& view)
{
    switch (k) {
    case 0: m.date = std::move(view); break;
    case 1: m.bunrui1 = std::move(view); break;
    case 2: m.bunrui2 = std::move(view); break;
    case 3: m.title = std::move(view); break;
    case 4: m.memo_no = vvalue::from_text(view); break;
    case 5: m.created = std::move(view); break;
    default: m.updated = std::move(view); break;
    }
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

// A read of the index under way on a thread of its own, and what the file
// was when it was read: the first read of that path takes it while the file
// is still that file.
struct prefetched {
    index_text text;
    file_signature before, after;   // the file before and after the read
};

struct pending_read {
    std::mutex mutex;
    QString path;
    std::future<prefetched> result;
};

pending_read& pending()
{
    static pending_read p;
    return p;
}

index_text read_now(const QString& path);

} // namespace

void prefetch_index(const QString& path)
{
    pending_read& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.result.valid())
        return;
    p.path = path;
    p.result = std::async(std::launch::async, [path] {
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
    if (p.result.valid())
        p.result.wait();
}

index_text read_index_text(const QString& path)
{
    std::future<prefetched> result;
    {
        pending_read& p = pending();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.result.valid() && p.path == path)
            result = std::move(p.result);
    }
    if (result.valid()) {
        prefetched r = result.get();
        // Unless the file was changed during or since that read (a recovery
        // at start rewrites it), it is the file read now.
        if (unchanged(r.before, r.after) && unchanged(r.after, state_of(path)))
            return std::move(r.text);
    }
    return read_now(path);
}

namespace {

index_text read_now(const QString& path)
{
    index_text r;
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
    size_t n = size_t(st.st_size);
    mapped bytes(n), units(n * sizeof(char16_t));
    if (!bytes.at || !units.at) {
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
    char16_t* out = static_cast<char16_t*>(units.at);
    r.size = cp932::decode_to(static_cast<const char*>(bytes.at), qsizetype(n), out);
    bytes.release();
    units.shrink(size_t(r.size) * sizeof(char16_t));
    const size_t length = units.bytes;
    units.at = nullptr;
    if (length > 0)
        r.units = std::shared_ptr<char16_t>(out, [length](char16_t* p) { ::munmap(p, length); });
    return r;
}

} // namespace

qsizetype count_lines(const char16_t* p, qsizetype n)
{
    qsizetype lines = 0, start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!line_end(p[i]))
            continue;
        ++lines;
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines + (start < n ? 1 : 0);
}

void take_index_text(index_text&& text, qsizetype records, shared_state& s)
{
    const qsizetype n = text.size;
    const QChar* base = reinterpret_cast<const QChar*>(text.units.get());
    const char16_t* p = text.units.get();
    if (text.units) {
        kept_texts& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        k.bytes += n * qsizetype(sizeof(char16_t));
        k.texts.push_back(std::move(text.units));
    }
    // Only a last record cut short has fields that no line fills.
    if (records > 0)
        s.memo_table[size_t(records)] = memo_rec();
    double highest = s.last_memo_no.numeric();
    qsizetype line = 0, start = 0;
    auto take = [&](qsizetype end) {
        memo_rec& m = s.memo_table[size_t(line / 7 + 1)];
        set_field(m, int(line % 7), QString::fromRawData(base + start, end - start));
        if (line % 7 == 4 && m.memo_no.numeric() > highest) {
            highest = m.memo_no.numeric();
            s.last_memo_no = m.memo_no;
        }
        ++line;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!line_end(p[i]))
            continue;
        take(i);
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    s.memo_total = int(records);
}

qsizetype kept_index_bytes()
{
    kept_texts& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.bytes;
}

} // namespace store
