#include "store/merge/merge_plan.h"
#include "store/table/table_files.h"

#include "store/files/memo_files.h"
#include "store/merge/copy_checks.h"
#include "store/trash/trash.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace store {
namespace {

qint64 number_of(const vvalue& v) { return qint64(v.numeric()); }

bool same_record(const memo_rec& a, const memo_rec& b)
{
    return a.date == b.date && a.bunrui1 == b.bunrui1 && a.bunrui2 == b.bunrui2 && a.title == b.title &&
           number_of(a.memo_no) == number_of(b.memo_no) && a.created == b.created && a.updated == b.updated;
}

// The same memo under another number: a merge renumbered it before.
QString content_key(const memo_rec& m)
{
    return QStringList{m.date, m.bunrui1, m.bunrui2, m.title, m.created, m.updated}.join(QChar(0x1f));
}

QString identity(qint64 no, const QString& created) { return QString::number(no) + QLatin1Char('|') + created; }

// The copies of one memo's two files.
struct file_copies {
    QString text;
    QString list;
};

memo_version version_of(const memo_rec& rec, const QString& text_file, const QString& list_file)
{
    memo_version v;
    v.rec = rec;
    if (QFileInfo::exists(text_file)) {
        v.text_file = text_file;
        v.text = read_memo_text(text_file).text;
    }
    if (QFileInfo::exists(list_file)) {
        v.list_file = list_file;
        v.pictures = read_image_list(list_file).pictures;
    }
    return v;
}

qint64 seconds_apart(const QString& file, const QString& stamp)
{
    const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QDateTime modified = QFileInfo(file).lastModified();
    if (!when.isValid() || !modified.isValid())
        return 0;
    return std::llabs(when.secsTo(modified));
}

// Which of a memo file and its conflict copy belongs to which version. A
// file is written when its memo is saved, and the sync engines keep its time,
// so each goes with the version updated nearest to it. With one file for two
// different memos, it goes with the nearer and the other has none.
std::pair<QString, QString> pair_files(const QString& live, const QString& copy, const memo_rec& here,
                                       const memo_rec& there, bool one_memo)
{
    const bool has_live = QFileInfo::exists(live);
    if (copy.isEmpty()) {
        if (one_memo || !has_live)
            return {live, live};
        return seconds_apart(live, there.updated) < seconds_apart(live, here.updated) ? std::pair{QString(), live}
                                                                                      : std::pair{live, QString()};
    }
    if (!has_live)
        return {QString(), copy};
    const qint64 straight = seconds_apart(live, here.updated) + seconds_apart(copy, there.updated);
    const qint64 crossed = seconds_apart(live, there.updated) + seconds_apart(copy, here.updated);
    return crossed < straight ? std::pair{copy, live} : std::pair{live, copy};
}

struct comparison {
    const shared_state& s;
    std::map<qint64, file_copies> memo_copies;
    QHash<QString, memo_rec> trashed;   // by identity
    QHash<QString, memo_rec> trashed_anywhere;   // and those of the trash's copies
    QString parted;                      // the newest time of the memos both hold alike

