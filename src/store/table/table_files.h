#pragma once
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QString>
#include <QStringList>
#include <vector>

// The notebook's tables in their files: the index, the category lists, the
// settings and a memo's files by its number.
namespace store {

// A memo's files by its number.
QString file_number(const vvalue& memo_no);   // "0000012"
QString memo_text_path(const QString& app_dir, const vvalue& memo_no);
QString image_list_path(const QString& app_dir, const vvalue& memo_no);

// Index file: seven lines a memo.
struct index_read {
    bool exists = false;
    QString error;            // the file cannot be taken whole; nothing was loaded
};
index_read load_index(const QString& path, shared_state& s);
// The index file's lines, decoded (for the tests).
QStringList index_lines(const shared_state& s);
// The index file's bytes for the table: each field as it was read or encoded.
QByteArray index_bytes_of(const shared_state& s);
result save_index(const shared_state& s);

// Category files: one name a line.
struct category_read {
    bool exists = false;
    QString error;
};
category_read load_category_file(const QString& path, std::vector<QString>& list, int& count);
result save_category_file(const QString& path, const std::vector<QString>& list, int count);
result save_bunrui1(const shared_state& s);
result save_bunrui2(const shared_state& s);

// Settings file: seven lines.
QStringList settings_lines(const shared_state& s);
result save_settings(const shared_state& s);
struct settings_read {
    bool exists = false;
    bool complete = false;    // seven lines, lines 2 to 7 numeric
    QString error;
};
// Lines 2 to 7 must be numbers a window can take, and the grid no lower than
// min_saved_grid_height; otherwise the file is not complete.
inline constexpr double min_saved_grid_height = 1000;
settings_read load_settings(const QString& path, shared_state& s);

// Raises last_memo_no, writes the index file with the welcome memo, then its text file.
result write_welcome_memo(shared_state& s);

// Takes the other program's index instead of ours: our version goes to a
// dated copy first, then the index on disk becomes the other version (the
// conflict copy, or whatever stands there now if it changed again meanwhile)
// and memo_table is loaded from it. Every version stays on disk.
struct reload_outcome {
    result r;
    QString ours_copy;   // where this run's index was kept
};
reload_outcome reload_index_from_disk(shared_state& s, const file_notice& n);

} // namespace store
