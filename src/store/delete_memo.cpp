#include "delete_memo.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace store {
namespace {

// A second name for a memo file, under a name no reader looks for: made where
// a removal would succeed, and the memo keeps its file until the index no
// longer names it, even when the program is killed in between.
struct set_aside {
    QString path;
    QString aside;
};

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void put_back(const std::vector<set_aside>& moved)
{
    for (const set_aside& m : moved)
        QFile::remove(m.aside);
}

} // namespace

QStringList index_lines_without(const shared_state& s, int k)
{
    QStringList lines;
    lines.reserve((s.memo_total - 1) * 7);
    for (int i = 1; i <= s.memo_total; ++i) {
        if (i == k)
            continue;
        const memo_rec& m = s.memo_table[size_t(i)];
        lines << m.date << m.bunrui1 << m.bunrui2 << m.title << m.memo_no.file_form() << m.created
              << m.updated;
    }
    return lines;
}

result delete_memo(shared_state& s, int k)
{
    if (k < 1 || k > s.memo_total)
        return {};
    const memo_rec& m = s.memo_table[size_t(k)];

    // Link both files aside first: a link fails where a removal would
    // (locked file, read-only folder), and unlike a removal it can be undone.
    std::vector<set_aside> moved;
    for (const QString& path : {memo_text_path(s.app_dir, m.memo_no), image_list_path(s.app_dir, m.memo_no)}) {
        if (!exists(path))
            continue;
        const set_aside a{path, path + QStringLiteral(".deleting")};
        if (exists(a.aside))
            QFile::remove(a.aside);   // left over from an interrupted deletion
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(a.aside).constData()) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            put_back(moved);
            return result::failure(cannot_delete_message(path, why));
        }
        moved.push_back(a);
    }

    const result written = write_line_file(path_of(s.app_dir, index_file), index_lines_without(s, k));
    if (!written.ok) {
        put_back(moved);
        return written;
    }

    // The index no longer names the memo: from here on it is deleted.
    for (const set_aside& a : moved) {
        QFile::remove(a.path);
        QFile::remove(a.aside);
    }
    s.memo_total -= 1;
    for (int i = k; i <= s.memo_total; ++i)
        s.memo_table[size_t(i)] = s.memo_table[size_t(i) + 1];
    return {};
}

} // namespace store
