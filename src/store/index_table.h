#pragma once
#include "state.h"

#include <QByteArray>
#include <QString>

// The index file's bytes turned into memo records in one pass. The records'
// texts are views into one decoded buffer per read rather than a heap block
// per field; every buffer stays until the program ends, since copies of a
// view (in the grid, in a search, in an undo snapshot) may outlive the table
// they were read into. A field assigned later owns its own text as usual.
namespace store {

// Lines of decoded text, ended by CR LF, a lone CR or a lone LF; the last line
// needs no line end of its own.
qsizetype count_lines(const QString& text);

// Fills positions 1..records of memo_table from the decoded index of that many
// records (seven lines a memo; a last record cut short keeps the lines it has)
// and sets memo_total and last_memo_no. The buffer is kept for the rest of the run.
void take_index_text(QString&& decoded, qsizetype records, shared_state& s);

// Bytes held by the buffers kept so far (for the benchmark's figures).
qsizetype kept_index_bytes();

} // namespace store
