#include "store/trash/trash_parts.h"
#include "store/table/table_files.h"

#include "store/files/cp932.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

// gomi.dat: eight lines a trashed memo, the index's seven and the time of deletion.
namespace store {
using namespace trash_parts;
namespace {

void append_record(QStringList& lines, const memo_rec& m)
{
    lines << m.date << m.bunrui1 << m.bunrui2 << m.title << m.memo_no.file_form() << m.created << m.updated;
}

QStringList trash_lines(const std::vector<trashed_memo>& memos)
{
    QStringList lines;
    lines.reserve(qsizetype(memos.size()) * trash_record_lines);
    for (const trashed_memo& t : memos) {
        append_record(lines, t.memo);
        lines << t.deleted;
    }
    return lines;
}

// A field of one line as the program writes it: code page 932, and no
// control character, which would split the grid's row text.
bool plain_field(const QString& text)
{
    return !cp932::has_raw_bytes(text) &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool is_stamp(const QString& text)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    return stamp.match(text).hasMatch();
}

// What an index the program wrote holds: every field, a memo number that
// names memo files (" 12 "), and the times of registration, correction and
// deletion.
bool sound(const trashed_memo& m)
{
    const memo_rec& r = m.memo;
    for (const QString* f : {&r.date, &r.bunrui1, &r.bunrui2, &r.title, &r.created, &r.updated, &m.deleted})
        if (!plain_field(*f))
            return false;
    return stored_whole_number(r.memo_no.text) >= 1 && is_stamp(r.created) && is_stamp(r.updated) &&
           is_stamp(m.deleted);
}

} // namespace

namespace trash_parts {

result write_trash(const QString& app, const std::vector<trashed_memo>& memos)
{
    return write_line_file(trash_path(app, trash_index_file), trash_lines(memos));
}

} // namespace trash_parts

QString trash_path(const QString& app_dir, const QString& name)
{
    return app_dir + trash_folder + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

QString trashed_text_path(const QString& app_dir, const vvalue& memo_no)
{
    return trash_path(app_dir, QLatin1Char('m') + file_number(memo_no) + QStringLiteral(".txt"));
}

QString trashed_image_list_path(const QString& app_dir, const vvalue& memo_no)
{
    return trash_path(app_dir, QLatin1Char('g') + file_number(memo_no) + QStringLiteral(".txt"));
}

trash_list read_trash(const QString& app_dir) { return read_trash_file(trash_path(app_dir, trash_index_file)); }

trash_list read_trash_file(const QString& path)
{
    trash_list t;
    const lines_read l = read_line_file(path);
    if (!l.error.isEmpty()) {
        t.error = l.error;
        return t;
    }
    const qsizetype records = (l.lines.size() + trash_record_lines - 1) / trash_record_lines;
    t.memos.reserve(size_t(records));
    for (qsizetype n = 0; n < records; ++n) {
        auto field = [&](int k) {
            const qsizetype i = n * trash_record_lines + k;
            return i < l.lines.size() ? l.lines.at(i) : QString();
        };
        trashed_memo m;
        m.memo.date = field(0);
        m.memo.bunrui1 = field(1);
        m.memo.bunrui2 = field(2);
        m.memo.title = field(3);
        m.memo.memo_no = vvalue::from_text(field(4));
        m.memo.created = field(5);
        m.memo.updated = field(6);
        m.deleted = field(7);
        m.damaged = (n + 1) * trash_record_lines > l.lines.size() || !sound(m);
        t.memos.push_back(std::move(m));
    }
    return t;
}

result add_trash_records(const QString& app_dir, const std::vector<trashed_memo>& records)
{
    trash_list trash = read_trash(app_dir);
    if (!trash.error.isEmpty())
        return result::failure(trash.error);
    if (!QDir().mkpath(trash_path(app_dir)))
        return result::failure(QStringLiteral("フォルダ「%1」を作れませんでした。").arg(native(trash_path(app_dir))));
    trash.memos.insert(trash.memos.end(), records.begin(), records.end());
    return write_trash(app_dir, trash.memos);
}

int trashed_picture_count(const QString& app_dir, const vvalue& memo_no)
{
    if (!has_files(memo_no))
        return 0;
    const lines_read l = read_line_file(trashed_image_list_path(app_dir, memo_no));
    return int(std::min<qsizetype>((l.lines.size() + 1) / 2, image_capacity));
}

void raise_counter_from_trash(shared_state& s)
{
    const trash_list trash = read_trash(s.app_dir);
    double last = number_of(s.last_memo_no);
    for (const trashed_memo& t : trash.memos) {
        if (number_of(t.memo.memo_no) > last) {
            last = number_of(t.memo.memo_no);
            s.last_memo_no = t.memo.memo_no;
        }
    }
    // A restore cut before the index named its memos has given them new
    // numbers, and their files may stand under them in memo/ until the
    // recovery: those numbers are given too.
    for (const journal_entry& e : journal_entries(read_line_file(trash_path(s.app_dir, trash_journal_file)).lines))
        for (const vvalue& no : {e.notebook_no, e.trash_no})
            if (number_of(no) > last) {
                last = number_of(no);
                s.last_memo_no = vvalue::from_number(last);
            }
}

} // namespace store
