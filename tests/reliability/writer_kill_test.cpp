// Kills a worker process at random moments while it swaps albums in, saves
// the path map, saves the index over another program's version, gathers
// pictures into the notebook, merges conflict copies or registers memos of
// photos, and checks after each kill what the next start finds: the album
// folder is the old album or the new one, pathmap.dat the old map or the new
// one, the index one whole version and every other program's version kept,
// each image list the old or the new one, no memo of a merge lost, each
// imported memo whole or absent; then that the next start or export leaves
// no temporary behind.
// PELIO_KILLS sets the kills per writer (a few dozen by default).
#include "export/album.h"
#include "store/table/table_files.h"
#include "writer_content.h"
#include "common/tables.h"
#include "store/files/backups.h"
#include "store/import/photo_days.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/trash/trash.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <unistd.h>

namespace {

int kills_per_writer()
{
    const int n = qEnvironmentVariableIntValue("PELIO_KILLS");
    return n > 0 ? n : 30;
}

// What a killed worker reported: the runs it finished, and the one it was in.
struct killed_run {
    QStringList finished;
    std::optional<QString> cut;
    QString error;
};

killed_run kill_worker(const QStringList& arguments, unsigned longest_delay_us)
{
    killed_run out;
    QProcess worker;
    worker.setProgram(QStringLiteral(WRITER_WORKER_PATH));
    worker.setArguments(arguments);
    worker.start();
    if (!worker.waitForStarted()) {
        out.error = worker.errorString();
        return out;
    }
    QByteArray said;
    while (!said.contains("ready\n") && worker.waitForReadyRead(10000))
        said += worker.readAllStandardOutput();
    if (!said.startsWith("ready\n")) {
        out.error = QString::fromUtf8(said + worker.readAllStandardError());
        worker.kill();
        worker.waitForFinished();
        return out;
    }
    ::usleep(QRandomGenerator::global()->bounded(longest_delay_us));
    ::kill(pid_t(worker.processId()), SIGKILL);
    worker.waitForFinished(10000);
    said += worker.readAllStandardOutput();
    for (const QString& line : QString::fromUtf8(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("error")))
            out.error = line;
        else if (line.startsWith(QLatin1String("begin ")))
            out.cut = line.mid(6);
        else if (line == QLatin1String("end") && out.cut) {
            out.finished << *out.cut;
            out.cut.reset();
        }
    }
    if (out.error.isEmpty() && worker.exitStatus() != QProcess::CrashExit)
        out.error = QStringLiteral("the worker ended by itself: ") + QString::fromUtf8(worker.readAllStandardError());
    return out;
}

// An album's files by their path inside it; the time it was written is left out.
std::map<QString, QByteArray> album_files(const QString& folder)
{
    static const QRegularExpression written_at(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d"));
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray b = testfiles::bytes(path);
        const QString name = QDir(folder).relativeFilePath(path);
        if (name == QLatin1String("index.html"))
            b = QString::fromUtf8(b).replace(written_at, QStringLiteral("-")).toUtf8();
        files[name] = b;
    }
    return files;
}

QStringList entries_matching(const QString& folder, const QString& pattern)
{
    const QRegularExpression re(pattern);
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (re.match(name).hasMatch())
            out << name;
    return out;
}

// A folder copied with its files' modification times, which the merge reads.
void copy_folder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
        QFile f(target);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime))
            qFatal("cannot copy %s", qPrintable(path));
    }
}

// Creation time -> the titles an index file gives it.
std::multimap<QString, QString> memos_of_index_file(const QString& path)
{
    std::multimap<QString, QString> out;
    const QStringList l = store::read_line_file(path).lines;
    for (qsizetype r = 0; r + 6 < l.size(); r += 7)
        out.insert({l.at(r + 5), l.at(r + 3)});
    return out;
}

std::multimap<QString, QString> memos_of_trash_file(const QString& path)
{
    std::multimap<QString, QString> out;
    for (const store::trashed_memo& t : store::read_trash_file(path).memos)
        out.insert({t.memo.created, t.memo.title});
    return out;
}

bool same_pictures(const store::image_list& a, const store::image_list& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const store::picture_entry& x, const store::picture_entry& y) {
        return x.path == y.path && x.title == y.title;
    });
}

bool holds(const std::multimap<QString, QString>& memos, const QString& created, const QString& title)
{
    const auto [first, last] = memos.equal_range(created);
    return std::any_of(first, last, [&](const auto& m) { return m.second == title; });
}

} // namespace

