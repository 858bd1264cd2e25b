// Measures the program on a notebook folder written by pelio_generate and
// prints one table: the median of each figure and its ratio to a baseline
// measured in the same run, so that the ratios hold from machine to machine.
//
//   pelio_bench FOLDER [--runs N] [--memory-runs N] [--import-only | --merge-only]
//
// Nothing in FOLDER is changed: the save is measured on a scratch copy of the
// index and category files. The search keywords come from FOLDER.keywords.txt,
// which pelio_generate writes beside the folder; without it, two fixed words.

#include "app/platform.h"
#include "bench_dates.h"
#include "bench_merge.h"
#include "bench_import.h"
#include "bench_pictures.h"
#include "app/twips.h"
#include "images/f_gensun.h"
#include "images/natural_picture.h"
#include "main_window/main_form.h"
#include "main_window/memo_grid.h"
#include "pictures/decoder.h"
#include "pictures/picture_caches.h"
#include "pictures/picture_loader.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "layout/geometry.h"
#include "store/table/index_table.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"

#include "store/notebook/save_memo.h"
#include "store/files/memo_files.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/path_map.h"
#include "search/f_zenbun.h"

#include "store/files/backups.h"
#include "store/trash/trash.h"
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A date after the newest memo's, compared as text as the table sorts: today,
// or the day after the newest date, or the year after it when it is no date.
QString date_after_newest(const shared_state& s)
{
    const QString today = store::date_text(store::now());
    if (s.memo_total == 0 || QString::compare(today, s.memo_table.text(1, store::index_field::date)) > 0)
        return today;
    const QString newest = s.memo_table.text(1, store::index_field::date);
    const QDate d = QDate::fromString(newest, QStringLiteral("yyyy/M/d"));
    QString after = d.isValid() ? d.addDays(1).toString(QStringLiteral("yyyy/MM/dd")) : QString();
    if (QString::compare(after, newest) <= 0)
        after = QStringLiteral("%1/01/01").arg(newest.left(4).toInt() + 1, 4, 10, QLatin1Char('0'));
    if (QString::compare(after, newest) <= 0)
        after = newest + QStringLiteral("~");
    return after;
}

// The memo files' count and bytes, to name the notebook's shape.
QString memo_folder_shape(const QString& memo_dir)
{
    qint64 bytes = 0, largest = 0;
    int files = 0;
    for (const QFileInfo& f : QDir(memo_dir).entryInfoList({QStringLiteral("m*.txt")}, QDir::Files)) {
        bytes += f.size();
        largest = std::max(largest, f.size());
        ++files;
    }
    return QStringLiteral("%1 memo texts, %2 MB, on average %3 KB, at most %4 KB")
        .arg(files)
        .arg(double(bytes) / 1e6, 0, 'f', 1)
        .arg(files ? double(bytes) / files / 1024 : 0.0, 0, 'f', 1)
        .arg(double(largest) / 1024, 0, 'f', 1);
}

using bench::figure;

