#include "store/trash/trash_parts.h"
#include "store/table/table_files.h"

#include "store/files/system_reason.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

using trash_parts::exists;

std::function<void(const char*)>& step_hook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

// A memo file copied from Windows in another letter case is the one the
// notebook holds: it goes to the trash too, or the memo would keep showing
// its text after its deletion. One snapshot of the spellings serves a whole
// move, so that a move of many memos reads the memo folder once.
QString held_name(const QString& path, const memo_spellings* spellings)
{
    if (!spellings || spellings->none() || exists(path))
        return path;
    for (const QString& p : spellings->others(path))
        if (exists(p))
            return p;
    return path;
}

} // namespace

void set_trash_step_hook(std::function<void(const char* step)> hook) { step_hook() = std::move(hook); }

namespace trash_parts {

void step(const char* name)
{
    if (step_hook())
        step_hook()(name);
}

QString why(int error) { return system_reason(error); }

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool same_file(const QString& a, const QString& b)
{
    struct stat x {}, y {};
    return ::lstat(QFile::encodeName(a).constData(), &x) == 0 &&
           ::lstat(QFile::encodeName(b).constData(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

QString identity(const vvalue& memo_no, const QString& created)
{
    return plain_number(number_of(memo_no)) + QLatin1Char('\t') + created;
}

std::vector<file_pair> file_pairs(const QString& app, const vvalue& notebook_no, const vvalue& trash_no,
                                  const memo_spellings* spellings)
{
    if (!has_files(notebook_no) || !has_files(trash_no))
        return {};
    return {{held_name(memo_text_path(app, notebook_no), spellings), trashed_text_path(app, trash_no)},
            {held_name(image_list_path(app, notebook_no), spellings), trashed_image_list_path(app, trash_no)}};
}

result write_journal(const QString& app, const QString& kind, const std::vector<journal_entry>& entries)
{
    QStringList lines{kind};
    for (const journal_entry& e : entries)
        lines << e.notebook_no.file_form() << e.trash_no.file_form() << e.created;
    return write_line_file(trash_path(app, trash_journal_file), lines);
}

std::vector<journal_entry> journal_entries(const QStringList& lines)
{
    std::vector<journal_entry> entries;
    const QString kind = lines.value(0);
    if (kind != kind_into_trash && kind != kind_restore)
        return entries;
    for (qsizetype i = 1; i + 2 < lines.size(); i += 3)
        entries.push_back({vvalue::from_text(lines.at(i)), vvalue::from_text(lines.at(i + 1)), lines.at(i + 2)});
    return entries;
}

result mover::move_file(const QString& from, const QString& to, const QString& failure_text, bool keep_source)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int error = 0;
    if (keep_source) {
        if (::link(f.constData(), t.constData()) != 0 && (error = errno) == EEXIST) {
            ::unlink(t.constData());   // a file no record names
            error = ::link(f.constData(), t.constData()) == 0 ? 0 : errno;
        }
    } else {
        error = ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
    }
    if (error == 0) {
        made.push_back({f, t, keep_source});
        return {};
    }
    if (error == ENOENT && !exists(from))
        return {};   // the memo has no such file
    if (error == EPERM && QFileInfo(from).isDir())
        return {};   // a folder in place of a memo file is no memo file: readers skip it too
    return result::failure(failure_text.arg(native(from), native(to), why(error)));
}

bool mover::undo()
{
    bool ok = true;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (it->linked)
            ::unlink(it->to.constData());
        else if (::rename(it->to.constData(), it->from.constData()) != 0)
            ok = false;
    }
    made.clear();
    return ok;
}

void take_in_order(shared_state& s, const std::vector<memo_versions::id>& order)
{
    std::copy(order.begin(), order.end(), s.memo_table.reorder().begin() + 1);
    s.memo_total = int(order.size());
}

void raise_counter(shared_state& s, double highest)
{
    if (highest > number_of(s.last_memo_no))
        s.last_memo_no = vvalue::from_number(highest);
}

} // namespace trash_parts
} // namespace store