class writer_kill_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString root() const { return dir.path() + QLatin1Char('/'); }

private slots:
    void killed_album_swaps_leave_the_old_or_the_new_album()
    {
        const QString app = root() + QStringLiteral("album-notebook/");
        writer_content::make_album_notebook(app);
        const auto tables = testtables::fresh();
        shared_state& s = *tables;
        s.app_dir = app;
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        std::map<QString, std::map<QString, QByteArray>> albums;
        const std::atomic<bool> stop{false};
        for (const QString& which : {QStringLiteral("B"), QStringLiteral("A")}) {
            const QString reference = root() + QStringLiteral("album-") + which;
            QVERIFY(album::write(writer_content::album_request(s, reference, which), {}, stop).ok);
            albums[which] = album_files(reference);
        }
        QVERIFY(albums["A"] != albums["B"]);
        const QString folder = root() + QStringLiteral("places/album");
        QVERIFY(album::write(writer_content::album_request(s, folder, QStringLiteral("A")), {}, stop).ok);

        QString current = QStringLiteral("A");
        int inside = 0, swaps = 0;
        std::set<QString> staging_left;
        for (int round = 1; round <= kills_per_writer(); ++round) {
            const killed_run r = kill_worker({QStringLiteral("album"), app, folder, current}, 150000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            swaps += int(r.finished.size());
            if (!r.finished.isEmpty())
                current = r.finished.last();
            const auto found = album_files(folder);
            const bool old_album = found == albums[current];
            const bool new_album = r.cut && found == albums[*r.cut];
            QVERIFY2(old_album || new_album, qPrintable(QStringLiteral("round %1: the album is neither the old nor the new one").arg(round)));
            if (r.cut) {
                ++inside;
                current = new_album ? *r.cut : current;
            }
            for (const QString& name : entries_matching(root() + QStringLiteral("places"), QStringLiteral("^\\.album\\.new-")))
                staging_left.insert(name);
        }
        qInfo("album: %d kills, %d inside an export, %d exports finished, %d build folders left by kills",
              kills_per_writer(), inside, swaps, int(staging_left.size()));

        // The next export into that place.
        QVERIFY(album::write(writer_content::album_request(s, folder, QStringLiteral("B")), {}, stop).ok);
        QCOMPARE(album_files(folder), albums["B"]);
        const QStringList left = entries_matching(root() + QStringLiteral("places"), QStringLiteral("^\\.album\\.new-"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void killed_path_map_saves_leave_the_old_or_the_new_map()
    {
        const QString app = root() + QStringLiteral("map-notebook/");
        QVERIFY(QDir().mkpath(app));
        int current = 1;
        QVERIFY(store::save_path_map(app, writer_content::path_map_version(current)).ok);
        int inside = 0, saves = 0;
        std::set<QString> temporaries;
        for (int round = 1; round <= kills_per_writer(); ++round) {
            const killed_run r = kill_worker({QStringLiteral("path_map"), app, QString::number(current)}, 60000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            saves += int(r.finished.size());
            if (!r.finished.isEmpty())
                current = r.finished.last().toInt();
            const store::path_map_read read = store::load_path_map(app);
            QVERIFY2(read.exists && read.error.isEmpty(), qPrintable(read.error));
            const bool old_map = read.map == writer_content::path_map_version(current);
            const bool new_map = r.cut && read.map == writer_content::path_map_version(r.cut->toInt());
            QVERIFY2(old_map || new_map, qPrintable(QStringLiteral("round %1: the map is neither the old nor the new one").arg(round)));
            if (r.cut) {
                ++inside;
                current = new_map ? r.cut->toInt() : current;
            }
            for (const QString& name : entries_matching(app, QStringLiteral("^pathmap\\.dat\\.[A-Za-z0-9]{6}$")))
                temporaries.insert(name);
        }
        qInfo("path map: %d kills, %d inside a save, %d saves finished, %d temporary files left by kills",
              kills_per_writer(), inside, saves, int(temporaries.size()));

        // The next start.
        const auto tables = testtables::fresh();
        const store::notebook_report report = store::open_notebook(*tables, app, {});
        QVERIFY2(report.usable, qPrintable(report.errors.join(QLatin1Char('\n'))));
        QCOMPARE(store::load_path_map(app).map, writer_content::path_map_version(current));
        const QStringList left = entries_matching(app, QStringLiteral("^pathmap\\.dat\\."));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void killed_conflict_saves_keep_every_version()
    {
        const QString app = root() + QStringLiteral("conflict-notebook/");
        writer_content::make_conflict_notebook(app);
        const QStringList base = store::read_line_file(app + store::index_file).lines;
        static const QRegularExpression version(QStringLiteral("^(ours|theirs) \\d+\\.\\d+$"));
        // The version a file holds ("theirs 3.2"), or empty when it is not a whole one.
        auto version_of = [&](const QString& path) {
            const QStringList lines = store::read_line_file(path).lines;
            QStringList expected = base;
            expected[3] = lines.value(3);
            if (lines != expected)
                return QString();
            return version.match(lines.at(3)).hasMatch() || lines.at(3) == base.at(3) ? lines.at(3) : QString();
        };
        // Every other program's version on disk: at the index, in a kept copy, or
        // in a temporary file of a swap that was cut.
        // A file other than the index never changes once its writer is dead.
        std::map<QString, QString> versions_seen;
        auto theirs_on_disk = [&](QString* problem) {
            std::set<QString> found;
            for (const QString& name : QDir(app).entryList(QDir::Files)) {
                if (name == QLatin1String("pelio.dat.sync"))
                    continue;   // the other program's own temporary file
                if (name == store::index_file || !versions_seen.count(name))
                    versions_seen[name] = version_of(app + name);
                const QString v = versions_seen[name];
                if (v.startsWith(QLatin1String("theirs")))
                    found.insert(v);
                else if (name != store::index_file && !name.startsWith(QLatin1String("pelio.dat.")) && problem)
                    *problem = name + QStringLiteral(" is not a whole version");
            }
            return found;
        };

        QString on_disk = base.at(3);
        int inside_ours = 0, saves = 0;
        std::set<QString> copies_made;
        std::set<QString> kept_aside;   // versions found beside the index: they stay
        for (int round = 1; round <= kills_per_writer(); ++round) {
            const killed_run r = kill_worker({QStringLiteral("conflict"), app, QString::number(round)}, 80000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QStringList must_keep;   // other versions that ペリオ wrote over, or began to
            for (const QString& v : r.finished) {
                if (v.startsWith(QLatin1String("ours"))) {
                    must_keep << QStringLiteral("theirs") + v.mid(4);
                    ++saves;
                }
                on_disk = v;
            }
            const QString index = version_of(app + store::index_file);
            QVERIFY2(index == on_disk || (r.cut && index == *r.cut),
                     qPrintable(QStringLiteral("round %1: the index holds \"%2\"").arg(round).arg(index)));
            if (r.cut && r.cut->startsWith(QLatin1String("ours"))) {
                ++inside_ours;
                must_keep << QStringLiteral("theirs") + r.cut->mid(4);
            }
            on_disk = index;
            QString problem;
            const std::set<QString> kept = theirs_on_disk(&problem);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problem)));
            for (const QString& v : must_keep) {
                QVERIFY2(kept.count(v), qPrintable(QStringLiteral("round %1: the other version \"%2\" is lost").arg(round).arg(v)));
                if (v != index)
                    kept_aside.insert(v);
            }
            for (const QString& v : kept_aside)
                QVERIFY2(kept.count(v), qPrintable(QStringLiteral("round %1: the kept version \"%2\" is gone").arg(round).arg(v)));
            for (const QString& name : entries_matching(app, QStringLiteral("^pelio-\\d{8}-\\d{6}")))
                copies_made.insert(name);
        }
        qInfo("conflict copies: %d kills, %d inside a save over another version, %d saves finished, %d copies kept",
              kills_per_writer(), inside_ours, saves, int(copies_made.size()));

        // The next start keeps every version that is on disk.
        const std::set<QString> before = theirs_on_disk(nullptr);
        const auto tables = testtables::fresh();
        QVERIFY(store::open_notebook(*tables, app, {}).usable);
        const std::set<QString> after = theirs_on_disk(nullptr);
        for (const QString& v : before)
            QVERIFY2(after.count(v), qPrintable(QStringLiteral("the next start lost \"%1\"").arg(v)));
    }

    // Pictures gathered into the notebook and put back, killed at any moment:
    // every image list is the old one or the new one, every picture it names
    // is there with its original's bytes, the originals stay as they were,
    // and the next start leaves no temporary file.
    void killed_gatherings_leave_whole_image_lists()
    {
        using namespace writer_content;
        const QString app = root() + QStringLiteral("gather-notebook/");
        const QString outside = root() + QStringLiteral("gather-photos/");
        make_gathering_notebook(app, outside);
        static const QRegularExpression temporary(QStringLiteral("\\.[A-Za-z0-9]{6}(\\.part)?$"));
        int inside = 0, gathers = 0, gathered_lists = 0, parts_left = 0;
        for (int round = 1; round <= kills_per_writer(); ++round) {
            const killed_run r = kill_worker({QStringLiteral("gather"), app, outside}, 800000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            gathers += int(r.finished.count(QStringLiteral("gather")));
            inside += r.cut == QStringLiteral("gather") ? 1 : 0;
            for (int no = 1; no <= gathered_memos; ++no) {
                const QString path = store::image_list_path(app, vvalue::from_number(no));
                const QByteArray list = testfiles::bytes(path);
                const bool gathered = list == gathered_list_bytes(app, outside, no, true);
                QVERIFY2(gathered || list == gathered_list_bytes(app, outside, no, false),
                         qPrintable(QStringLiteral("round %1: memo %2's image list is neither the old nor the new one").arg(round).arg(no)));
                gathered_lists += gathered ? 1 : 0;
                for (int k = 1; k <= gathered_pictures; ++k) {
                    const QString named = gathered_list(app, outside, no, gathered).at(size_t(k - 1)).path;
                    QVERIFY2(testfiles::bytes(named) == gathered_picture(no, k),
                             qPrintable(QStringLiteral("round %1: %2 is not whole").arg(round).arg(named)));
                    QVERIFY(testfiles::bytes(outside + gathered_name(no, k)) == gathered_picture(no, k));
                }
            }
            QDirIterator before(app + QStringLiteral("pictures"), {QStringLiteral("*.part")}, QDir::Files, QDirIterator::Subdirectories);
            for (; before.hasNext(); before.next())
                ++parts_left;

            // The next start.
            const auto tables = testtables::fresh();
            const store::notebook_report report = store::open_notebook(*tables, app, {});
            QVERIFY2(report.usable, qPrintable(report.errors.join(QLatin1Char('\n'))));
            QDirIterator it(app, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString name = QDir(app).relativeFilePath(it.next());
                // A backup cut short is removed by the next backup, not by the start.
                if (!name.startsWith(store::backup_folder + QLatin1Char('/')))
                    QVERIFY2(!temporary.match(name).hasMatch(), qPrintable(QStringLiteral("round %1: %2 is left").arg(round).arg(name)));
            }
        }
        qInfo("gathering: %d kills, %d inside a gathering, %d gatherings finished, %d gathered image lists met, "
              "%d cut copies removed by the next start",
              kills_per_writer(), inside, gathers, gathered_lists, parts_left);
    }

    // A merge of a notebook with the copies of its index, a memo text and its
    // trash's index, made again from the same pair before each kill: after
    // the next start every data file is whole, every memo of both sides is in
    // the notebook, its trash or a copy, each copy is in its place or settled
    // in the trash folder; and merging again then ends with every memo in
    // the notebook or the trash, never in both.
    void killed_merges_lose_no_memo()
    {
        const QString pair = root() + QStringLiteral("merge-pair/");
        const QString app = root() + QStringLiteral("merge-notebook/");
        writer_content::make_merge_notebooks(pair);
        const std::vector<writer_content::merge_memo> memos = writer_content::merge_memos();
        QStringList texts{QStringLiteral("Bあちらの本文")};
        for (const auto& m : memos)
            texts << m.text;
        int inside = 0, finished = 0;
        for (int round = 1; round <= kills_per_writer(); ++round) {
            copy_folder(pair, app);
            const killed_run r = kill_worker({QStringLiteral("merge"), app}, 40000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            inside += r.cut && r.finished.isEmpty() ? 1 : 0;
            finished += r.finished.isEmpty() ? 0 : 1;
            const auto tables = testtables::fresh();
            const store::notebook_report report = store::open_notebook(*tables, app, {});
            QVERIFY2(report.usable && report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
            const QString where = QStringLiteral("round %1: ").arg(round);
            QVERIFY2(merge_files_whole(app, texts), qPrintable(where + problem));
            QVERIFY2(merge_memos_kept(app, memos, false), qPrintable(where + problem));

            const store::merge_plan p = store::plan_merge(*tables, store::find_conflict_copies(app));
            QVERIFY2(p.refused.isEmpty(), qPrintable(where + p.refused.join(QLatin1Char(' '))));
            const store::merge_outcome out = store::apply_merge(
                *tables, p, std::vector<store::merge_choice>(p.items.size(), store::merge_choice::keep_both));
            QVERIFY2(out.r.ok, qPrintable(where + out.r.error));
            QStringList left;
            for (const store::conflict_copy& c : store::find_conflict_copies(app))
                left << c.path;
            QVERIFY2(left.isEmpty(), qPrintable(where + QStringLiteral("copies left: ") + left.join(QLatin1Char(' ')) +
                                                 QStringLiteral(" after ") + out.left.join(QLatin1Char(' '))));
            QVERIFY2(merge_files_whole(app, texts), qPrintable(where + problem));
            QVERIFY2(merge_memos_kept(app, memos, true), qPrintable(where + problem));
        }
        qInfo("merge: %d kills, %d inside the first merge, %d after it", kills_per_writer(), inside, finished);
    }

    // Memos of photos registered one after another: after the next start
    // every data file is whole, each memo is whole with all its photos, and
    // files left under a number the index does not name are whole and give
    // way to the next memo registered under it.
    void killed_imports_leave_whole_memos()
    {
        const QString app = root() + QStringLiteral("import-notebook/");
        QVERIFY(QDir().mkpath(app + store::memo_folder));
        testfiles::put(app + store::bunrui1_file, testfiles::lines({QStringLiteral("旅行")}));
        testfiles::put(app + store::bunrui2_file, testfiles::lines({QStringLiteral("その他")}));
        testfiles::put(app + store::index_file, {});
        static const QRegularExpression title(QStringLiteral("^写真 (\\d+\\.\\d+)$"));
        static const QRegularExpression list_file(QStringLiteral("^g(\\d{7})\\.txt$"));
        int inside = 0, registered = 0, left_unnamed = 0;
        for (int round = 1; round <= kills_per_writer(); ++round) {
            const killed_run r = kill_worker({QStringLiteral("import"), app, QString::number(round)}, 60000);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            inside += r.cut ? 1 : 0;
            registered += int(r.finished.size());
            const auto tables = testtables::fresh();
            const store::notebook_report report = store::open_notebook(*tables, app, {});
            QVERIFY2(report.usable && report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
            const QString where = QStringLiteral("round %1: ").arg(round);
            // Every memo registered before the kill, whole; the one cut whole or absent.
            std::set<QString> in_index;
            std::set<int> numbers;
            for (int i = 1; i <= tables->memo_total; ++i) {
                const memo_rec m = (*tables).memo_table[size_t(i)];
                const auto t = title.match(m.title);
                QVERIFY2(t.hasMatch(), qPrintable(where + m.title));
                const auto list = store::read_image_list(store::image_list_path(app, m.memo_no));
                QVERIFY2(same_pictures(list.pictures, store::import::fields_of(writer_content::import_proposal(t.captured(1))).pictures),
                         qPrintable(where + m.title + QStringLiteral(": its photos are not whole")));
                in_index.insert(t.captured(1));
                numbers.insert(int(m.memo_no.numeric()));
            }
            for (const QString& tag : r.finished)
                QVERIFY2(in_index.count(tag), qPrintable(where + tag + QStringLiteral(" is lost")));
            for (const QString& name : QDir(app + store::memo_folder).entryList(QDir::Files)) {
                const auto m = list_file.match(name);
                QVERIFY2(m.hasMatch(), qPrintable(where + QStringLiteral("memo/") + name));
                if (numbers.count(m.captured(1).toInt()))
                    continue;
                // A memo cut before the index named it: its image list is whole.
                ++left_unnamed;
                const auto list = store::read_image_list(app + store::memo_folder + QLatin1Char('/') + name).pictures;
                const QString tag = list.empty() ? QString() : list.front().path.section(QLatin1Char('/'), 4, 4);
                QVERIFY2(!list.empty() && same_pictures(list, store::import::fields_of(writer_content::import_proposal(tag)).pictures),
                         qPrintable(where + name + QStringLiteral(" is not whole")));
            }
        }
        qInfo("import: %d kills, %d inside a registration, %d memos registered, %d image lists left unnamed",
              kills_per_writer(), inside, registered, left_unnamed);

        // The next memo registered takes the number of files left unnamed, and they become its own.
        const auto tables = testtables::fresh();
        QVERIFY(store::open_notebook(*tables, app, {}).usable);
        QVERIFY(store::import::register_proposal(*tables, writer_content::import_proposal(QStringLiteral("0.1"))).ok);
        memo_rec last;
        for (int i = 1; i <= tables->memo_total; ++i)
            if ((*tables).memo_table[size_t(i)].title == QStringLiteral("写真 0.1"))
                last = (*tables).memo_table[size_t(i)];
        QVERIFY(same_pictures(store::read_image_list(store::image_list_path(app, last.memo_no)).pictures,
                              store::import::fields_of(writer_content::import_proposal(QStringLiteral("0.1"))).pictures));
    }

private:
    QString problem;

    bool failed(const QString& why)
    {
        problem = why;
        return false;
    }

    // Every data file whole, every memo file one of the texts, none of them lost.
    bool merge_files_whole(const QString& app, const QStringList& texts)
    {
        shared_state s;
        s.app_dir = app;
        const store::index_read index = store::load_index(app + store::index_file, s);
        if (!index.error.isEmpty() || store::read_line_file(app + store::index_file).lines.size() != s.memo_total * 7)
            return failed(QStringLiteral("the index is not whole"));
        const store::trash_list trash = store::read_trash(app);
        if (!trash.error.isEmpty() ||
            std::any_of(trash.memos.begin(), trash.memos.end(), [](const store::trashed_memo& t) { return t.damaged; }))
            return failed(QStringLiteral("the trash's index is not whole"));
        QString all;
        for (const QString& folder : {QStringLiteral("memo/"), QStringLiteral("gomi/")})
            for (const QString& name : QDir(app + folder).entryList(QDir::Files)) {
                const QString text = cp932::decode(testfiles::bytes(app + folder + name));
                if (name.startsWith(QLatin1Char('m')) && (!text.endsWith(QLatin1String("\r\n")) || !texts.contains(text.chopped(2))))
                    return failed(folder + name + QStringLiteral(" is not whole"));
                all += text;
            }
        for (const QString& t : texts)
            if (!all.contains(t))
                return failed(t + QStringLiteral(" is lost"));
        return true;
    }

    // Each memo of both sides in the notebook, its trash or a copy; each copy
    // in place or settled in gomi/. Finished: every memo in the notebook or
    // the trash, none in both.
    bool merge_memos_kept(const QString& app, const std::vector<writer_content::merge_memo>& memos, bool finished)
    {
        const auto index = memos_of_index_file(app + store::index_file);
        const auto trash = memos_of_trash_file(store::trash_path(app, store::trash_index_file));
        const QString copies[] = {writer_content::merge_index_copy, writer_content::merge_trash_copy};
        const QString places[] = {app, app + QStringLiteral("gomi/")};
        std::multimap<QString, QString> in_copies;
        for (int k = 0; k < 2; ++k) {
            const QString settled = app + QStringLiteral("gomi/") + (k == 1 ? store::settled_prefix : QString()) + copies[k];
            const bool in_place = QFileInfo::exists(places[k] + copies[k]);
            if (in_place == QFileInfo::exists(settled) || (finished && in_place))
                return failed(copies[k] + QStringLiteral(" is lost or in two places"));
            const QString copy = in_place ? places[k] + copies[k] : settled;
            in_copies.merge(k == 0 ? memos_of_index_file(copy) : memos_of_trash_file(copy));
        }
        for (const auto& m : memos) {
            // Changed there only: the copy's version replaces ours.
            const bool one_of = m.titles.size() == 2 && m.titles.at(0) == QLatin1String("F");
            int kept = 0;
            for (const QString& t : m.titles) {
                const bool found = holds(index, m.created, t) || holds(trash, m.created, t) ||
                                   (!finished && holds(in_copies, m.created, t));
                kept += found ? 1 : 0;
                if (!found && !one_of)
                    return failed(t + QStringLiteral(" is in neither the notebook nor a copy"));
            }
            if (kept == 0)
                return failed(m.titles.join(QLatin1Char('/')) + QStringLiteral(" is lost"));
            if (finished && index.count(m.created) && trash.count(m.created))
                return failed(m.titles.join(QLatin1Char('/')) + QStringLiteral(" is in the notebook and the trash"));
        }
        return true;
    }
};

QTEST_MAIN(writer_kill_test)
#include "writer_kill_test.moc"