    merge_item item(memo_change what, qint64 no, const memo_rec* here, const memo_rec* there) const
    {
        merge_item it;
        it.what = what;
        it.memo_no = no;
        const vvalue v = vvalue::from_number(double(no));
        const QString live_text = memo_file_on_disk(memo_text_path(s.app_dir, v));
        const QString live_list = memo_file_on_disk(image_list_path(s.app_dir, v));
        const auto c = memo_copies.find(no);
        const file_copies copies = c == memo_copies.end() ? file_copies{} : c->second;
        const memo_rec none;
        const bool one_memo = what != memo_change::same_number;
        const auto texts = pair_files(live_text, copies.text, here ? *here : none, there ? *there : none, one_memo);
        const auto lists = pair_files(live_list, copies.list, here ? *here : none, there ? *there : none, one_memo);
        if (here)
            it.here = version_of(*here, texts.first, lists.first);
        if (there)
            it.there = version_of(*there, here ? texts.second : (copies.text.isEmpty() ? live_text : copies.text),
                                  here ? lists.second : (copies.list.isEmpty() ? live_list : copies.list));
        return it;
    }
};

// Reads every copy; the damaged ones are refused and left out.
struct copies_read {
    std::vector<conflict_copy> sound;
    std::vector<memo_rec> index_memos;
    std::vector<trashed_memo> trashed;   // the records of the trash's copies
    bool has_index = false;
};

copies_read read_copies(const std::vector<conflict_copy>& found, merge_plan& p)
{
    copies_read r;
    for (const conflict_copy& c : found) {
        if (c.kind == copy_kind::index && r.has_index)
            continue;   // one index copy at a time; the next merge takes the next
        copy_read read = read_conflict_copy(c);
        if (!read.refused.isEmpty()) {
            p.refused.append(read.refused);
            continue;
        }
        r.sound.push_back(c);
        if (c.kind == copy_kind::index) {
            r.has_index = true;
            r.index_memos = std::move(read.memos);
            p.index_copy = c.path;
        } else if (c.kind == copy_kind::bunrui1 || c.kind == copy_kind::bunrui2) {
            const bool one = c.kind == copy_kind::bunrui1;
            for (const QString& name : read.lines) {
                QStringList& added = one ? p.new_bunrui1 : p.new_bunrui2;
                if (!added.contains(name))
                    added.append(name);
            }
        } else if (c.kind == copy_kind::settings) {
            p.highest_number = std::max(p.highest_number, qint64(stored_whole_number(read.lines.at(0))));
        } else if (c.kind == copy_kind::trash_index) {
            for (trashed_memo& t : read.trashed) {
                p.highest_number = std::max(p.highest_number, number_of(t.memo.memo_no));
                r.trashed.push_back(std::move(t));
            }
        }
    }
    return r;
}

void drop_listed(QStringList& names, const std::vector<QString>& list, int count)
{
    for (int i = 1; i <= count; ++i)
        names.removeAll(list[size_t(i)]);
}

// Memos in the copy: added, changed there, changed on both sides, or two
// memos under one number.
void compare_copy_memos(const comparison& c, const std::vector<memo_rec>& there,
                        const QHash<qint64, int>& here_at, merge_plan& p)
{
    const shared_state& s = c.s;
    // Here's memos by their created time, made at the first record that
    // differs: decoding the whole table is too dear for the few that do.
    QMultiHash<QString, int> here_by_created;
    auto held_here = [&](const memo_rec& t) {
        if (here_by_created.isEmpty())
            for (int i = 1; i <= s.memo_total; ++i)
                here_by_created.insert(s.memo_table.text(size_t(i), index_field::created), i);
        const QString key = content_key(t);
        for (auto it = here_by_created.constFind(t.created); it != here_by_created.cend() && it.key() == t.created; ++it)
            if (content_key(s.memo_table[size_t(it.value())]) == key)
                return true;
        return false;
    };
    for (const memo_rec& t : there) {
        const qint64 no = number_of(t.memo_no);
        p.highest_number = std::max(p.highest_number, no);
        const auto at = here_at.find(no);
        if (at == here_at.end()) {
            const auto trashed = c.trashed.find(identity(no, t.created));
            if (trashed == c.trashed.end())
                p.items.push_back(c.item(memo_change::added_there, no, nullptr, &t));
            else if (trashed->updated != t.updated)
                p.items.push_back(c.item(memo_change::restored_there, no, nullptr, &t));
            continue;
        }
        const memo_rec h = s.memo_table[size_t(*at)];
        const bool files_differ = c.memo_copies.count(no) != 0;
        // Kept before under a new number, by a merge of this copy that left another memo for later.
        if (!same_record(h, t) && held_here(t)) {
            p.kept_before.push_back(no);
            continue;
        }
        if (h.created != t.created) {
            p.items.push_back(c.item(memo_change::same_number, no, &h, &t));
            continue;
        }
        if (same_record(h, t) && !files_differ)
            continue;
        const bool here_old = h.updated <= c.parted;
        const bool there_old = t.updated <= c.parted;
        if (!files_differ && here_old && t.updated > h.updated)
            p.items.push_back(c.item(memo_change::changed_there, no, &h, &t));
        else if (!files_differ && there_old && h.updated > t.updated)
            continue;   // changed here only: the notebook has it
        else
            p.items.push_back(c.item(memo_change::changed_both, no, &h, &t));
    }
}

// Memos the copy lacks: deleted there when the trash holds them as they are
// here, else kept.
void compare_here_memos(const comparison& c, const QHash<qint64, bool>& there_has, merge_plan& p)
{
    const shared_state& s = c.s;
    for (int i = 1; i <= s.memo_total; ++i) {
        const memo_rec h = s.memo_table[size_t(i)];
        const qint64 no = number_of(h.memo_no);
        if (there_has.contains(no))
            continue;
        const auto trashed = c.trashed_anywhere.find(identity(no, h.created));
        const vvalue v = vvalue::from_number(double(no));
        const bool files_gone = !QFileInfo::exists(memo_file_on_disk(memo_text_path(s.app_dir, v))) &&
                                !QFileInfo::exists(memo_file_on_disk(image_list_path(s.app_dir, v)));
        const bool deleted = trashed != c.trashed_anywhere.end() && same_record(*trashed, h) && files_gone;
        p.items.push_back(c.item(deleted ? memo_change::deleted_there : memo_change::only_here, no, &h, nullptr));
    }
}

// Records only a copy of the trash holds. One the notebook keeps, or the
// copy of its index does, is not in the trash there any more; one whose
// number the trash gives another memo would share that memo's files, and
// stays in the copy, which is kept.
void compare_trash_copies(const comparison& c, const std::vector<trashed_memo>& ours,
                          const std::vector<trashed_memo>& theirs, const std::vector<memo_rec>& there,
                          merge_plan& p)
{
    QSet<qint64> numbers;
    QSet<QString> known;
    for (const trashed_memo& t : ours) {
        numbers.insert(number_of(t.memo.memo_no));
        known.insert(identity(number_of(t.memo.memo_no), t.memo.created));
    }
    QSet<qint64> dropped;
    for (const merge_item& it : p.items)
        if (it.what == memo_change::deleted_there)
            dropped.insert(it.memo_no);
    for (int i = 1; i <= c.s.memo_total; ++i)
        if (!dropped.contains(number_of(c.s.memo_table.memo_no(size_t(i)))))
            known.insert(identity(number_of(c.s.memo_table.memo_no(size_t(i))), c.s.memo_table[size_t(i)].created));
    for (const memo_rec& m : there)
        known.insert(identity(number_of(m.memo_no), m.created));
    for (const trashed_memo& t : theirs) {
        const qint64 no = number_of(t.memo.memo_no);
        if (known.contains(identity(no, t.memo.created)) || numbers.contains(no))
            continue;
        known.insert(identity(no, t.memo.created));
        numbers.insert(no);
        merge_item it;
        it.what = memo_change::trashed_there;
        it.memo_no = no;
        const vvalue v = vvalue::from_number(double(no));
        it.there = version_of(t.memo, trashed_text_path(c.s.app_dir, v), trashed_image_list_path(c.s.app_dir, v));
        it.deleted = t.deleted;
        p.items.push_back(std::move(it));
    }
}

} // namespace