double median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double time_ms(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

void fail(const QString& what)
{
    std::fprintf(stderr, "pelio_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// Message boxes are answered, never shown; one that appears means the run is not
// what it claims to measure.
void expect_no_messages(const char* during)
{
    if (!platform::shown_messages().isEmpty())
        fail(QStringLiteral("message during %1: %2").arg(QLatin1String(during),
                                                          platform::shown_messages().first().text));
}

// caches: the run's pictures in memory, which outlive the window.
std::unique_ptr<Main_form> start_main_form(const QString& folder, pictures::picture_caches& caches)
{
    store::file_guard::forget_all();
    auto form = std::make_unique<Main_form>(folder, caches);
    if (!form->Form_Load())
        fail(QStringLiteral("start-up refused on %1").arg(folder));
    form->show();
    QApplication::processEvents();
    return form;
}

void end_main_form(std::unique_ptr<Main_form>& form)
{
    // No shut-down: the data files stay as they are.
    form.reset();
    platform::release_single_instance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs a process to its end; the time includes starting it, as a user's
// command line would.
double time_process(const QString& program, const QStringList& args, int* exit_code = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        fail(QStringLiteral("%1 did not finish").arg(program));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (exit_code)
        *exit_code = p.exitCode();
    return ms;
}

// The largest JPEG of the picture pool: the camera-size one the picture figure shows.
QString largest_jpeg(const QString& app_dir)
{
    QString best;
    qint64 best_area = 0;
    const QDir dir(app_dir + QStringLiteral("pictures"));
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files)) {
        const QSize s = QImageReader(dir.filePath(name)).size();
        if (qint64(s.width()) * s.height() > best_area) {
            best_area = qint64(s.width()) * s.height();
            best = dir.filePath(name);
        }
    }
    return best;
}

// Shows a picture in the main window's picture area and waits, as a user
// does, until its final picture is painted; false when none came.
bool show_and_wait(Main_form& form, const QString& path)
{
    auto* loader = form.findChild<pictures::picture_loader*>(QStringLiteral("Image1_loader"));
    form.show_picture(path);
    while (loader && loader->busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.findChild<QLabel*>(QStringLiteral("Image1"))->repaint();
    return form.picture_shown();
}

// Whether a window's picture loaders have nothing on their way.
bool loaders_idle(const QObject& window)
{
    for (const pictures::picture_loader* l : window.findChildren<pictures::picture_loader*>())
        if (l->busy())
            return false;
    return true;
}

// The viewer open on a memo's first picture, the one after it (a camera
// photo) decoded ahead meanwhile: 次 until that photo is visible, preview
// allowed, as the user sees it.
figure viewer_step_figure(Main_form& form, const QString& app_dir, const camera_photos::photo_kind& kind, int runs)
{
    figure f;
    f.name = QStringLiteral("Viewer 次 to a prefetched %1 → visible").arg(kind.name);
    f.baseline = QStringLiteral("–");
    f.goal_absolute = 50;
    const QString photo = bench_pictures::photo_path(app_dir, kind);
    const QString first = largest_jpeg(app_dir);
    if (photo.isEmpty() || first.isEmpty()) {
        f.note = QStringLiteral("no photo");
        return f;
    }
    for (int run = 0; run < runs; ++run) {
        pictures::picture_cache cache;   // empty: every picture is decoded
        viewer_opening opening{{{first, QStringLiteral("一枚目")}, {photo, QStringLiteral("写真")}},
                               {QStringLiteral("一枚目"), QStringLiteral("写真")},
                               first,
                               1,
                               first};
        F_gensun viewer(&form, std::move(opening), cache, {});
        QString stepped_to;
        QObject::connect(&viewer, &F_gensun::stepped, [&](int, const QString& path) { stepped_to = path; });
        viewer.show();
        while (!loaders_idle(viewer))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto* shown = viewer.findChild<natural_picture*>(QStringLiteral("Image1"));
        f.values.push_back(time_ms([&] {
            viewer.Command3_Click();
            while (!shown->has_picture())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            shown->repaint();
        }));
        while (!loaders_idle(viewer))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stepped_to != photo || shown->size() != pictures::natural_size(photo))
            fail(QStringLiteral("the viewer did not step to %1").arg(photo));
        viewer.Command1_Click();
    }
    return f;
}

// djpeg's scale M/8 that is nearest to, and not below, the size shown.
QString djpeg_scale(const Main_form& form, const QString& path)
{
    const QSize natural = QImageReader(path).size();
    const geometry::fitted f = geometry::fit_rule(
        twips::from_px(natural.width()), twips::from_px(natural.height()),
        geometry::main_picture_area_width(form.outer_width()),
        geometry::main_picture_area_height(form.outer_height(), form.grid_height()));
    const double shown = double(twips::to_px(f.width)) / natural.width();
    const int m = std::clamp(int(std::ceil(shown * 8 - 1e-9)), 1, 8);
    return QStringLiteral("%1/8").arg(m);
}

// Peak resident size of a fresh process that starts the program on a folder and
// optionally shows a picture; run as a child so that nothing else counts.
// In the viewer the picture is opened as a double-click on the picture area
// opens it, and held at natural size until the decode has ended.
int memory_child(const QString& folder, const QString& picture_path, bool in_viewer)
{
    pictures::picture_caches caches;
    auto form = start_main_form(folder, caches);
    std::unique_ptr<F_gensun> viewer;
    if (!picture_path.isEmpty()) {
        if (!show_and_wait(*form, picture_path))
            fail(QStringLiteral("picture not shown: %1").arg(picture_path));
        if (in_viewer) {
            form->set_shown_picture(form->shown_picture_no(), picture_path);
            viewer = form->new_viewer();
            viewer->show();
            const auto busy = [&] {
                for (const pictures::picture_loader* l : viewer->findChildren<pictures::picture_loader*>())
                    if (l->busy())
                        return true;
                return false;
            };
            while (busy())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QApplication::processEvents();
            auto* shown = viewer->findChild<QWidget*>(QStringLiteral("Image1"));
            if (!shown || shown->size() != pictures::natural_size(picture_path))
                fail(QStringLiteral("the viewer did not show %1 at natural size").arg(picture_path));
        }
    }
    expect_no_messages("the memory run");
    long kb = bench_pictures::peak_resident_kb();
    if (kb < 0) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        kb = u.ru_maxrss;
    }
    std::printf("%ld\n", kb);
    std::fflush(stdout);
    viewer.reset();
    end_main_form(form);
    return 0;
}

double peak_memory_mb(const QString& folder, const QString& picture_path, bool in_viewer = false)
{
    QProcess p;
    QStringList args = {QStringLiteral("--memory-child"), folder};
    if (!picture_path.isEmpty())
        args << picture_path;
    if (in_viewer)
        args << QStringLiteral("viewer");
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        fail(QStringLiteral("memory child failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError())));
    bool ok = false;
    const long kb = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLong(&ok);
    if (!ok)
        fail(QStringLiteral("memory child printed no size"));
    return double(kb) / 1024.0;
}


// Start-up as a user meets it: the program run as a process, from its exec
// until the grid's rows were first painted. The start-up probe is the program
// that then prints their count and ends without touching the notebook.
double time_startup(const QString& program, const QString& folder, int* rows)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, {folder});
    if (!p.waitForReadyRead(120000))
        fail(QStringLiteral("%1 printed nothing on %2").arg(program, folder));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!p.waitForFinished(30000))
        fail(QStringLiteral("%1 did not end after its first paint").arg(program));
    const QByteArray line = p.readAllStandardOutput().trimmed();
    if (!line.startsWith("painted "))
        fail(QStringLiteral("%1 did not report its first paint").arg(program));
    *rows = line.mid(8).toInt();
    return ms;
}

