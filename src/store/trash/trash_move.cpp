#include "store/trash/trash_parts.h"
#include "store/files/backed_up_writes.h"
#include "store/table/table_files.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace store {
using namespace trash_parts;
namespace {

// made: whether the folder was made now, so that a failed move can take it back.
result make_trash_folder(const QString& app, bool& made)
{
    made = false;
    const QString folder = trash_path(app);
    if (QFileInfo(folder).isDir())
        return {};
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
        return result::failure(
            QStringLiteral("フォルダ「%1」を作成できませんでした。\n%2").arg(native(folder), why(errno)));
    made = true;
    return {};
}

// Positions 1 … total, each once, in order.
std::vector<int> valid_positions(std::vector<int> positions, int total)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(), [&](int k) { return k < 1 || k > total; }),
                    positions.end());
    return positions;
}

// What a move into the trash writes: the journal's entries, the trash's
// records afterwards, and the highest number given.
struct trash_plan {
    std::vector<journal_entry> entries;
    std::vector<trashed_memo> trash;
    double highest = 0;
};

trash_plan plan_into_trash(const shared_state& s, const std::vector<int>& positions,
                           std::vector<trashed_memo> trash, const QString& deleted)
{
    trash_plan plan;
    // A number the trash holds already (given twice after a crash lost the
    // counter) makes the newcomer take a fresh one there.
    std::unordered_set<double> trash_numbers;
    plan.highest = number_of(s.last_memo_no);
    for (const trashed_memo& t : trash) {
        trash_numbers.insert(number_of(t.memo.memo_no));
        plan.highest = std::max(plan.highest, number_of(t.memo.memo_no));
    }
    for (int k : positions) {
        const memo_rec& m = s.memo_table[size_t(k)];
        journal_entry e{m.memo_no, m.memo_no, m.created};
        if (has_files(m.memo_no) && trash_numbers.count(number_of(m.memo_no)))
            e.trash_no = vvalue::from_number(++plan.highest);
        trash_numbers.insert(number_of(e.trash_no));
        plan.entries.push_back(e);
        trashed_memo t{m, deleted};
        t.memo.memo_no = e.trash_no;
        trash.push_back(std::move(t));
    }
    plan.trash = std::move(trash);
    return plan;
}

// The files leave memo/ once the index is written; a memo folder that would
// keep them refuses the move before it starts.
result memo_folder_lets_go(const QString& app, const std::vector<journal_entry>& entries,
                           const memo_spellings& spellings)
{
    if (::access(QFile::encodeName(path_of(app, memo_folder)).constData(), W_OK) == 0)
        return {};
    const int error = errno;
    for (const journal_entry& e : entries)
        for (const file_pair& f : file_pairs(app, e.notebook_no, e.trash_no, &spellings))
            if (exists(f.notebook))
                return result::failure(cannot_move_to_trash.arg(native(f.notebook), native(f.trash), why(error)));
    return {};
}

// A move into the trash under way, and how to take it back: everything as
// it was, down to the trash folder it made.
struct trash_move {
    QString app;
    bool made_folder = false;
    bool had_trash_index = false;
    mover files;

    result give_up(const result& r)
    {
        files.undo();
        remove_file(trash_path(app, trash_journal_file));
        if (!had_trash_index)
            remove_file(trash_path(app, trash_index_file));
        if (made_folder)
            ::rmdir(QFile::encodeName(trash_path(app)).constData());
        return r;
    }
    // Second names in the trash first: whatever would stop the files from
    // going there stops the move before anything changed.
    result link_files(const std::vector<journal_entry>& entries, const memo_spellings& spellings)
    {
        for (const journal_entry& e : entries)
            for (const file_pair& f : file_pairs(app, e.notebook_no, e.trash_no, &spellings))
                if (result r = files.move_file(f.notebook, f.trash, cannot_move_to_trash, true); !r.ok)
                    return r;
        return {};
    }
};

// The table's versions but those at these positions (ascending), in order.
std::vector<memo_versions::id> kept_versions(const shared_state& s, const std::vector<int>& positions)
{
    std::vector<memo_versions::id> kept;
    kept.reserve(size_t(s.memo_total));
    for (int i = 1, p = 0; i <= s.memo_total; ++i) {
        if (p < int(positions.size()) && positions[size_t(p)] == i) {
            ++p;
            continue;
        }
        kept.push_back(s.memo_table.ids()[size_t(i)]);
    }
    return kept;
}

// The notebook's names of the moved memos' files go, unless a memo still in
// the notebook carries the same number (a hand-made index) and shares them.
void unlink_notebook_names(const shared_state& s, const std::vector<journal_entry>& entries,
                           const memo_spellings& spellings)
{
    std::unordered_set<double> moved;
    for (const journal_entry& e : entries)
        if (has_files(e.notebook_no))
            moved.insert(number_of(e.notebook_no));
    std::unordered_set<double> shared_numbers;
    if (!moved.empty())
        for (int i = 1; i <= s.memo_total; ++i) {
            const double n = number_of(s.memo_table.memo_no(size_t(i)));
            if (moved.count(n))
                shared_numbers.insert(n);
        }
    for (const journal_entry& e : entries)
        if (!shared_numbers.count(number_of(e.notebook_no)))
            for (const file_pair& f : file_pairs(s.app_dir, e.notebook_no, e.trash_no, &spellings))
                if (same_file(f.notebook, f.trash))
                    ::unlink(QFile::encodeName(f.notebook).constData());
}

} // namespace

result move_to_trash(shared_state& s, std::vector<int> positions, const std::function<QDateTime()>& clock)
{
    positions = valid_positions(std::move(positions), s.memo_total);
    if (positions.empty())
        return {};
    trash_move move;
    move.app = s.app_dir;
    if (result r = recover_trash(move.app); !r.ok)
        return r;
    if (result r = make_trash_folder(move.app, move.made_folder); !r.ok)
        return r;
    move.had_trash_index = exists(trash_path(move.app, trash_index_file));
    trash_list trash = read_trash(move.app);
    if (!trash.error.isEmpty())
        return move.give_up(result::failure(trash.error));
    const std::vector<trashed_memo> old_trash = trash.memos;
    const trash_plan plan = plan_into_trash(s, positions, std::move(trash.memos), stamp_text(clock()));
    const memo_spellings spellings(move.app);
    if (result r = memo_folder_lets_go(move.app, plan.entries, spellings); !r.ok)
        return move.give_up(r);

    if (result r = write_journal(move.app, kind_into_trash, plan.entries); !r.ok)
        return move.give_up(r);
    step("journal");
    if (result r = move.link_files(plan.entries, spellings); !r.ok)
        return move.give_up(r);
    step("files");
    if (result r = write_trash(move.app, plan.trash); !r.ok)
        return move.give_up(r);
    step("trash");
    const std::vector<memo_versions::id> kept = kept_versions(s, positions);
    if (result r = write_backed_up(path_of(move.app, index_file), s.memo_table.versions()->index_lines(kept)); !r.ok) {
        // The trash as it was; if even that fails, the journal lets the next
        // trash operation take the memos back out of it.
        if (!move.had_trash_index || write_trash(move.app, old_trash).ok)
            move.give_up(r);
        return r;
    }
    step("index");

    // The index no longer names them: they are in the trash.
    take_in_order(s, kept);
    raise_counter(s, plan.highest);
    unlink_notebook_names(s, plan.entries, spellings);
    step("done");
    remove_file(trash_path(move.app, trash_journal_file));
    return {};
}

} // namespace store
