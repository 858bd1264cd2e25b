// Kills a worker process at random moments while it swaps albums in, saves
// the path map, saves the index over another program's version, or gathers
// pictures into the notebook, and checks after each kill what the next start
// finds: the album folder is the old album or the new one, pathmap.dat the
// old map or the new one, the index one whole version and every other
// program's version kept, each image list the old or the new one; then that
// the next start or export leaves no temporary behind.
// PELIO_KILLS sets the kills per writer (a few dozen by default).
#include "export/album.h"
#include "writer_content.h"
#include "common/tables.h"
#include "store/files/backups.h"
#include "store/notebook/notebook.h"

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
};

QTEST_MAIN(writer_kill_test)
#include "writer_kill_test.moc"
