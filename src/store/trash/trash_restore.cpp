#include "store/trash/trash_parts.h"
#include "store/files/backed_up_writes.h"
#include "store/table/table_files.h"

#include <QMultiHash>

#include <algorithm>
#include <unordered_set>

namespace store {
using namespace trash_parts;
namespace {

bool newer(const memo_rec& a, const memo_rec& b)
{
    const int d = QString::compare(a.date, b.date);
    if (d != 0)
        return d > 0;
    return QString::compare(a.created, b.created) > 0;
}

// The chosen records, found again in gomi.dat as it is now: their places
// there, in order.
std::vector<size_t> find_chosen(const std::vector<trashed_memo>& trash, const std::vector<trashed_memo>& chosen)
{
    auto key = [](const trashed_memo& t) {
        return t.memo.memo_no.file_form() + QLatin1Char('\t') + t.memo.created + QLatin1Char('\t') + t.deleted;
    };
    QMultiHash<QString, size_t> where;
    where.reserve(qsizetype(trash.size()));
    for (size_t i = 0; i < trash.size(); ++i)
        where.insert(key(trash[i]), i);
    std::vector<bool> taken(trash.size(), false);
    std::vector<size_t> picked;
    for (const trashed_memo& c : chosen) {
        const QString k = key(c);
        for (auto it = where.find(k); it != where.end() && it.key() == k; ++it) {
            if (!taken[it.value()]) {
                taken[it.value()] = true;
                picked.push_back(it.value());
                break;
            }
        }
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

result too_many_to_restore(const shared_state& s)
{
    return result::failure(QStringLiteral("元に戻すと、メモの数が限界(30000)を越えます。\n"
                                          "元に戻せるのは、あと%1件までです。")
                               .arg(std::max(0, memo_save_limit - s.memo_total)));
}

// What a restore writes: the records going back, the journal's entries,
// the numbers that had to change, and the highest number given.
struct restore_plan {
    std::vector<memo_rec> restored;
    std::vector<journal_entry> entries;
    QStringList renumbered;
    double highest = 0;
};

restore_plan plan_restore(const shared_state& s, const std::vector<trashed_memo>& trash,
                          const std::vector<size_t>& picked)
{
    restore_plan plan;
    // A number given again after a crash lost the counter: the restored
    // memo takes a fresh one rather than share it.
    std::unordered_set<double> live;
    live.reserve(size_t(s.memo_total) + picked.size());
    for (int i = 1; i <= s.memo_total; ++i)
        live.insert(number_of(s.memo_table.memo_no(size_t(i))));
    plan.highest = number_of(s.last_memo_no);
    for (const trashed_memo& t : trash)
        plan.highest = std::max(plan.highest, number_of(t.memo.memo_no));
    for (size_t i : picked) {
        memo_rec m = trash[i].memo;
        journal_entry e{m.memo_no, m.memo_no, m.created};
        if (has_files(m.memo_no) && live.count(number_of(m.memo_no))) {
            e.notebook_no = vvalue::from_number(++plan.highest);
            plan.renumbered << QStringLiteral("%1 → %2").arg(m.memo_no.joined().trimmed(), e.notebook_no.joined());
        }
        live.insert(number_of(e.notebook_no));
        m.memo_no = e.notebook_no;
        plan.restored.push_back(std::move(m));
        plan.entries.push_back(e);
    }
    // Each goes before the first memo it is newer than, as a save's sort
    // would place it.
    std::stable_sort(plan.restored.begin(), plan.restored.end(), newer);
    return plan;
}

// The table after a restore, as versions in their new order.
std::vector<memo_versions::id> merge_order(shared_state& s, const std::vector<memo_rec>& restored)
{
    memo_versions& v = *s.memo_table.versions();
    std::vector<memo_versions::id> back;
    for (const memo_rec& m : restored)
        back.push_back(v.add(m));
    const int total = s.memo_total;
    std::vector<memo_versions::id> order;
    order.reserve(size_t(total) + restored.size());
    int i = 1;
    size_t j = 0;
    while (i <= total || j < back.size()) {
        if (j < back.size() && (i > total || v.newer(back[j], s.memo_table.ids()[size_t(i)])))
            order.push_back(back[j++]);
        else
            order.push_back(s.memo_table.ids()[size_t(i++)]);
    }
    return order;
}

std::vector<trashed_memo> trash_without(std::vector<trashed_memo> trash, const std::vector<size_t>& picked)
{
    std::vector<bool> taken(trash.size(), false);
    for (size_t i : picked)
        taken[i] = true;
    std::vector<trashed_memo> rest;
    rest.reserve(trash.size() - picked.size());
    for (size_t i = 0; i < trash.size(); ++i)
        if (!taken[i])
            rest.push_back(std::move(trash[i]));
    return rest;
}

// Moves the restored memos' files into memo/, the names they will have there.
result move_back(const QString& app, const std::vector<journal_entry>& entries, mover& files)
{
    for (const journal_entry& e : entries)
        for (const file_pair& f : file_pairs(app, e.notebook_no, e.trash_no))
            if (result r = files.move_file(f.trash, f.notebook, cannot_restore); !r.ok)
                return r;
    return {};
}

// The chosen records found again in the trash as it is now, after the
// recovery; refused when putting them back would pass the editor's limit.
struct picked_trash {
    result r;
    std::vector<trashed_memo> memos;   // the whole trash
    std::vector<size_t> picked;        // the chosen ones' places in it
};

picked_trash pick_from_trash(const shared_state& s, const std::vector<trashed_memo>& chosen)
{
    picked_trash p;
    if (chosen.empty())
        return p;
    if (p.r = recover_trash(s.app_dir); !p.r.ok)
        return p;
    trash_list trash = read_trash(s.app_dir);
    if (!trash.error.isEmpty()) {
        p.r = result::failure(trash.error);
        return p;
    }
    p.picked = find_chosen(trash.memos, chosen);
    // A damaged record would put into the index what no index may hold.
    p.picked.erase(std::remove_if(p.picked.begin(), p.picked.end(), [&](size_t i) { return trash.memos[i].damaged; }),
                   p.picked.end());
    // The program itself never holds more memos than a save allows.
    if (s.memo_total + int(p.picked.size()) > memo_save_limit) {
        p.r = too_many_to_restore(s);
        p.picked.clear();
        return p;
    }
    p.memos = std::move(trash.memos);
    return p;
}

} // namespace

restore_result restore_from_trash(shared_state& s, const std::vector<trashed_memo>& chosen)
{
    restore_result out;
    picked_trash trash = pick_from_trash(s, chosen);
    out.r = trash.r;
    if (!out.r.ok || trash.picked.empty())
        return out;
    const QString& app = s.app_dir;
    restore_plan plan = plan_restore(s, trash.memos, trash.picked);

    // The files are in memo/ before the index names the memos.
    const QString journal_path = trash_path(app, trash_journal_file);
    if (out.r = write_journal(app, kind_restore, plan.entries); !out.r.ok)
        return out;
    step("journal");
    mover files;
    auto give_up = [&](const result& r) {
        // Files that cannot be put back stay where the journal finds them.
        if (files.undo())
            remove_file(journal_path);
        out.r = r;
        return out;
    };
    if (result r = move_back(app, plan.entries, files); !r.ok)
        return give_up(r);
    step("files");
    const std::vector<memo_versions::id> order = merge_order(s, plan.restored);
    if (result r = write_backed_up(path_of(app, index_file), s.memo_table.versions()->index_lines(order)); !r.ok)
        return give_up(r);
    step("index");

    // In the notebook now.
    take_in_order(s, order);
    raise_counter(s, plan.highest);
    for (const journal_entry& e : plan.entries)
        out.restored.push_back(e.notebook_no);
    out.renumbered = plan.renumbered;
    if (const result w = write_trash(app, trash_without(std::move(trash.memos), trash.picked)); !w.ok) {
        // The journal stays: the next trash operation lets them go from the trash.
        out.warning = w.error;
        return out;
    }
    step("trash");
    remove_file(journal_path);
    return out;
}

} // namespace store
