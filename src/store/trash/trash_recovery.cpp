#include "store/trash/trash_parts.h"
#include "store/table/table_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unistd.h>

namespace store {
using namespace trash_parts;
namespace {

// Removes the trash's memo files that gomi.dat does not name: the second
// names of a move that was rolled back or finished, or of an emptying.
QString sweep(const QString& app, const std::vector<trashed_memo>& memos)
{
    static const QRegularExpression memo_file(QStringLiteral("^[mg]\\d{7,}\\.txt$"));
    QSet<QString> named;
    for (const trashed_memo& t : memos) {
        if (!has_files(t.memo.memo_no))
            continue;
        named.insert(QLatin1Char('m') + file_number(t.memo.memo_no) + QStringLiteral(".txt"));
        named.insert(QLatin1Char('g') + file_number(t.memo.memo_no) + QStringLiteral(".txt"));
    }
    QString first_error;
    const QString folder = trash_path(app);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!memo_file.match(name).hasMatch() || named.contains(name))
            continue;
        const result r = remove_file(folder + QLatin1Char('/') + name);
        if (!r.ok && first_error.isEmpty())
            first_error = r.error;
    }
    return first_error;
}

// The memos the notebook's index names, by identity, and their numbers.
struct index_memos {
    QSet<QString> identities;
    QSet<QString> numbers;
};

index_memos memos_of_index(const QStringList& lines)
{
    index_memos m;
    for (qsizetype r = 0; r + 6 < lines.size(); r += 7) {
        const vvalue no = vvalue::from_text(lines.at(r + 4));
        m.identities.insert(identity(no, lines.at(r + 5)));
        m.numbers.insert(plain_number(number_of(no)));
    }
    return m;
}

// A memo of a cut move that the index does not name belongs in the trash.
// Only its own files go there: a move in has given each of them its name in
// the trash before the index changed, so a notebook file without one is
// another memo's; a restore moved them to a number that no memo of the index
// carries, so a number the index names is another memo's (a crafted or
// hand-made journal or index) and keeps its files.
result settle_in_trash(const QString& app, const journal_entry& e, bool restoring, bool shared,
                       const memo_spellings& spellings)
{
    for (const file_pair& f : file_pairs(app, e.notebook_no, e.trash_no, &spellings)) {
        const QByteArray n = QFile::encodeName(f.notebook);
        const QByteArray t = QFile::encodeName(f.trash);
        if (exists(f.trash)) {
            if (!shared && same_file(f.notebook, f.trash))
                ::unlink(n.constData());
        } else if (restoring && !shared && exists(f.notebook)) {
            if (::rename(n.constData(), t.constData()) != 0)
                return result::failure(cannot_move_to_trash.arg(native(f.notebook), native(f.trash), why(errno)));
        }
    }
    return {};
}

// Takes the records of memos the index names out of the trash's index.
result let_go_from_trash(const QString& app, std::vector<trashed_memo>& memos, const QSet<QString>& leaving)
{
    if (leaving.isEmpty())
        return {};
    const auto end = std::remove_if(memos.begin(), memos.end(), [&](const trashed_memo& t) {
        return leaving.contains(identity(t.memo.memo_no, t.memo.created));
    });
    if (end == memos.end())
        return {};
    memos.erase(end, memos.end());
    const result w = write_trash(app, memos);
    if (w.ok)
        step("recovery trash");
    return w;
}

} // namespace

result recover_trash(const QString& app)
{
    const QString journal_path = trash_path(app, trash_journal_file);
    if (!exists(journal_path))
        return {};
    const lines_read journal = read_line_file(journal_path);
    if (!journal.error.isEmpty())
        return result::failure(journal.error);
    const lines_read index = read_line_file(path_of(app, index_file));
    if (!index.error.isEmpty())
        return result::failure(index.error);
    trash_list trash = read_trash(app);
    if (!trash.error.isEmpty())
        return result::failure(trash.error);

    // The notebook's index decides: a memo it names is in the notebook.
    const index_memos in_notebook = memos_of_index(index.lines);
    const memo_spellings spellings(app);
    QSet<QString> in_trash;
    for (const trashed_memo& t : trash.memos)
        in_trash.insert(identity(t.memo.memo_no, t.memo.created));
    const bool restoring = journal.lines.value(0) == kind_restore;
    QSet<QString> leave_trash;
    for (const journal_entry& e : journal_entries(journal.lines)) {
        if (in_notebook.identities.contains(identity(e.notebook_no, e.created))) {
            // A move in that never reached the index, or a restore that did:
            // the trash lets the memo go; its files are in memo/ already.
            leave_trash.insert(identity(e.trash_no, e.created));
            continue;
        }
        // A move in that reached the index, or a restore that did not; an
        // entry the trash holds no record of has no files there.
        if (!in_trash.contains(identity(e.trash_no, e.created)))
            continue;
        const bool shared = in_notebook.numbers.contains(plain_number(number_of(e.notebook_no)));
        if (result r = settle_in_trash(app, e, restoring, shared, spellings); !r.ok)
            return r;
    }
    step("recovery files");
    if (result r = let_go_from_trash(app, trash.memos, leave_trash); !r.ok)
        return r;
    const QString swept = sweep(app, trash.memos);
    if (!swept.isEmpty())
        return result::failure(swept);
    step("recovery done");
    return remove_file(journal_path);
}

result empty_trash(const QString& app)
{
    if (result r = recover_trash(app); !r.ok)
        return r;
    if (!QFileInfo(trash_path(app)).isDir())
        return {};
    if (result r = write_journal(app, kind_empty, {}); !r.ok)
        return r;
    step("journal");
    if (result r = write_trash(app, {}); !r.ok) {
        remove_file(trash_path(app, trash_journal_file));
        return r;
    }
    step("trash");
    const QString swept = sweep(app, {});
    if (!swept.isEmpty())
        return result::failure(swept);   // the journal stays: the next operation sweeps again
    step("done");
    return remove_file(trash_path(app, trash_journal_file));
}

} // namespace store
