#pragma once
#include "store/table/state.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace store {

inline const QString program_title = QStringLiteral("【ペリオ】Ver.2.2");
inline const QString index_file = QStringLiteral("pelio.dat");
inline const QString settings_file = QStringLiteral("pelio.ini");
inline const QString bunrui1_file = QStringLiteral("bunrui1.dat");
inline const QString bunrui2_file = QStringLiteral("bunrui2.dat");
inline const QString memo_folder = QStringLiteral("memo");

// What a store operation that can fail reports: ok, or a message for the user
// that names the file.
struct result {
    bool ok = true;
    QString error;
    static result failure(const QString& message) { return {false, message}; }
};

// Paths. app_dir ends with the folder separator.
QString path_of(const QString& app_dir, const QString& relative);
QString file_number(const vvalue& memo_no);   // "0000012"
QString memo_text_path(const QString& app_dir, const vvalue& memo_no);
QString image_list_path(const QString& app_dir, const vvalue& memo_no);
QString native(const QString& path);

// Dates as the program writes them.
QString date_text(const QDateTime& t);    // yyyy/mm/dd
QString stamp_text(const QDateTime& t);   // yyyy/mm/dd hh:nn:ss
QDateTime now();

// Line files: CR LF after every line, code page 932.
struct lines_read {
    bool exists = false;
    QStringList lines;
    QString error;   // set when the file exists but cannot be read
};
lines_read read_line_file(const QString& path);
// Written through a temporary file and renamed over the old one. Refuses text
// that code page 932 cannot hold; the old file then stays as it was.
result write_line_file(const QString& path, const QStringList& lines);
result write_bytes(const QString& path, const QByteArray& bytes);
// A data file opened for reading. A missing file (or a folder in its place)
// is no error and gives no file; a pipe, a device or a file that cannot be
// opened gives the message naming it. note_missing: the change guard learns
// that the file was missing.
struct opened_file {
    bool exists = false;
    QString error;
    std::unique_ptr<QFile> file;
};
opened_file open_for_reading(const QString& path, bool note_missing);
// Writes every byte to the open file, flushes it to the disk and closes it;
// 0 or the errno of the first failure (a full disk is ENOSPC).
int write_flush_close(int fd, const QByteArray& bytes);
// Removes a file; a missing file is fine.
result remove_file(const QString& path);
// A user-facing message for characters that code page 932 cannot hold.
QString unmappable_message(const QString& what, const QString& chars);
// User-facing messages for a file that cannot be read or removed, with the reason.
QString cannot_read_message(const QString& path, const QString& why);
QString cannot_delete_message(const QString& path, const QString& why);

// Memo text file: the text, then one CR LF. Line breaks are "\n" in memory.
struct text_read {
    bool exists = false;
    QString text;
    QString error;
};
text_read read_memo_text(const QString& path);
result write_memo_text(const QString& path, const QString& text);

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

// First-run contents.
QStringList default_bunrui1();
QStringList default_bunrui2();
QStringList welcome_text_lines(const QString& folder);
// Raises last_memo_no, writes the index file with the welcome memo, then its text file.
result write_welcome_memo(shared_state& s);

} // namespace store
