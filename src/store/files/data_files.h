#pragma once
#include "store/files/data_file_names.h"
#include "store/files/file_basics.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace store {


// Paths. app_dir ends with the folder separator.
QString path_of(const QString& app_dir, const QString& relative);

// Dates as the program writes them.
QString date_text(const QDateTime& t);    // yyyy/mm/dd
QString stamp_text(const QDateTime& t);   // yyyy/mm/dd hh:nn:ss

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
// The bytes write_line_file writes, or the message naming path.
struct line_bytes {
    result r;
    QByteArray bytes;
};
line_bytes line_file_bytes(const QString& path, const QStringList& lines);
result write_bytes(const QString& path, const QByteArray& bytes);
// write_bytes in its two steps, for a writer with work between them (the
// day's backup): the bytes flushed to a temporary file beside path, then put
// in place. A prepared write that failed is finished with its error.
struct prepared_write {
    QString path;
    QByteArray temp;
    QByteArray bytes;
    result r;
};
prepared_write prepare_write(const QString& path, const QByteArray& bytes);
result finish_write(const prepared_write& w);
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


// First-run contents.
QStringList default_bunrui1();
QStringList default_bunrui2();
QStringList welcome_text_lines(const QString& folder);

// A data file read whole into lines, its state remembered for the change
// guard (file_guard.h).
lines_read read_watched_line_file(const QString& path);

} // namespace store