// Bytes the allocator hands out at this moment, small and mapped blocks alike.
qint64 heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// What the memo table and Grid1's rows hold in a fresh process: the table's
// positions before anything is read, the records read from the index (its
// bytes and where each field lies in them), the grid's rows listing every
// memo. Printed as three byte counts.
int table_memory_child(const QString& folder)
{
    cp932::decode(QByteArrayLiteral("\x82\xa0"));   // the decoder's tables are not the table's
    const qint64 m0 = heap_in_use();
    const auto tables = std::make_unique<shared_state>();
    const qint64 m1 = heap_in_use();
    shared_state& s = *tables;
    if (!store::load_index(folder + store::index_file, s).error.isEmpty())
        fail(QStringLiteral("cannot read the index file"));
    // The index's bytes are mapped memory of their own, outside the allocator.
    const qint64 m2 = heap_in_use() + store::kept_index_bytes();
    {
        memo_grid_model grid;
        const auto& ids = s.memo_table.ids();
        grid.set_rows(s.memo_table.versions(), {ids.begin() + 1, ids.begin() + 1 + s.memo_total});
        const qint64 m3 = heap_in_use() + store::kept_index_bytes();
        std::printf("%lld %lld %lld\n", (long long)(m1 - m0), (long long)(m2 - m1), (long long)(m3 - m2));
    }
    std::fflush(stdout);
    return 0;
}

struct table_memory {
    double positions_mb = 0, records_mb = 0, grid_mb = 0;
};

table_memory measure_table_memory(const QString& folder)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--table-memory-child"), folder});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        fail(QStringLiteral("table memory child failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError())));
    const QStringList n = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (n.size() != 3)
        fail(QStringLiteral("table memory child printed no sizes"));
    const double mb = 1024.0 * 1024.0;
    return {n.at(0).toDouble() / mb, n.at(1).toDouble() / mb, n.at(2).toDouble() / mb};
}

// The start-up probe beside this benchmark in the build tree, or the one named.
QString program_path(const QString& given)
{
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("pelio_startup_probe"));
}

// A scratch program folder holding the first `memos` memos of the notebook, its
// settings and categories, and an empty memo folder.
// A scratch notebook with the first `memos` of another's index, its category
// files and (as second names) its memo files: a save meets a memo folder of
// tens of thousands of files, as in the user's notebook.
void make_save_folder(const QString& from, const QString& to, int memos)
{
    for (const QString& f : {store::settings_file, store::bunrui1_file, store::bunrui2_file})
        if (!QFile::copy(from + f, to + f))
            fail(QStringLiteral("cannot copy %1").arg(f));
    QDir().mkpath(to + store::memo_folder);
    const QString from_memo = from + store::memo_folder + QLatin1Char('/');
    const QString to_memo = to + store::memo_folder + QLatin1Char('/');
    for (const QString& name : QDir(from_memo).entryList(QDir::Files))
        if (::link(QFile::encodeName(from_memo + name).constData(), QFile::encodeName(to_memo + name).constData()) != 0)
            fail(QStringLiteral("cannot link %1").arg(name));
    shared_state s;
    const store::index_read r = store::load_index(from + store::index_file, s);
    if (!r.error.isEmpty())
        fail(r.error);
    s.memo_total = std::min(s.memo_total, memos);
    s.app_dir = to;
    const store::result w = store::save_index(s);
    if (!w.ok)
        fail(w.error);
}

