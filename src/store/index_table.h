#pragma once
#include "state.h"

#include <QString>
#include <memory>

// The index file's bytes turned into memo records with one pass of the
// decoder. The records' texts are views into one decoded buffer per read
// rather than a heap block per field; every buffer stays until the program
// ends, since copies of a view (in the grid, in a search, in an undo snapshot)
// may outlive the table they were read into. A field assigned later owns its
// own text as usual.
namespace store {

// A file's text decoded from code page 932 into memory of its own.
struct index_text {
    bool exists = false;
    QString error;                   // the file exists but cannot be read
    std::shared_ptr<char16_t> units; // null for an empty file
    qsizetype size = 0;
};
index_text read_index_text(const QString& path);
// Starts reading the index at path on a thread of its own, while the windows
// are being made; the first read_index_text of that path takes what it read
// unless the file changed meanwhile, in which case it reads it again.
void prefetch_index(const QString& path);
// Until a read started by prefetch_index has ended.
void wait_for_index_prefetch();

// Lines of decoded text, ended by CR LF, a lone CR or a lone LF; the last line
// needs no line end of its own.
qsizetype count_lines(const char16_t* units, qsizetype size);

// Fills positions 1..records of memo_table from the decoded index of that many
// records (seven lines a memo; a last record cut short keeps the lines it has)
// and sets memo_total and last_memo_no. The text is kept for the rest of the run.
void take_index_text(index_text&& text, qsizetype records, shared_state& s);

// Bytes held by the texts kept so far (for the benchmark's figures).
qsizetype kept_index_bytes();

} // namespace store
