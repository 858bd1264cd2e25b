// Runs one writer in an endless loop and reports each run on stdout before
// and after it; the kill test kills it at random moments and checks what it
// leaves.
//   writer_worker album NOTEBOOK ALBUM_FOLDER CURRENT   (CURRENT: the album there now, A or B)
//   writer_worker path_map NOTEBOOK VERSION             (VERSION: the map there now)
//   writer_worker conflict NOTEBOOK ROUND
//   writer_worker gather NOTEBOOK OUTSIDE             (OUTSIDE: where the memos' pictures are)
//   writer_worker merge NOTEBOOK                        (a notebook with conflict copies beside it)
//   writer_worker import NOTEBOOK ROUND
#include "export/album.h"
#include "writer_content.h"
#include "store/files/backups.h"
#include "store/table/table_files.h"
#include "store/pictures/consolidate.h"
#include "store/import/photo_days.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/pictures/path_map.h"
#include "store/table/state.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    // Unbuffered, so that every reported line reaches the pipe before a kill.
    if (::write(1, b.constData(), size_t(b.size())) != b.size())
        std::_Exit(3);
}

[[noreturn]] void fail(const QString& why)
{
    say(QStringLiteral("error ") + why);
    std::_Exit(2);
}

void load(shared_state& s, const QString& app)
{
    s.app_dir = app;
    s.last_memo_no = vvalue::from_number(0);
    const store::index_read r = store::load_index(store::path_of(app, store::index_file), s);
    if (!r.error.isEmpty())
        fail(r.error);
}

// The notebook opened as the program opens it, then "ready".
void open_ready(shared_state& s, const QString& app)
{
    const store::notebook_report opened = store::open_notebook(s, app, {});
    if (!opened.usable)
        fail(opened.errors.join(QLatin1Char(' ')));
    say(QStringLiteral("ready"));
}

// The album of the notebook's memos, A and B in turn, into the same folder.
int albums(const QString& app, const QString& folder, QString current)
{
    shared_state s;
    load(s, app);
    std::atomic<bool> stop{false};
    say(QStringLiteral("ready"));
    for (;;) {
        current = current == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        say(QStringLiteral("begin ") + current);
        const album::outcome o = album::write(writer_content::album_request(s, folder, current), {}, stop);
        if (!o.ok || !o.warnings.isEmpty())
            fail(o.error + o.warnings.join(QLatin1Char(' ')));
        say(QStringLiteral("end"));
    }
}

int path_maps(const QString& app, int version)
{
    say(QStringLiteral("ready"));
    for (;;) {
        ++version;
        say(QStringLiteral("begin %1").arg(version));
        const store::result r = store::save_path_map(app, writer_content::path_map_version(version));
        if (!r.ok)
            fail(r.error);
        say(QStringLiteral("end"));
    }
}