QString format_value(double v, const QString& unit)
{
    if (std::isnan(v))
        return QStringLiteral("–");
    if (unit == QLatin1String("MB"))
        return QStringLiteral("%1 MB").arg(v, 0, 'f', 1);
    return QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 2 : 1);
}

void print_table(const std::vector<figure>& figures)
{
    auto line = [](const QStringList& cells) {
        std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
    };
    line({QStringLiteral("Figure"), QStringLiteral("Median"), QStringLiteral("Baseline"),
          QStringLiteral("Baseline median"), QStringLiteral("Ratio"), QStringLiteral("Goal"),
          QStringLiteral("Met")});
    line({QStringLiteral("---"), QStringLiteral("---:"), QStringLiteral("---"), QStringLiteral("---:"),
          QStringLiteral("---:"), QStringLiteral("---"), QStringLiteral("---")});
    for (const figure& f : figures) {
        const double v = median(f.values);
        const double b = median(f.base);
        const double ratio = v / b;
        QString goal = QStringLiteral("–");
        QString met = QStringLiteral("–");
        if (f.goal_ratio > 0) {
            goal = QStringLiteral("≤ %1×").arg(f.goal_ratio);
            met = ratio <= f.goal_ratio ? QStringLiteral("yes") : QStringLiteral("no");
        } else if (f.goal_absolute > 0) {
            goal = QStringLiteral("< %1").arg(format_value(f.goal_absolute, f.unit));
            met = v < f.goal_absolute ? QStringLiteral("yes") : QStringLiteral("no");
        }
        if (!f.note.isEmpty()) {
            line({f.name, f.note, f.baseline, format_value(b, f.unit), QStringLiteral("–"), goal, f.note});
            continue;
        }
        line({f.name, format_value(v, f.unit), f.baseline, format_value(b, f.unit),
              std::isnan(ratio) ? QStringLiteral("–") : QStringLiteral("%1×").arg(ratio, 0, 'f', 2), goal, met});
    }
}

// The trash and the daily backup on a scratch copy of the notebook, whose
// memo files are second names of the notebook's own (the moves link, rename
// and unlink them): restoring 1000 memos spread over 29999 (the most the
// program holds), as the trash window
// does it with the grid refill, against one save of a new memo with its grid
// refill in the same notebook; and the day's backup, against rewriting the
// index file.
std::vector<figure> trash_figures(const QString& app_dir, int runs)
{
    QTemporaryDir scratch;
    const QString dir = QDir(scratch.path()).absolutePath() + QLatin1Char('/');
    make_save_folder(app_dir, dir, memo_save_limit);
    pictures::picture_caches caches;
    auto form = start_main_form(dir, caches);
    shared_state& s = form->notebook().tables_for_fixtures();
    const int total = s.memo_total;
    const int count = std::min(1000, total / 2);

    figure restore;
    restore.name = QStringLiteral("Restore of %1 memos from the trash, %2 memos").arg(count).arg(total);
    restore.baseline = QStringLiteral("saving a new memo in %1").arg(total - count);
    restore.goal_ratio = 2;
    for (int run = 0; run < runs; ++run) {
        std::vector<int> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(1 + int(qint64(i) * total / count));
        const store::result moved = store::move_to_trash(s, positions);
        if (!moved.ok)
            fail(moved.error);

        s.edit_mode = edit_mode::sinki;
        restore.base.push_back(time_ms([&] {
            const store::save_result r = store::save_memo(
                s, {store::date_text(store::now()), s.bunrui1_list[1], s.bunrui2_list[1], QStringLiteral("新しいメモ"),
                    QStringLiteral("ベンチマークで登録したメモです。"), {}},
                0);
            if (!r.ok)
                fail(r.message);
            form->grid_refill();
            form->empty_view_pane();
            form->set_caption();
        }));
        // The new memo is taken back in memory; the restore rewrites the index.
        const int k = store::find_memo(s, s.last_memo_no.joined());
        store::remove_file(store::memo_text_path(dir, s.last_memo_no));
        std::vector<store::memo_versions::id>& ids = s.memo_table.reorder();
        ids.erase(ids.begin() + k);
        ids.push_back(0);
        s.memo_total -= 1;

        const std::vector<store::trashed_memo> trash = store::read_trash(dir).memos;
        store::restore_result r;
        restore.values.push_back(time_ms([&] {
            r = store::restore_from_trash(s, trash);
            form->grid_refill();
            form->empty_view_pane();
            form->set_caption();
        }));
        if (!r.r.ok || int(r.restored.size()) != count || s.memo_total != total || !r.renumbered.isEmpty())
            fail(QStringLiteral("the restore did not put every memo back: %1").arg(r.r.error));
    }

    figure backup;
    backup.name = QStringLiteral("Daily backup (index and both category files), %1 memos").arg(total);
    backup.baseline = QStringLiteral("rewriting the index file");
    const QDateTime first_day = store::now().addYears(1);
    for (int run = 0; run < runs; ++run) {
        store::set_file_clock([&] { return first_day.addDays(run); });
        backup.values.push_back(time_ms([&] {
            const store::result r = store::make_daily_backup(dir);
            if (!r.ok)
                fail(r.error);
        }));
        backup.base.push_back(time_ms([&] {
            const store::result r = store::save_index(s);
            if (!r.ok)
                fail(r.error);
        }));
    }
    store::set_file_clock({});
    expect_no_messages("the trash figures");
    end_main_form(form);
    return {restore, backup};
}

