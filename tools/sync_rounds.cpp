/*
 * Drives two notebook folders, side a and side b, through rounds of memo additions, changes and
 * deletions made with the store's own save, trash and merge calls. Each memo's text starts with a
 * version number, and expected_ maps every live number to the version last written, so check can
 * tell whether both sides still hold it. Every edit runs inside session, which opens the notebook
 * fresh, applies the work, saves and then resets file times. The caller runs start first, then
 * change_both, the syncs, merge and check for each round, and at the end add_camera_photos and
 * pictures_shown.
 */
#include "sync_rounds.h"

#include "camera_photos.h"

#include "store/files/file_guard.h"
#include "store/files/memo_files.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/image_list.h"
#include "store/pictures/picture_copies.h"
#include "store/pictures/picture_paths.h"
#include "store/table/table_files.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace sync_rounds {
namespace {

// Category names picked at random for a memo's two category fields.
const QStringList categories = {QStringLiteral("旅行"), QStringLiteral("家族"), QStringLiteral("仕事"),
                                QStringLiteral("趣味"), QStringLiteral("食事")};
// Prefix of a memo text's first line, followed by the version number that traces each written
// version across both sides.
const QString version_mark = QStringLiteral("版:");

// Only the first line is read; a text without the mark, or with no number after it, yields 0, so
// such memos count as unversioned.
int version_of_text(const QString& text)
{
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    return first.startsWith(version_mark) ? first.mid(version_mark.size()).toInt() : 0;
}

// Keeps only the pictures' file names, not their paths, so versions compare equal on two machines
// whose picture folders differ.
version read_version(const QString& dir, const memo_rec& r)
{
    version v{r.title, r.bunrui1, r.bunrui2, {}, {}};
    v.text = store::read_memo_text(store::memo_file_on_disk(store::memo_text_path(dir, r.memo_no))).text;
    for (const store::picture_entry& p :
         store::read_image_list(store::memo_file_on_disk(store::image_list_path(dir, r.memo_no))).pictures)
        v.pictures.append(QFileInfo(p.path).fileName());
    return v;
}

// Files written in this session take this machine's time: a memo's files the
// time its record says it was saved, the others the session's end. Files of
// earlier sessions bear times long past, as the machines' clocks run behind.
void settle_times(const shared_state& st, const QDateTime& end)
{
    // Maps each memo's text file and image list file to the time its record says it was saved.
    QHash<QString, QDateTime> saved;
    for (int i = 1; i <= st.memo_total; ++i) {
        const memo_rec r = st.memo_table[size_t(i)];
        const QDateTime when = QDateTime::fromString(r.updated, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        saved.insert(store::memo_text_path(st.app_dir, r.memo_no), when);
        saved.insert(store::image_list_path(st.app_dir, r.memo_no), when);
    }
    // Files not touched within the last day were already settled by earlier sessions; the clocks
    // start two months back, so those files are skipped.
    const QDateTime recent = QDateTime::currentDateTime().addDays(-1);
    QDirIterator it(st.app_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/.st")) || QFileInfo(path).lastModified() < recent)
            continue;
        // Files that no memo record names, and records whose time does not parse (see below), take
        // the session's end time.
        const QDateTime when = saved.value(path, end);
        // The file is opened before setFileTime; when it cannot be opened, its time stays as
        // written.
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(when.isValid() ? when : end, QFileDevice::FileModificationTime);
    }
}

// Scans every row and reads its text from disk, so the cost grows with the memo count; rows run
// from 1 to memo_total, and 0 means no row holds that version.
int row_of_version(const shared_state& st, int wanted)
{
    for (int i = 1; i <= st.memo_total; ++i)
        if (version_of_text(read_version(st.app_dir, st.memo_table[size_t(i)]).text) == wanted)
            return i;
    return 0;
}

// Rows whose memo carries a version number, the candidates for change and remove.
std::vector<int> versioned_rows(const shared_state& st)
{
    std::vector<int> rows;
    for (int i = 1; i <= st.memo_total; ++i)
        if (version_of_text(read_version(st.app_dir, st.memo_table[size_t(i)]).text) > 0)
            rows.push_back(i);
    return rows;
}

// Versions by number as a side holds them, the memo count beside.
QMap<int, QList<version>> versions_on(const QString& dir, int& count)
{
    // Cleared before opening, as session does, so nothing is kept from the notebook opened last.
    store::file_guard::forget_all();
    shared_state st;
    store::open_notebook(st, dir, {});
    // One number can map to several memos, since merges that keep both leave more than one copy;
    // count counts only versioned memos.
    QMap<int, QList<version>> out;
    count = 0;
    for (int i = 1; i <= st.memo_total; ++i) {
        const version v = read_version(dir, st.memo_table[size_t(i)]);
        if (const int n = version_of_text(v.text); n > 0) {
            out[n].append(v);
            ++count;
        }
    }
    return out;
}

// One to four lines, picked with repeats from six phrases.
QString body(random_source& rnd)
{
    static const QStringList words = {QStringLiteral("朝の散歩"), QStringLiteral("雨のち晴れ"),
                                      QStringLiteral("駅前の桜"), QStringLiteral("夕飯はカレー"),
                                      QStringLiteral("写真を整理した"), QStringLiteral("海が青い")};
    QStringList lines;
    for (int i = rnd.between(1, 4); i > 0; --i)
        lines.append(rnd.pick(words));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// rnd_ is seeded once, so a seed gives the same sequence of edits on every run.
two_sides::two_sides(const QString& root, const QString& a_dir, const QString& b_dir, quint64 seed)
    : sources_(root + QStringLiteral("/photos/")), rnd_{seed}
{
    a.dir = a_dir;
    b.dir = b_dir;
    // Whole seconds, as the index keeps them; two months back, so the session's own writes stand out.
    const QDateTime start = QDateTime::currentDateTime().addDays(-60);
    a.clock = b.clock = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute()));
}

// The later of the two clocks, so whatever comes next is timed after anything either side has
// written.
QDateTime two_sides::time() const { return std::max(a.clock, b.clock); }

// The day stops at 28, so every month has it.
QString two_sides::date()
{
    return QStringLiteral("2026/%1/%2").arg(rnd_.between(1, 12), 2, 10, QLatin1Char('0'))
        .arg(rnd_.between(1, 28), 2, 10, QLatin1Char('0'));
}

// The clock moves 5 to 60 s past the last edit before saving, and settle_times then uses it as the
// session's end. An unopenable notebook stops the program, while save errors are only printed.
void two_sides::session(side& s, const std::function<void(shared_state&)>& work)
{
    store::file_guard::forget_all();
    shared_state st;
    if (!store::open_notebook(st, s.dir, {}).usable)
        qFatal("cannot open %s", qPrintable(s.dir));
    work(st);
    s.clock = s.clock.addSecs(rnd_.between(5, 60));
    const QStringList errors = store::save_notebook(st, {});
    if (!errors.isEmpty())
        std::fprintf(stderr, "save: %s\n", qPrintable(errors.join(QLatin1Char('\n'))));
    settle_times(st, s.clock);
}

// Writes the picture pool, switches on a's copy setting, and writes eight memos on a for b to
// receive by the first sync. Returns an empty string on success.
QString two_sides::start()
{
    QString error;
    pool_ = camera_photos::write_card(sources_ + QStringLiteral("pool"), 12, 3, 4, rnd_.next(), 16, &error);
    if (pool_.isEmpty())
        return error;
    if (const store::result r = store::save_copy_setting(a.dir, true); !r.ok)
        return r.error;
    session(a, [&](shared_state& st) {
        for (int i = 0; i < 8; ++i)
            add(a, st);
    });
    return {};
}

// last_version_ is shared by both sides, so a number written on a never also appears on b. Up to
// two pool pictures are added, and a repeat of one already chosen is skipped.
void two_sides::add(side& s, shared_state& st)
{
    s.clock = s.clock.addSecs(rnd_.between(5, 200));
    const int n = ++last_version_;
    store::memo_fields f;
    f.date = date();
    // Now and then a category name new to both machines.
    f.bunrui1 = rnd_.chance(10) ? QStringLiteral("分類%1").arg(n) : rnd_.pick(categories);
    f.bunrui2 = rnd_.pick(categories);
    f.title = QStringLiteral("メモ%1").arg(n);
    f.text = version_mark + QString::number(n) + QLatin1Char('\n') + body(rnd_);
    for (int i = rnd_.below(3); i > 0; --i) {
        const QString picture = rnd_.pick(pool_);
        if (!f.added_pictures.contains(picture)) {
            f.pictures.push_back({picture, QString()});
            f.added_pictures.append(picture);
        }
    }
    st.edit_mode = edit_mode::sinki;
    const store::save_result r = store::save_memo(st, f, 0, [&s] { return s.clock; });
    if (!r.ok)
        qFatal("save: %s", qPrintable(r.message));
    // What the save left on disk becomes the expected version; the row is looked up by version
    // because the new memo's row is not returned.
    expected_.insert(n, read_version(st.app_dir, st.memo_table[size_t(row_of_version(st, n))]));
}

// Keeps the memo's fields and picture list and makes one of four edits: body, title, both
// categories, or the pictures. Every change takes a new version number.
void two_sides::change(side& s, shared_state& st, int row)
{
    s.clock = s.clock.addSecs(rnd_.between(5, 200));
    const memo_rec r = st.memo_table[size_t(row)];
    const version old = read_version(st.app_dir, r);
    const int n = ++last_version_;
    store::memo_fields f{r.date, r.bunrui1, r.bunrui2, r.title, {}, {}};
    f.pictures = store::read_image_list(store::memo_file_on_disk(store::image_list_path(st.app_dir, r.memo_no))).pictures;
    // Everything after the first line, so the old version line is dropped and the new one written
    // in its place.
    QString rest = old.text.section(QLatin1Char('\n'), 1);
    switch (rnd_.below(4)) {
    case 0: rest = body(rnd_); break;
    case 1: f.title = QStringLiteral("メモ%1（直し）").arg(n); break;
    case 2: f.bunrui1 = rnd_.pick(categories), f.bunrui2 = rnd_.pick(categories); break;
    default:
        if (!f.pictures.empty() && rnd_.chance(50)) {
            f.pictures.erase(f.pictures.begin() + rnd_.below(int(f.pictures.size())));
        } else {
            const QString picture = rnd_.pick(pool_);
            f.pictures.push_back({picture, QString()});
            f.added_pictures.append(picture);
        }
    }
    f.text = version_mark + QString::number(n) + QLatin1Char('\n') + rest;
    st.edit_mode = edit_mode::teisei;
    const store::save_result saved = store::save_memo(st, f, row, [&s] { return s.clock; });
    if (!saved.ok)
        qFatal("correct: %s", qPrintable(saved.message));
    // The old number stops being expected; only the new version has to reach both sides.
    expected_.remove(version_of_text(old.text));
    expected_.insert(n, read_version(st.app_dir, st.memo_table[size_t(row_of_version(st, n))]));
}

// The version is read before the memo moves to the trash, so it can leave expected_, since a
// deleted memo need not survive.
void two_sides::remove(shared_state& st, side& s, int row)
{
    s.clock = s.clock.addSecs(rnd_.between(5, 200));
    const int n = version_of_text(read_version(st.app_dir, st.memo_table[size_t(row)]).text);
    const store::result r = store::move_to_trash(st, {row}, [&s] { return s.clock; });
    if (!r.ok)
        qFatal("delete: %s", qPrintable(r.error));
    expected_.remove(n);
}

// Each round starts 60 to 600 s past the later clock, and each side's clock runs up to 119 s
// beyond that. Each side then adds a memo and makes 1 to 5 more edits.
void two_sides::change_both()
{
    merged_ = 0;
    const QDateTime round = time().addSecs(rnd_.between(60, 600));
    a.clock = round.addSecs(rnd_.below(120));
    b.clock = round.addSecs(rnd_.below(120));
    const QList<int> known = expected_.keys();
    // Both sides change this version, when they hold it, so every round makes a memo changed on
    // both sides.
    const int both = known.isEmpty() ? 0 : rnd_.pick(known);
    for (side* s : {&a, &b}) {
        session(*s, [&](shared_state& st) {
            if (const int row = row_of_version(st, both); row > 0)
                change(*s, st, row);
            add(*s, st);
            for (int ops = rnd_.between(1, 5); ops > 0; --ops) {
                const std::vector<int> rows = versioned_rows(st);
                // Of ten draws, 0 to 2 add, 3 to 7 change, and 8 or 9 remove. With fewer than six
                // versioned rows a remove becomes a change; with none, every draw adds.
                const int what = rnd_.below(10);
                if (what < 3 || rows.empty())
                    add(*s, st);
                else if (what < 8 || rows.size() < 6)
                    change(*s, st, rows[size_t(rnd_.below(int(rows.size())))]);
                else
                    remove(st, *s, rows[size_t(rnd_.below(int(rows.size())))]);
            }
        });
    }
}

// Up to ten passes, each a session of its own. A pass ends the loop when it finds no conflict
// copies, plans none, or fails to apply. Every item is kept both ways.
void two_sides::merge(side& s)
{
    s.clock = s.clock.addSecs(rnd_.between(30, 300));
    QSet<QString> refused;
    // A plan takes one copy of the index at a time.
    for (int pass = 0; pass < 10; ++pass) {
        bool merged = false;
        session(s, [&](shared_state& st) {
            const std::vector<store::conflict_copy> found = store::find_conflict_copies(st.app_dir);
            if (found.empty())
                return;
            const store::merge_plan p = store::plan_merge(st, found);
            // A set, so a reason repeated over several passes counts once.
            for (const QString& why : p.refused)
                refused.insert(why);
            if (p.copies.empty())
                return;
            for (const store::merge_item& it : p.items) {
                totals_.changed_both += it.what == store::memo_change::changed_both;
                totals_.same_number += it.what == store::memo_change::same_number;
            }
            const std::vector<store::merge_choice> keep(p.items.size(), store::merge_choice::keep_both);
            const store::merge_outcome out = store::apply_merge(st, p, keep);
            if (!out.r.ok) {
                std::fprintf(stderr, "merge: %s\n", qPrintable(out.r.error));
                return;
            }
            merged_ += int(p.copies.size());
            merged = true;
        });
        if (!merged)
            break;
    }
    totals_.refused += int(refused.size());
    for (const QString& why : refused)
        std::fprintf(stderr, "refused: %s\n", qPrintable(why));
}

round_check two_sides::check()
{
    round_check c;
    const QMap<int, QList<version>> on_a = versions_on(a.dir, c.memos_a);
    const QMap<int, QList<version>> on_b = versions_on(b.dir, c.memos_b);
    c.expected = int(expected_.size());
    // A version counts as lost when either side lacks an equal copy.
    for (auto it = expected_.begin(); it != expected_.end();) {
        if (on_a.value(it.key()).contains(*it) && on_b.value(it.key()).contains(*it)) {
            for (const auto* side : {&on_a, &on_b}) {
                // other_pictures grows by one for each side where no copy under the number has the
                // expected picture names.
                const QList<version> found = side->value(it.key());
                c.other_pictures += std::none_of(found.begin(), found.end(),
                                                 [&](const version& v) { return v.pictures == it->pictures; });
            }
            ++it;
            continue;
        }
        // If a holds it, b is the side that lost it.
        std::fprintf(stderr, "lost: version %d (%s) on %s\n", it.key(), qPrintable(it->title),
                     on_a.value(it.key()).contains(*it) ? "b" : "a");
        // What the side holds under that version, then what was expected.
        for (const version& v : on_a.value(it.key()) + QList<version>{*it})
            std::fprintf(stderr, "  [%s|%s|%s|%s|%s]\n", qPrintable(v.title), qPrintable(v.bunrui1),
                         qPrintable(v.bunrui2), qPrintable(v.text), qPrintable(v.pictures.join(QLatin1Char(','))));
        ++c.lost;
        ++totals_.lost;
        // Counted once: the rounds go on measuring the others.
        it = expected_.erase(it);
    }
    // Every copy beyond one per expected number counts as extra, and so does every copy of a
    // number no longer expected. For example, three copies of an expected version add 2.
    for (const auto* side : {&on_a, &on_b})
        for (auto it = side->begin(); it != side->end(); ++it)
            c.extra += int(it.value().size()) - (expected_.contains(it.key()) ? 1 : 0);
    return c;
}

// Sixty card photos plus two written at full size. Fewer than 62 files returns error, whatever it
// holds.
QString two_sides::add_camera_photos()
{
    QString error;
    const QString folder = sources_ + QStringLiteral("camera");
    QStringList photos = camera_photos::write_card(folder + QStringLiteral("/card"), 60, 6, 7, rnd_.next(), 8, &error);
    // Two of full size: the smallest kinds, since the largest take long to encode here.
    for (const int kind : {2, 3}) {
        const camera_photos::photo_kind& k = camera_photos::all()[size_t(kind)];
        if (!camera_photos::write(folder, k, rnd_.next(), 1, &error))
            return error;
        photos.append(QDir(folder).filePath(k.name));
    }
    if (photos.size() < 62)
        return error;
    a.clock = time().addSecs(600);
    session(a, [&](shared_state& st) {
        // Eight photos per memo, 30 s apart: 62 photos make eight memos, the last holding six.
        // Only the last save failure is kept in error.
        for (qsizetype at = 0; at < photos.size(); at += 8) {
            a.clock = a.clock.addSecs(30);
            const int n = ++last_version_;
            store::memo_fields f{date(), QStringLiteral("旅行"), QStringLiteral("写真"), QStringLiteral("写真%1").arg(n),
                                 version_mark + QString::number(n), {}, {}};
            for (const QString& photo : photos.mid(at, 8)) {
                f.pictures.push_back({photo, QString()});
                f.added_pictures.append(photo);
            }
            st.edit_mode = edit_mode::sinki;
            if (const store::save_result r = store::save_memo(st, f, 0, [this] { return a.clock; }); !r.ok)
                error = r.message;
        }
    });
    return error;
}

// A picture counts as shown only when locate_picture finds it and QImageReader can read the file
// it found; the others are printed.
shown two_sides::pictures_shown(const side& s) const
{
    store::file_guard::forget_all();
    shared_state st;
    store::open_notebook(st, s.dir, {});
    shown out;
    for (int i = 1; i <= st.memo_total; ++i) {
        const memo_rec r = st.memo_table[size_t(i)];
        for (const store::picture_entry& p :
             store::read_image_list(store::memo_file_on_disk(store::image_list_path(s.dir, r.memo_no))).pictures) {
            ++out.total;
            const store::located_picture at = store::locate_picture(p.path);
            if (at.found() && QImageReader(at.path).canRead())
                ++out.found;
            else
                std::fprintf(stderr, "not shown: %s\n", qPrintable(p.path));
        }
    }
    return out;
}

} // namespace sync_rounds