bool merge_plan::nothing_to_take() const
{
    const bool all_kept = std::all_of(items.begin(), items.end(), [](const merge_item& i) {
        return i.what == memo_change::only_here;
    });
    return all_kept && new_bunrui1.isEmpty() && new_bunrui2.isEmpty();
}

bool merge_plan::empty() const { return copies.empty() && nothing_to_take(); }

merge_plan plan_merge(const shared_state& s, const std::vector<conflict_copy>& found)
{
    merge_plan p;
    // The common case at every start: nothing to read, the trash and the table left alone.
    if (found.empty())
        return p;
    copies_read read = read_copies(found, p);
    p.copies = read.sound;
    comparison c{s, {}, {}, {}, {}};
    for (const conflict_copy& copy : read.sound) {
        if (copy.kind == copy_kind::memo_text)
            c.memo_copies[copy.memo_no].text = copy.path;
        else if (copy.kind == copy_kind::image_list)
            c.memo_copies[copy.memo_no].list = copy.path;
    }
    const std::vector<trashed_memo> ours = read_trash(s.app_dir).memos;
    for (const trashed_memo& t : ours)
        if (!t.damaged)
            c.trashed.insert(identity(number_of(t.memo.memo_no), t.memo.created), t.memo);
    c.trashed_anywhere = c.trashed;
    for (const trashed_memo& t : read.trashed)
        if (!c.trashed_anywhere.contains(identity(number_of(t.memo.memo_no), t.memo.created)))
            c.trashed_anywhere.insert(identity(number_of(t.memo.memo_no), t.memo.created), t.memo);

    QHash<qint64, int> here_at;
    for (int i = s.memo_total; i >= 1; --i)
        here_at.insert(number_of(s.memo_table.memo_no(size_t(i))), i);
    // Without a copy of the index, copies of memo files compare with the notebook's own memos.
    std::vector<memo_rec> there = read.index_memos;
    if (!read.has_index)
        for (const auto& [no, files] : c.memo_copies)
            if (here_at.contains(no))
                there.push_back(s.memo_table[size_t(here_at.value(no))]);

    QHash<qint64, bool> there_has;
    for (const memo_rec& t : there) {
        const qint64 no = number_of(t.memo_no);
        there_has.insert(no, true);
        const auto at = here_at.find(no);
        if (at != here_at.end() && same_record(s.memo_table[size_t(*at)], t) && !c.memo_copies.count(no))
            c.parted = std::max({c.parted, t.created, t.updated});
    }
    compare_copy_memos(c, there, here_at, p);
    if (read.has_index)
        compare_here_memos(c, there_has, p);
    compare_trash_copies(c, ours, read.trashed, read.index_memos, p);
    drop_listed(p.new_bunrui1, s.bunrui1_list, s.bunrui1_count);
    drop_listed(p.new_bunrui2, s.bunrui2_list, s.bunrui2_count);
    return p;
}

} // namespace store
