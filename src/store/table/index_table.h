#pragma once
#include "store/table/state.h"

#include <QString>
#include <memory>

// The index file's bytes turned into memo records: each record points into
// the bytes, which stay as long as any version of the table reads them.
namespace store {

// A file's bytes, in memory of their own.
struct index_bytes {
    bool exists = false;
    QString error;                   // the file exists but cannot be read
    std::shared_ptr<const char> bytes; // null for an empty file
    qsizetype size = 0;
};
index_bytes read_index_bytes(const QString& path);
// The largest index file that is read: 2 GB less one byte.
constexpr qint64 max_index_bytes = qint64(1) << 31;
// Starts reading the index at path in the background, while the windows
// are being made; the first read_index_bytes of that path takes what it read
// unless the file changed meanwhile, in which case it reads it again.
void prefetch_index(const QString& path);
// Until a read started by prefetch_index has ended.
void wait_for_index_prefetch();

// Lines ended by CR LF, a lone CR or a lone LF; the last line needs no line
// end of its own.
qsizetype count_lines(const char* bytes, qsizetype size);

// Fills positions 1..records of memo_table from the index of that many
// records (seven lines a memo; a last record cut short keeps the lines it has)
// and sets memo_total and last_memo_no.
void take_index_bytes(index_bytes&& file, qsizetype records, shared_state& s);

// Bytes of index files held in memory outside the allocator (for the
// benchmark's figures).
qsizetype kept_index_bytes();

} // namespace store