struct options {
    QString folder;
    int runs = 5;
    int memory_runs = 3;
    bool import_only = false;   // only the figures of 写真からメモを作る
    bool merge_only = false;    // only the start-up and the merge of a conflict copy
    QString program;   // the program whose start-up is timed
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::program_name);
    platform::install_fonts();
    platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });

    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String(bench_pictures::memory_child_option))
        return bench_pictures::memory_child(args.at(2), args.at(3) == QLatin1String("natural"));
    if (args.size() >= 3 && args.at(1) == QLatin1String("--memory-child"))
        return memory_child(args.at(2), args.size() > 3 ? args.at(3) : QString(),
                            args.size() > 4 && args.at(4) == QLatin1String("viewer"));
    if (args.size() >= 4 && args.at(1) == QLatin1String(bench_import::memory_child_option))
        return bench_import::memory_child(args.at(2), args.at(3));
    if (args.size() >= 3 && args.at(1) == QLatin1String("--table-memory-child"))
        return table_memory_child(args.at(2));

    options o;
    for (int i = 1; i < args.size(); ++i) {
        bool ok = true;
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            o.runs = args.at(++i).toInt(&ok);
        else if (args.at(i) == QLatin1String("--memory-runs") && i + 1 < args.size())
            o.memory_runs = args.at(++i).toInt(&ok);
        else if (args.at(i) == QLatin1String("--import-only"))
            o.import_only = true;
        else if (args.at(i) == QLatin1String("--merge-only"))
            o.merge_only = true;
        else if (args.at(i) == QLatin1String("--program") && i + 1 < args.size())
            o.program = args.at(++i);
        else if (o.folder.isEmpty() && !args.at(i).startsWith(QLatin1String("--")))
            o.folder = args.at(i);
        else
            ok = false;
        if (!ok || o.runs < 1 || o.memory_runs < 1) {
            std::fprintf(stderr, "usage: pelio_bench FOLDER [--runs N] [--memory-runs N] [--program PATH] [--import-only | --merge-only]\n");
            return 2;
        }
    }
    if (o.folder.isEmpty()) {
        std::fprintf(stderr, "usage: pelio_bench FOLDER [--runs N] [--memory-runs N] [--program PATH] [--import-only | --merge-only]\n");
        return 2;
    }
    const QString app_dir = QDir(o.folder).absolutePath() + QLatin1Char('/');
    const QString index_path = app_dir + store::index_file;
    if (!QFile::exists(index_path))
        fail(QStringLiteral("no notebook in %1 (write one with pelio_generate)").arg(app_dir));

    std::vector<figure> figures;
    if (o.import_only) {
        figures = bench_import::measure(app_dir, o.runs, 1000);
        print_table(figures);
        return 0;
    }

    // 1. Start-up of the program as a process, from its exec to the grid's
    // rows painted, against the same program on an empty notebook plus
    // iconv decoding the index file.
    figure startup;
    int memos = 0;
    const double index_mb = double(QFileInfo(index_path).size()) / (1024.0 * 1024.0);
    {
        startup.baseline = QStringLiteral("empty notebook + iconv -f CP932 of the index");
        startup.goal_ratio = 1.25;
        const QString program = program_path(o.program);
        const QString iconv = QStandardPaths::findExecutable(QStringLiteral("iconv"));
        QTemporaryDir empty;
        const QString empty_dir = QDir(empty.path()).absolutePath() + QLatin1Char('/');
        if (!QFileInfo(program).isExecutable())
            startup.note = QStringLiteral("program not found");
        else if (iconv.isEmpty())
            startup.note = QStringLiteral("iconv missing");
        int rows = 0;
        if (startup.note.isEmpty())
            time_startup(program, empty_dir, &rows);   // the first run writes the new notebook
        for (int run = 0; run < o.runs && startup.note.isEmpty(); ++run) {
            startup.values.push_back(time_startup(program, app_dir, &memos));
            const double bare = time_startup(program, empty_dir, &rows);
            startup.base.push_back(bare + time_process(iconv, {QStringLiteral("-f"), QStringLiteral("CP932"),
                                                               QStringLiteral("-t"), QStringLiteral("UTF-8"), index_path}));
        }
        startup.name = QStringLiteral("Start-up, exec to %1 rows painted").arg(memos);
    }
    figures.push_back(startup);
    figures.push_back(bench_merge::merge_figure(app_dir, startup, o.runs));
    if (o.merge_only) {
        print_table(figures);
        return 0;
    }

    // 1b. The memo table and the grid's rows in memory, against the index file's size.
    {
        const table_memory m = measure_table_memory(app_dir);
        figure table;
        table.name = QStringLiteral("Memo table (positions %1 MB + records read %2 MB)")
                         .arg(m.positions_mb, 0, 'f', 1)
                         .arg(m.records_mb, 0, 'f', 1);
        table.unit = QStringLiteral("MB");
        table.baseline = QStringLiteral("the index file");
        table.values = {m.positions_mb + m.records_mb};
        table.base = {index_mb};
        figure both = table;
        both.name = QStringLiteral("Memo table and grid (grid rows %1 MB)").arg(m.grid_mb, 0, 'f', 1);
        both.values = {m.positions_mb + m.records_mb + m.grid_mb};
        both.goal_ratio = 2;
        figures.push_back(table);
        figures.push_back(both);
    }

    pictures::picture_caches caches;
    auto form = start_main_form(app_dir, caches);
    const shared_state& s = form->notebook().tables();

    // 2. A grid refill under a category-1 filter, against deciding which memos pass.
    {
        figure refill;
        const QString name = s.bunrui1_count > 0 ? s.bunrui1_list[1] : QString();
        refill.baseline = QStringLiteral("the filter test alone");
        form->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(name);
        int passing = 0;
        for (int run = 0; run < o.runs; ++run) {
            refill.base.push_back(time_ms([&] {
                passing = 0;
                const store::category_filter filter(name, QString());
                for (int i = 1; i <= s.memo_total; ++i)
                    passing += filter.passes(s.memo_table, size_t(i)) ? 1 : 0;
            }));
            refill.values.push_back(time_ms([&] { form->grid_refill(); }));
        }
        if (form->shown_rows() != passing)
            fail(QStringLiteral("the filtered grid lists %1 rows, not %2").arg(form->shown_rows()).arg(passing));
        refill.name = QStringLiteral("Grid refill under 分類１ 「%1」 (%2 rows)").arg(name).arg(passing);
        form->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QString());
        form->grid_refill();
        figures.push_back(refill);
    }

    // 4. Full-text search, against grep over the memo folder.
    QString shape;
    {
        const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
        const QString memo_dir = app_dir + store::memo_folder;
        shape = memo_folder_shape(memo_dir);
        QTemporaryDir scratch;
        for (const bench::keyword& keyword : bench::keywords_for(app_dir)) {
            figure search;
            search.baseline = QStringLiteral("grep -rilF, LC_ALL=C");
            search.goal_ratio = 1;
            // grep takes the keyword in the files' own code page from a pattern file.
            const QString pattern_file = scratch.filePath(QStringLiteral("keyword.txt"));
            {
                QFile f(pattern_file);
                if (!f.open(QIODevice::WriteOnly))
                    fail(QStringLiteral("cannot write the pattern file"));
                f.write(cp932::encode(keyword.word).bytes + "\n");
            }
            int hits = 0;
            for (int run = 0; run < o.runs; ++run) {
                if (grep.isEmpty())
                    search.note = QStringLiteral("grep missing");
                else
                    search.base.push_back(
                        time_process(grep, {QStringLiteral("-rilF"), QStringLiteral("-f"), pattern_file, memo_dir}));
                // The search window itself, as 全文検索開始 runs it.
                auto window = form->new_search();
                window->Form_Load();
                window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(keyword.word);
                search.values.push_back(time_ms([&] { window->Command1_Click(); }));
                hits = form->shown_rows();
            }
            search.name = QStringLiteral("Full-text search 「%1」 (%2, %3 hits)").arg(keyword.word, keyword.kind).arg(hits);
            figures.push_back(search);
        }
        form->list_all_memos();
    }

    // 4b. The ways to a date, and the search against ripgrep.
    for (figure& d : bench_dates::figures(*form, app_dir, o.runs))
        figures.push_back(std::move(d));

    // 5. A camera-size JPEG fitted into the picture area, against djpeg at the nearest scale.
    const QString big = largest_jpeg(app_dir);
    {
        figure pic;
        const QSize natural = QImageReader(big).size();
        pic.name = QStringLiteral("Picture %1×%2 JPEG fitted").arg(natural.width()).arg(natural.height());
        pic.goal_ratio = 2;
        const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
        const QString scale = djpeg_scale(*form, big);
        pic.baseline = QStringLiteral("djpeg -scale %1").arg(scale);
        if (big.isEmpty())
            pic.note = QStringLiteral("no JPEG in the pool");
        for (int run = 0; run < o.runs && !big.isEmpty(); ++run) {
            form->clear_picture();
            bool shown = false;
            // A first showing: the decode, not the cache.
            caches.decoded.clear();
            pic.values.push_back(time_ms([&] { shown = show_and_wait(*form, big); }));
            if (!shown)
                fail(QStringLiteral("the picture was not shown"));
            if (djpeg.isEmpty())
                pic.note = QStringLiteral("djpeg missing (libjpeg-turbo-progs)");
            else
                pic.base.push_back(time_process(
                    djpeg, {QStringLiteral("-scale"), scale, QStringLiteral("-outfile"), QProcess::nullDevice(), big}));
        }
        figures.push_back(pic);
    }
    for (const camera_photos::photo_kind* kind : {&camera_photos::bench_progressive(), &camera_photos::bench_baseline()})
        figures.push_back(viewer_step_figure(*form, app_dir, *kind, o.runs));
    expect_no_messages("the main window's figures");
    end_main_form(form);

    // 3. Saving a new newest memo in 29998 memos, against the index rewrite alone.
    {
        figure save;
        save.goal_ratio = 1.2;
        QTemporaryDir scratch;
        const QString save_dir = QDir(scratch.path()).absolutePath() + QLatin1Char('/');
        make_save_folder(app_dir, save_dir, memo_save_limit - 1);
        pictures::picture_caches save_caches;
        auto save_form = start_main_form(save_dir, save_caches);
        shared_state& t = save_form->notebook().tables_for_fixtures();
        const int total = t.memo_total;
        const std::vector<store::memo_versions::id> snapshot = t.memo_table.ids();
        // The table as the program keeps it between saves: in order, and known to be.
        auto restore = [&] {
            t.memo_table.reorder() = snapshot;
            t.memo_total = total;
            store::sort_memo_table(t);
            t.edit_mode = edit_mode::sinki;
        };
        // Notebooks hold memos dated after today: the new memo is dated after
        // the newest, so that it is the newest whatever the notebook.
        const QString date = date_after_newest(t);
        const QString b1 = t.bunrui1_count > 0 ? t.bunrui1_list[1] : QStringLiteral("雑メモ");
        const QString b2 = t.bunrui2_count > 0 ? t.bunrui2_list[1] : QStringLiteral("その他");
        for (int run = 0; run < o.runs; ++run) {
            restore();
            save.base.push_back(time_ms([&] {
                const store::result r = store::save_index(t);
                if (!r.ok)
                    fail(r.error);
            }));
            restore();
            save.values.push_back(time_ms([&] {
                store::memo_fields fields;
                fields.date = date;
                fields.bunrui1 = b1;
                fields.bunrui2 = b2;
                fields.title = QStringLiteral("新しいメモ");
                fields.text = QStringLiteral("ベンチマークで登録したメモです。");
                const store::save_result r = store::save_memo(t, fields, 0);
                if (!r.ok)
                    fail(r.message);
                save_form->grid_refill();
                save_form->empty_view_pane();
                save_form->set_caption();
            }));
            if (t.memo_total != total + 1 || t.memo_table.text(1, store::index_field::date) != date)
                fail(QStringLiteral("the new memo is not the newest"));
        }
        save.name = QStringLiteral("Save of a new newest memo, %1 memos").arg(total);
        save.baseline = QStringLiteral("rewriting the index file");
        expect_no_messages("the save");
        end_main_form(save_form);
        figures.insert(figures.begin() + 4, save);
    }

    // 7. Camera photos through the picture engine: decode-level figures.
    std::vector<bench_pictures::row> picture_rows = bench_pictures::measure(app_dir, o.runs, o.memory_runs);
    // 写真からメモを作る on a camera card of 1000 photos.
    for (bench_pictures::row& r : bench_import::measure(app_dir, o.runs, 1000))
        picture_rows.push_back(std::move(r));
    figures.insert(figures.end(), picture_rows.begin(), picture_rows.end());

    // 7. The scan for missing pictures through the notebook's path map, against
    // a stat of the path here of every picture it finds.
    {
        figure scan;
        scan.goal_ratio = 2;
        scan.baseline = QStringLiteral("stat of each found picture's path");
        auto notebook = std::make_unique<shared_state>();
        const store::index_read ir = store::load_index(index_path, *notebook);
        if (!ir.error.isEmpty())
            fail(ir.error);
        const QStringList numbers = store::memo_numbers(*notebook);
        const store::path_map_read mr = store::load_path_map(app_dir);
        if (!mr.error.isEmpty())
            fail(mr.error);
        std::vector<QByteArray> found_paths;
        {
            store::picture_locator locator(mr.map, store::picture_locator::listings::snapshot);
            for (const QString& n : numbers) {
                const QString list = store::image_list_path(app_dir, vvalue::from_text(n));
                const QStringList lines = store::read_line_file(store::memo_file_on_disk(list)).lines;
                for (qsizetype i = 0; i < lines.size() && i < 2 * image_capacity; i += 2) {
                    const store::located_picture where = locator.locate(lines.at(i));
                    if (where.found())
                        found_paths.push_back(QFile::encodeName(where.path));
                }
            }
        }
        store::picture_scan result;
        for (int run = 0; run <= o.runs; ++run) {
            store::work_control control;
            const double ms = time_ms([&] { result = store::scan_pictures(app_dir, numbers, mr.map, control); });
            struct stat st;
            int present = 0;
            const double base = time_ms([&] {
                for (const QByteArray& path : found_paths)
                    present += ::stat(path.constData(), &st) == 0 ? 1 : 0;
            });
            if (present != int(found_paths.size()) || result.found != present)
                fail(QStringLiteral("the scan found %1 pictures, the lookup %2").arg(result.found).arg(present));
            if (run == 0)
                continue;   // the first run fills the caches of the file system
            scan.values.push_back(ms);
            scan.base.push_back(base);
        }
        scan.name = QStringLiteral("Missing-picture scan, %1 memos, %2 entries (%3 found, %4 through the map)")
                        .arg(result.memos)
                        .arg(result.entries)
                        .arg(result.found)
                        .arg(result.located);
        figures.push_back(scan);
    }

    for (const figure& f : trash_figures(app_dir, o.runs))
        figures.push_back(f);

    // 6. Peak resident memory of a fresh program with the notebook, without and
    // with a picture, beside one with a new, empty notebook.
    {
        figure bare;
        bare.name = QStringLiteral("Peak memory, %1 memos, no picture").arg(memos);
        bare.baseline = QStringLiteral("new empty notebook, no picture");
        bare.unit = QStringLiteral("MB");
        bare.goal_absolute = 50;
        figure mem = bare;
        mem.name = QStringLiteral("Peak memory, %1 memos and the picture shown").arg(memos);
        mem.goal_absolute = 120;
        // A camera's 24-megapixel progressive photo, fitted and in the viewer.
        const QString photo = bench_pictures::photo_path(app_dir, camera_photos::bench_progressive());
        figure fitted = bare;
        fitted.name = QStringLiteral("Peak memory, %1 memos, 24 MP progressive photo fitted").arg(memos);
        fitted.goal_absolute = 120;
        figure natural = bare;
        natural.name = QStringLiteral("Peak memory, %1 memos, 24 MP progressive photo in the viewer").arg(memos);
        natural.goal_absolute = 180;
        QTemporaryDir empty;
        for (int run = 0; run < o.memory_runs; ++run) {
            bare.values.push_back(peak_memory_mb(app_dir, QString()));
            mem.values.push_back(peak_memory_mb(app_dir, big));
            if (!photo.isEmpty()) {
                fitted.values.push_back(peak_memory_mb(app_dir, photo));
                natural.values.push_back(peak_memory_mb(app_dir, photo, true));
            }
            bare.base.push_back(peak_memory_mb(empty.path(), QString()));
        }
        mem.base = fitted.base = natural.base = bare.base;
        figures.push_back(bare);
        figures.push_back(mem);
        if (!photo.isEmpty()) {
            figures.push_back(fitted);
            figures.push_back(natural);
        }
    }

    std::printf("ペリオ benchmark: %d memos in %s (%s), median of %d runs (memory: %d runs)\n\n", memos,
                qPrintable(QDir::toNativeSeparators(app_dir)), qPrintable(shape), o.runs, o.memory_runs);
    print_table(figures);
    return 0;
}
