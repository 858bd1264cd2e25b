/*
 * Applies a merge plan with the user's choices to the notebook. plan_changes turns the plan into a
 * table_change, new numbers included, before anything is written. apply_merge then checks the memo
 * limit and category names, writes each memo's files through put_files, changes the in-memory
 * table and saves the category lists and index. A failure up to the index save puts memo files
 * back through touched_files and the table and counters back through tables_before. Only then are
 * trash records added and settled copies moved to the trash folder.
 */
#include "store/merge/merge_plan.h"
#include "store/table/table_files.h"

#include "store/files/backed_up_writes.h"
#include "store/files/backups.h"
#include "store/files/file_guard.h"
#include "store/files/memo_files.h"
#include "store/table/memo_ops.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace store {
namespace {

qint64 number_of(const vvalue& v) { return qint64(v.numeric()); }

bool same_pictures(const image_list& a, const image_list& b)
{
    // Lists are equal only with the same length and each entry's path and title equal in order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const picture_entry& x, const picture_entry& y) {
        return x.path == y.path && x.title == y.title;
    });
}

// The notebook's memo files as they were, so that a merge whose index cannot
// be written leaves them so.
class touched_files {
public:
    void remember(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened is remembered as absent, and roll_back removes it.
        const bool existed = f.open(QIODevice::ReadOnly);
        kept_.push_back({path, existed, existed ? f.readAll() : QByteArray()});
    }
    void roll_back()
    {
        // Walking back in reverse means a path remembered twice ends with its first, oldest
        // contents.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            it->existed ? write_backed_up(it->path, it->bytes) : remove_file(it->path);
    }

private:
    struct kept {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    std::vector<kept> kept_;
};

// A memo file about to be replaced goes to the trash folder first under a
// dated name, which the trash's own sweep leaves alone: a merge loses no text.
result keep_aside(const QString& app_dir, const QString& path)
{
    const QString folder = trash_path(app_dir);
    if (!QDir().mkpath(folder))
        return result::failure(QStringLiteral("フォルダ「%1」を作れませんでした。").arg(native(folder)));
    const QString name = QFileInfo(conflict_copy_name(path, file_clock_now())).fileName();
    // The file is copied, not moved. QFile::copy does not overwrite, so a failure with the target
    // present is a clash and the next "-N" name is tried; with no target it is another error and
    // stops.
    for (int attempt = 1; attempt <= 99; ++attempt) {
        QString to = folder + QLatin1Char('/') + name;
        if (attempt > 1)
            to.insert(to.lastIndexOf(QLatin1Char('.')), QStringLiteral("-%1").arg(attempt));
        if (QFile::copy(path, to))
            return {};
        if (!QFileInfo::exists(to))
            break;
    }
    return result::failure(QStringLiteral("ファイル「%1」をごみ箱（「%2」）に残せませんでした。")
                               .arg(native(path), native(folder)));
}

// Makes the memo files under number `no` those of version v.
result put_files(const QString& app_dir, qint64 no, const memo_version& v, touched_files& touched)
{
    const vvalue number = vvalue::from_number(double(no));
    struct one_file {
        QString target;
        QString from;
    };
    const one_file files[] = {{memo_text_path(app_dir, number), v.text_file},
                              {image_list_path(app_dir, number), v.list_file}};
    for (const one_file& f : files) {
        const QString current = memo_file_on_disk(f.target);
        const bool text = &f == &files[0];
        const bool exists = QFileInfo::exists(current);
        // Nothing is written when the file on disk is the version's source itself or already holds
        // the same text or pictures.
        if (exists && !f.from.isEmpty()) {
            if (QFileInfo(current) == QFileInfo(f.from))
                continue;
            if (text ? read_memo_text(current).text == v.text : same_pictures(read_image_list(current).pictures, v.pictures))
                continue;
        }
        // The version has no such file and there is none here either.
        if (!exists && f.from.isEmpty())
            continue;
        if (exists) {
            const result r = keep_aside(app_dir, current);
            if (!r.ok)
                return r;
            // The file as found and the target are both remembered, so roll_back can restore the
            // old name's contents and undo the target.
            touched.remember(current);
        }
        touched.remember(f.target);
        // memo_file_on_disk may find the file under another name than target; that one is removed
        // so only target remains.
        if (exists && current != f.target) {
            const result r = remove_file(current);
            if (!r.ok)
                return r;
        }
        // An empty source means the version has no such file, so the target is removed.
        const result r = f.from.isEmpty() ? remove_file(f.target)
                         : text           ? write_memo_text(f.target, v.text)
                                          : write_image_list(f.target, v.pictures);
        if (!r.ok)
            return r;
    }
    own_memo_files_changed(app_dir);
    return {};
}

// The table's changes, gathered before anything is written.
struct table_change {
    std::vector<std::pair<int, memo_rec>> replaced;   // position, record
    QSet<int> dropped;
    std::vector<memo_rec> added;
    struct files {
        qint64 no;
        const memo_version* version;
    };
    std::vector<files> memo_files;
    std::vector<qint64> settled;    // memos whose memo-file copies are settled
    std::vector<trashed_memo> trashed;   // records added to the trash
};

struct tables_before {
    memo_records table;
    int memo_total, bunrui1_count, bunrui2_count;
    vvalue last_memo_no;