// Another program (a sync tool) replaces the index with its version, then
// ペリオ saves its own: the other version must be kept beside it.
int conflicts(const QString& app, int round)
{
    shared_state s;
    load(s, app);
    int writes = 0;
    // A new second for every write, so that each kept copy gets a dated name of its own.
    store::set_file_clock([&] { return QDateTime(QDate(2021, 1, 1), QTime(0, 0)).addSecs(round * 1000 + writes); });
    say(QStringLiteral("ready"));
    for (int k = 1;; ++k) {
        const QString tag = QStringLiteral("%1.%2").arg(round).arg(k);
        say(QStringLiteral("begin theirs ") + tag);
        const QByteArray theirs = writer_content::index_bytes(s, QStringLiteral("theirs ") + tag);
        const QString path = store::path_of(app, store::index_file);
        QFile f(path + QStringLiteral(".sync"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(theirs) != theirs.size() || !f.flush() ||
            ::fsync(f.handle()) != 0)
            fail(QStringLiteral("cannot write the other version"));
        f.close();
        if (::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
            fail(QStringLiteral("cannot put the other version in place"));
        say(QStringLiteral("end"));

        say(QStringLiteral("begin ours ") + tag);
        s.memo_table.change(1, [&](memo_rec& m) { m.title = QStringLiteral("ours ") + tag; });
        ++writes;
        const store::result r = store::save_index(s);
        if (!r.ok)
            fail(r.error);
        ++writes;
        say(QStringLiteral("end"));
    }
}

// The memos' pictures gathered into the notebook, then put back: the image
// lists name the pictures outside again and the copies go, round after round.
int gatherings(const QString& app, const QString& outside)
{
    shared_state s;
    load(s, app);
    std::vector<memo_rec> memos;
    for (int i = 1; i <= s.memo_total; ++i)
        memos.push_back(s.memo_table[size_t(i)]);
    say(QStringLiteral("ready"));
    for (;;) {
        say(QStringLiteral("begin back"));
        for (int no = 1; no <= writer_content::gathered_memos; ++no) {
            const store::result r = store::write_image_list(store::image_list_path(app, vvalue::from_number(no)),
                                                            writer_content::gathered_list(app, outside, no, false));
            if (!r.ok)
                fail(r.error);
        }
        QDir(app + QStringLiteral("pictures")).removeRecursively();
        say(QStringLiteral("end"));
        say(QStringLiteral("begin gather"));
        const store::consolidation c = store::consolidate_pictures(app, memos, {});
        if (!c.error.isEmpty() || !c.failures.isEmpty() || !c.missing.isEmpty() ||
            c.copied != writer_content::gathered_memos * writer_content::gathered_pictures)
            fail(QStringLiteral("gathering: %1 copied %2").arg(c.error + c.failures.join(QLatin1Char(' '))).arg(c.copied));
        say(QStringLiteral("end"));
    }
}

// Merges the conflict copies beside the notebook, keeping both versions of a
// memo changed on both sides; once they are settled each run finds nothing.
int merges(const QString& app)
{
    shared_state s;
    open_ready(s, app);
    for (int k = 1;; ++k) {
        say(QStringLiteral("begin %1").arg(k));
        const store::merge_plan p = store::plan_merge(s, store::find_conflict_copies(app));
        if (!p.refused.isEmpty())
            fail(p.refused.join(QLatin1Char(' ')));
        const store::merge_outcome out =
            store::apply_merge(s, p, std::vector<store::merge_choice>(p.items.size(), store::merge_choice::keep_both));
        if (!out.r.ok)
            fail(out.r.error);
        say(QStringLiteral("end"));
    }
}

// Registers one memo of photos after another, as 写真からメモを作る does.
int imports(const QString& app, int round)
{
    shared_state s;
    open_ready(s, app);
    for (int k = 1;; ++k) {
        const QString tag = QStringLiteral("%1.%2").arg(round).arg(k);
        say(QStringLiteral("begin ") + tag);
        const store::save_result r = store::import::register_proposal(s, writer_content::import_proposal(tag));
        if (!r.ok)
            fail(r.message);
        say(QStringLiteral("end"));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a.at(1) == QLatin1String("album"))
        return albums(a.at(2), a.at(3), a.at(4));
    if (a.size() == 4 && a.at(1) == QLatin1String("path_map"))
        return path_maps(a.at(2), a.at(3).toInt());
    if (a.size() == 4 && a.at(1) == QLatin1String("conflict"))
        return conflicts(a.at(2), a.at(3).toInt());
    if (a.size() == 4 && a.at(1) == QLatin1String("gather"))
        return gatherings(a.at(2), a.at(3));
    if (a.size() == 3 && a.at(1) == QLatin1String("merge"))
        return merges(a.at(2));
    if (a.size() == 4 && a.at(1) == QLatin1String("import"))
        return imports(a.at(2), a.at(3).toInt());
    std::fprintf(stderr, "usage: writer_worker album|path_map|conflict|gather|merge|import ...\n");
    return 1;
}
