#include "store/trash/trash.h"

#include "store/files/memo_files.h"
#include "store/notebook/save_memo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMultiHash>
#include <QSet>

#include <algorithm>
#include <unordered_set>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

constexpr int trash_record_lines = 8;

std::function<void(const char*)>& step_hook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

void step(const char* name)
{
    if (step_hook())
        step_hook()(name);
}
const QString kind_into_trash = QStringLiteral("gomi");
const QString kind_restore = QStringLiteral("modosu");
const QString kind_empty = QStringLiteral("kara");

QString why(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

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

// A memo number's numeric value (the " 12 " form is read without the general parser).
double number_of(const vvalue& v) { return v.numeric(); }

bool has_files(const vvalue& memo_no) { return number_of(memo_no) != 0; }

// A memo is known across both indexes by its number and its creation time,
// which no correction changes.
QString identity(const vvalue& memo_no, const QString& created)
{
    return plain_number(number_of(memo_no)) + QLatin1Char('\t') + created;
}

// The memo's two files in the notebook and in the trash.
struct file_pair {
    QString notebook;
    QString trash;
};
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

// spellings: given when the files leave the notebook; a restore writes the
// program's own names.
std::vector<file_pair> file_pairs(const QString& app, const vvalue& notebook_no, const vvalue& trash_no,
                                  const memo_spellings* spellings = nullptr)
{
    if (!has_files(notebook_no) || !has_files(trash_no))
        return {};
    return {{held_name(memo_text_path(app, notebook_no), spellings), trashed_text_path(app, trash_no)},
            {held_name(image_list_path(app, notebook_no), spellings), trashed_image_list_path(app, trash_no)}};
}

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

result write_trash(const QString& app, const std::vector<trashed_memo>& memos)
{
    return write_line_file(trash_path(app, trash_index_file), trash_lines(memos));
}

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

// What a move under way writes first: its kind, then for each memo its
// number in the notebook, its number in the trash and its creation time.
struct journal_entry {
    vvalue notebook_no;
    vvalue trash_no;
    QString created;
};

result write_journal(const QString& app, const QString& kind, const std::vector<journal_entry>& entries)
{
    QStringList lines{kind};
    for (const journal_entry& e : entries)
        lines << e.notebook_no.file_form() << e.trash_no.file_form() << e.created;
    return write_line_file(trash_path(app, trash_journal_file), lines);
}

// Moves memo files to their names on the other side; on failure puts back
// what it moved and says which file could not be moved.
struct mover {
    struct move {
        QByteArray from;
        QByteArray to;
        bool linked;
    };
    std::vector<move> made;

    // keep_source: give the file a second name instead.
    result move_file(const QString& from, const QString& to, const QString& failure_text, bool keep_source = false)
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
    // Puts every moved file back; false when one could not be.
    bool undo()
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
};

const QString cannot_move_to_trash = QStringLiteral("ファイル「%1」をごみ箱（「%2」）に移せませんでした。\n%3");
const QString cannot_restore = QStringLiteral("ファイル「%1」を「%2」に戻せませんでした。\n%3");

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

bool newer(const memo_rec& a, const memo_rec& b)
{
    const int d = QString::compare(a.date, b.date);
    if (d != 0)
        return d > 0;
    return QString::compare(a.created, b.created) > 0;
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

// The memos of a move into or out of the trash; an emptying names none.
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

// A memo of a cut move that the index does not name belongs in the trash:
// its files go there, unless another memo of the index shares the number (a
// hand-made index), which keeps its name of them.
result settle_in_trash(const QString& app, const journal_entry& e, bool shared, const memo_spellings& spellings)
{
    for (const file_pair& f : file_pairs(app, e.notebook_no, e.trash_no, &spellings)) {
        const QByteArray n = QFile::encodeName(f.notebook);
        const QByteArray t = QFile::encodeName(f.trash);
        if (exists(f.trash)) {
            if (!shared && same_file(f.notebook, f.trash))
                ::unlink(n.constData());
        } else if (exists(f.notebook)) {
            if ((shared ? ::link(n.constData(), t.constData()) : ::rename(n.constData(), t.constData())) != 0)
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

void take_in_order(shared_state& s, const std::vector<memo_versions::id>& order)
{
    std::copy(order.begin(), order.end(), s.memo_table.reorder().begin() + 1);
    s.memo_total = int(order.size());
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

void raise_counter(shared_state& s, double highest)
{
    if (highest > number_of(s.last_memo_no))
        s.last_memo_no = vvalue::from_number(highest);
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

trash_list read_trash(const QString& app_dir)
{
    trash_list t;
    const lines_read l = read_line_file(trash_path(app_dir, trash_index_file));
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
        t.memos.push_back(std::move(m));
    }
    return t;
}

int trashed_picture_count(const QString& app_dir, const vvalue& memo_no)
{
    if (!has_files(memo_no))
        return 0;
    const lines_read l = read_line_file(trashed_image_list_path(app_dir, memo_no));
    return int(std::min<qsizetype>((l.lines.size() + 1) / 2, image_capacity));
}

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
    QSet<QString> leave_trash;
    for (const journal_entry& e : journal_entries(journal.lines)) {
        if (in_notebook.identities.contains(identity(e.notebook_no, e.created))) {
            // A move in that never reached the index, or a restore that did:
            // the trash lets the memo go; its files are in memo/ already.
            leave_trash.insert(identity(e.trash_no, e.created));
            continue;
        }
        // A move in that reached the index, or a restore that did not.
        const bool shared = in_notebook.numbers.contains(plain_number(number_of(e.notebook_no)));
        if (result r = settle_in_trash(app, e, shared, spellings); !r.ok)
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
    if (result r = write_bytes(path_of(move.app, index_file), s.memo_table.versions()->index_lines(kept)); !r.ok) {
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
    if (result r = write_bytes(path_of(app, index_file), s.memo_table.versions()->index_lines(order)); !r.ok)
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

void set_trash_step_hook(std::function<void(const char* step)> hook) { step_hook() = std::move(hook); }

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
}

} // namespace store