    void restore(shared_state& s) const
    {
        s.memo_table = table;
        s.memo_total = memo_total;
        s.bunrui1_count = bunrui1_count;
        s.bunrui2_count = bunrui2_count;
        s.last_memo_no = last_memo_no;
    }
};

// Positions run from 1 to memo_total; 0 means no live memo has the number.
int position_of(const shared_state& s, qint64 no)
{
    for (int i = 1; i <= s.memo_total; ++i)
        if (number_of(s.memo_table.memo_no(size_t(i))) == no)
            return i;
    return 0;
}

qint64 next_number(shared_state& s)
{
    // The counter is raised first, so the number returned already counts as given.
    s.last_memo_no = vvalue::from_number(s.last_memo_no.numeric() + 1);
    return number_of(s.last_memo_no);
}

// What each item does under the choices; numbers for renumbered memos are
// taken from the counter here.
table_change plan_changes(shared_state& s, const merge_plan& p, const std::vector<merge_choice>& choices,
                          merge_outcome& out)
{
    table_change t;
    size_t next_choice = 0;
    for (const merge_item& it : p.items) {
        merge_choice choice = merge_choice::keep_here;
        // Choices are consumed in order, one per changed_both item only; when they run out, the
        // item is left.
        if (it.what == memo_change::changed_both)
            choice = next_choice < choices.size() ? choices[next_choice++] : merge_choice::leave;
        // An item with no record here gets position 0, which no table entry uses.
        const int at = it.here.rec.created.isEmpty() ? 0 : position_of(s, it.memo_no);
        switch (it.what) {
        case memo_change::added_there:
        case memo_change::restored_there:
            t.added.push_back(it.there.rec);
            t.memo_files.push_back({it.memo_no, &it.there});
            break;
        case memo_change::changed_there:
            choice = merge_choice::keep_there;
            break;
        case memo_change::deleted_there:
            t.dropped.insert(at);
            break;
        case memo_change::same_number:
            choice = merge_choice::keep_both;
            break;
        case memo_change::trashed_there:
            t.trashed.push_back({it.there.rec, it.deleted});
            break;
        case memo_change::only_here:
        case memo_change::changed_both:
            break;
        }
        if (choice == merge_choice::keep_there) {
            t.replaced.push_back({at, it.there.rec});
            t.memo_files.push_back({it.memo_no, &it.there});
        } else if (choice == merge_choice::keep_both) {
            // Both versions are kept: the other side's gets a fresh number, this side keeps its
            // own, and both sets of files are written. With the counter at 40, memo 12's other
            // version becomes 41 and "12 → 41" is reported.
            const qint64 no = next_number(s);
            memo_rec moved = it.there.rec;
            moved.memo_no = vvalue::from_number(double(no));
            t.added.push_back(moved);
            t.memo_files.push_back({no, &it.there});
            t.memo_files.push_back({it.memo_no, &it.here});
            out.renumbered.append(QStringLiteral("%1 → %2").arg(it.memo_no).arg(no));
        } else if (choice == merge_choice::keep_here && it.what == memo_change::changed_both) {
            t.memo_files.push_back({it.memo_no, &it.here});
        }
        // Every item but a left changed_both one settles its number, so its memo-file copies go to
        // the trash; trashed numbers are skipped because a live memo may share them.
        if (choice == merge_choice::leave && it.what == memo_change::changed_both)
            out.left.append(QString::number(it.memo_no));
        else if (it.what != memo_change::trashed_there)   // a trash number may be a live memo's too
            t.settled.push_back(it.memo_no);
    }
    t.settled.insert(t.settled.end(), p.kept_before.begin(), p.kept_before.end());
    out.taken = int(t.added.size() + t.replaced.size());
    out.dropped = int(t.dropped.size());
    return t;
}

void add_names(QStringList& names, const QString& name)
{
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

// The category names to add: the copies' and those the taken memos use.
bool add_category_names(shared_state& s, const merge_plan& p, const table_change& t, result& refusal)
{
    QStringList one = p.new_bunrui1, two = p.new_bunrui2;
    for (const auto& [at, rec] : t.replaced) {
        add_names(one, rec.bunrui1);
        add_names(two, rec.bunrui2);
    }
    for (const memo_rec& rec : t.added) {
        add_names(one, rec.bunrui1);
        add_names(two, rec.bunrui2);
    }
    bool changed = false;
    const std::pair<QStringList*, int> levels[] = {{&one, 1}, {&two, 2}};
    for (const auto& [names, level] : levels) {
        std::vector<QString>& list = level == 1 ? s.bunrui1_list : s.bunrui2_list;
        int& count = level == 1 ? s.bunrui1_count : s.bunrui2_count;
        for (const QString& name : *names) {
            // Slots 1 to count hold the names, and a name already there is not added again.
            if (std::find(list.begin() + 1, list.begin() + count + 1, name) != list.begin() + count + 1)
                continue;
            // Reaching category_add_limit refuses the whole merge before any file is written.
            if (count >= category_add_limit) {
                refusal = result::failure(level == 1 ? QStringLiteral("これ以上分類１を登録できません。")
                                                     : QStringLiteral("これ以上分類２を登録できません。"));
                return false;
            }
            list[size_t(++count)] = name;
            changed = true;
        }
    }
    return changed;
}

void change_table(shared_state& s, const table_change& t)
{
    for (const auto& [at, rec] : t.replaced)
        s.memo_table.set(size_t(at), rec);
    if (!t.dropped.isEmpty()) {
        // Dropped positions refer to the table before any drop, and replacements were set first at
        // those same positions. Surviving ids shift down in order, so this step order keeps every
        // position right.
        std::vector<memo_versions::id>& ids = s.memo_table.reorder();
        int kept = 0;
        for (int i = 1; i <= s.memo_total; ++i)
            if (!t.dropped.contains(i))
                ids[size_t(++kept)] = ids[size_t(i)];
        s.memo_total = kept;
    }
    for (const memo_rec& rec : t.added)
        s.memo_table.set(size_t(++s.memo_total), rec);
    sort_memo_table(s);
}

// The copies this merge settles go to the trash folder, the index's too: what
// it held of a memo left as it is stays there. The copies of a left memo's
// own files stay in place, and the next start offers them again. (Kept in
// place, the index copy would be compared again with memos this merge took,
// which would make the moment the two parted look later than it was.)
void settle_copies(const QString& app_dir, const merge_plan& p, const table_change& t, merge_outcome& out)
{
    for (const conflict_copy& c : p.copies) {
        const bool memo_file = c.kind == copy_kind::memo_text || c.kind == copy_kind::image_list;
        // A memo-file copy stays when its number was not settled; index, category, settings and
        // trash index copies always go.
        const bool stays = memo_file && std::find(t.settled.begin(), t.settled.end(), c.memo_no) == t.settled.end();
        if (stays)
            continue;
        const kept_in_trash k = move_copy_to_trash(app_dir, c.path);
        // The first failure is reported, but the remaining copies are still moved.
        if (!k.r.ok && out.r.ok)
            out.r = k.r;
    }
}

} // namespace

merge_outcome apply_merge(shared_state& s, const merge_plan& p, const std::vector<merge_choice>& choices)
{
    merge_outcome out;
    const tables_before before{s.memo_table, s.memo_total, s.bunrui1_count, s.bunrui2_count, s.last_memo_no};
    // Numbers are never given twice: those of the copies and of the trash count as given.
    raise_counter_from_trash(s);
    qint64 highest = std::max(number_of(s.last_memo_no), p.highest_number);
    for (int i = 1; i <= s.memo_total; ++i)
        highest = std::max(highest, number_of(s.memo_table.memo_no(size_t(i))));
    if (highest > number_of(s.last_memo_no))
        s.last_memo_no = vvalue::from_number(double(highest));

    const table_change t = plan_changes(s, p, choices, out);
    // The limit is checked on the table as it will be; nothing is written yet, so restoring the
    // snapshot is enough.
    if (s.memo_total + int(t.added.size()) - int(t.dropped.size()) > memo_save_limit) {
        before.restore(s);
        out.r = result::failure(QStringLiteral("これ以上メモを登録できません。"));
        return out;
    }
    result refusal;
    const bool names_added = add_category_names(s, p, t, refusal);
    if (!refusal.ok) {
        before.restore(s);
        out.r = refusal;
        return out;
    }
    touched_files touched;
    result r;
    for (const auto& f : t.memo_files)
        if (r.ok)
            r = put_files(s.app_dir, f.no, *f.version, touched);
    if (r.ok) {
        change_table(s, t);
        // A category list is saved only when its count grew, and the index only when the table
        // changed.
        if (names_added && s.bunrui1_count != before.bunrui1_count)
            r = save_bunrui1(s);
        if (r.ok && names_added && s.bunrui2_count != before.bunrui2_count)
            r = save_bunrui2(s);
        if (r.ok && (!t.added.empty() || !t.replaced.empty() || !t.dropped.isEmpty()))
            r = save_index(s);
    }
    // Memo files are put back and the in-memory table and counters restored.
    if (!r.ok) {
        touched.roll_back();
        before.restore(s);
        out.r = r;
        return out;
    }
    // Only adds: the memos above are whole without it, and the copies stay
    // to be offered again when it fails.
    if (!t.trashed.empty())
        out.r = add_trash_records(s.app_dir, t.trashed);
    // A failed trash write returns before settle_copies, so the copies stay to be offered again.
    if (!out.r.ok)
        return out;
    settle_copies(s.app_dir, p, t, out);
    return out;
}

} // namespace store
