/*
 * Measures the photo import: the window gathering the notebook's pictures, scanning a camera card
 * for dates, making every thumbnail, the longest event-loop stall meanwhile, registering 30 memos,
 * and peak memory. Each run of measure builds a fresh in-memory notebook state and runs time_scan
 * through a real F_torikomi window. It then runs exiv2 over the same files as baseline, and
 * time_registering on a scratch copy of the notebook. Peak memory comes from a child process of
 * this executable, started with memory_child_option, the card and app_dir, whose standard output
 * is read as kilobytes.
 */
#include "bench_import.h"

#include "camera_photos.h"

#include "import/f_torikomi.h"
#include "pictures/thumbnails.h"
#include "store/table/table_files.h"
#include "store/import/photo_days.h"
#include "store/notebook/category_ops.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/missing_pictures.h"
#include "store/table/state.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace bench_import {
namespace {

// The generator's card (pelio_generate --camera-card), else one of small
// photos written for the run: the scan reads their heads alone, as it reads a camera's.
QString card_folder(const QString& app_dir, int photos, QTemporaryDir& scratch)
{
    const QString generated = app_dir + QStringLiteral("pictures/card");
    // A card already written by the generator is recognised by its DCIM folder.
    if (QFileInfo(generated + QStringLiteral("/DCIM")).isDir())
        return generated;
    QString why;
    // Otherwise the photos go into the caller's scratch directory, which must outlive every use of
    // the returned path; an empty path is returned, with the reason on stderr, when writing fails.
    if (camera_photos::write_card(scratch.path(), photos, 5, 50, 1, 20, &why).isEmpty()) {
        std::fprintf(stderr, "pelio_bench: %s\n", qPrintable(why));
        return {};
    }
    return scratch.path();
}

QStringList card_files(const QString& card)
{
    QStringList out;
    QDirIterator it(card, {QStringLiteral("*.JPG")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // Sorted, so the scan, exiv2 and registering all see the files in one order, which five_photos
    // relies on when picking by index.
    out.sort();
    return out;
}

// The notebook's memo table and folder as the windows see them; nothing is written.
std::unique_ptr<shared_state> notebook_state(const QString& app_dir)
{
    auto s = std::make_unique<shared_state>();
    // Only the index is loaded; each category list gets one fixed name at index 1 and a count of
    // 1.
    store::load_index(app_dir + store::index_file, *s);
    s->app_dir = app_dir;
    s->bunrui1_list[1] = QStringLiteral("旅行");
    s->bunrui1_count = 1;
    s->bunrui2_list[1] = QStringLiteral("デジカメ１号");
    s->bunrui2_count = 1;
    return s;
}

// What the import window reads of that notebook, as the main window gives it.
import_opening opening_of(shared_state& s)
{
    import_opening o;
    o.app_dir = s.app_dir;
    // The callbacks capture s by reference, so s must outlive the window given this opening; both
    // callers keep it alive for the window's whole life. Category names are taken once here, memo
    // numbers on each call.
    o.memo_numbers = [&s] { return store::memo_numbers(s); };
    o.bunrui1_names = store::category_names(s, 1);
    o.bunrui2_names = store::category_names(s, 2);
    o.register_proposal = [&s](const store::import::proposal& p) { return store::import::register_proposal(s, p); };
    return o;
}

// Waits, handling events, until done() holds; the longest gap between two
// turns of the event loop meanwhile goes to *stall_ms.
void wait_until(const std::function<bool()>& done, double* stall_ms = nullptr)
{
    QElapsedTimer gap;
    gap.start();
    QEventLoop loop;
    QTimer tick;
    // A 1 ms timer polls done(), and the gap between two timeouts shows how long the loop was
    // blocked; e.g. a step blocking for 40 ms leaves one gap of about 40 ms.
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (stall_ms)
            *stall_ms = std::max(*stall_ms, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        if (done())
            loop.quit();
    });
    tick.start();
    // exec returns only after quit, so a done() that never holds waits forever.
    loop.exec();
}

// Milliseconds. scan and with_thumbnails share one clock, so with_thumbnails includes the scan;
// stall is the largest gap over all three waits.
struct scan_times {
    double gather = 0;
    double scan = 0;
    double with_thumbnails = 0;
    double stall = 0;
};

scan_times time_scan(shared_state& s, const QString& card, const QStringList& files)
{
    scan_times t;
    QElapsedTimer clock;
    // Started before the window is built, so gather includes construction and show.
    clock.start();
    pictures::thumbnail_cache thumbnails;   // each run's own, as a fresh start has
    F_torikomi w(nullptr, opening_of(s), thumbnails, {});
    w.show();
    // What a user does meanwhile: picking the folder takes longer than this.
    wait_until([&] { return w.pictures_gathered(); }, &t.stall);
    t.gather = double(clock.nsecsElapsed()) / 1e6;
    w.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(card);
    w.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    clock.restart();
    w.Command4_Click();
    wait_until([&] { return !w.busy(); }, &t.stall);
    t.scan = double(clock.nsecsElapsed()) / 1e6;
    // Every thumbnail, as showing each proposal in turn would make them (none from a cache).
    pictures::thumbnail_cache cache(qint64(256) * 1024 * 1024);
    pictures::thumbnail_loader loader(cache);
    loader.request(files);
    wait_until([&] { return !loader.busy(); }, &t.stall);
    t.with_thumbnails = double(clock.nsecsElapsed()) / 1e6;
    return t;
}

double time_exiv2(const QString& exiv2, const QStringList& files)
{
    QProcess p;
    // Output is discarded, so only reading the dates is timed, not piping them back.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    // One process for all files, start-up included; -g limits output to that tag and -Pv prints
    // only values.
    p.start(exiv2, QStringList{QStringLiteral("-q"), QStringLiteral("-Pv"), QStringLiteral("-g"),
                               QStringLiteral("Exif.Photo.DateTimeOriginal")} + files);
    p.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

// A scratch copy of the notebook (its memo files as second names), opened.
std::unique_ptr<shared_state> scratch_notebook(const QString& from, const QString& to)
{
    for (const QString& f : {store::index_file, store::settings_file, store::bunrui1_file, store::bunrui2_file})
        QFile::copy(from + f, to + f);
    QDir().mkpath(to + store::memo_folder);
    const QString from_memo = from + store::memo_folder + QLatin1Char('/');
    const QString to_memo = to + store::memo_folder + QLatin1Char('/');
    for (const QString& name : QDir(from_memo).entryList(QDir::Files))
        ::link(QFile::encodeName(from_memo + name).constData(), QFile::encodeName(to_memo + name).constData());
    auto s = std::make_unique<shared_state>();
    store::open_notebook(*s, to, {});
    // Room for the one save and the 30 memos below the most a notebook takes.
    s->memo_total = std::min(s->memo_total, memo_save_limit - 31);
    return s;
}

store::import::proposal five_photos(const QStringList& files, int first, const shared_state& s)
{
    store::import::proposal p;
    p.date = QStringLiteral("2024/05/03");
    p.title = QStringLiteral("旅行");
    p.bunrui1 = s.bunrui1_list[1];
    p.bunrui2 = s.bunrui2_list[1];
    for (int i = 0; i < 5; ++i) {
        store::import::photo x;
        // Indices wrap modulo the file count, so with 100 files memo 20 takes files 100..104 →
        // 0..4; measure runs only with a non-empty list, which the modulo needs.
        x.path = files[(first + i) % files.size()];
        p.photos.push_back(x);
    }
    return p;
}

// 30 memos of five photos registered, against 30 times one editor save.
void time_registering(const QString& app_dir, const QStringList& files, bench_pictures::row& r)
{
    // Declared before s, so the folder is removed only after the notebook state is destroyed.
    QTemporaryDir scratch;
    const QString to = QDir(scratch.path()).absolutePath() + QLatin1Char('/');
    std::unique_ptr<shared_state> s = scratch_notebook(app_dir, to);
    const store::import::proposal one = five_photos(files, 0, *s);
    QElapsedTimer clock;
    clock.start();
    // The save runs in sinki mode with the first proposal's fields, into the same scratch notebook
    // the 30 registrations then use.
    s->edit_mode = edit_mode::sinki;
    store::save_memo(*s, store::import::fields_of(one), 0);
    const double save = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    // Memo i takes photos 5i..5i+4, so memos share photos only when the card has fewer than 150.
    for (int i = 0; i < 30; ++i)
        store::import::register_proposal(*s, five_photos(files, 5 * i, *s));
    r.values.push_back(double(clock.nsecsElapsed()) / 1e6);
    // The baseline scales the one measured save by 30.
    r.base.push_back(30 * save);
}

} // namespace

std::vector<bench_pictures::row> measure(const QString& app_dir, int runs, int photos)
{
    // Must outlive card, which may point into it, including the child process's run below.
    QTemporaryDir scratch;
    const QString card = card_folder(app_dir, photos, scratch);
    const QStringList files = card_files(card);
    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    bench_pictures::row gather, scan, thumbs, stall, reg, memory;
    gather.name = QStringLiteral("Import window opened → the notebook's pictures gathered (in the background)");
    scan.name = QStringLiteral("Import scan of %1 camera-like photos (dates read, grouped, proposals shown)")
                    .arg(files.size());
    scan.baseline = QStringLiteral("exiv2 -q -Pv -g Exif.Photo.DateTimeOriginal");
    scan.goal_ratio = 1.0;
    thumbs.name = QStringLiteral("The same with every thumbnail made");
    thumbs.baseline = scan.baseline;
    thumbs.goal_ratio = 2.0;
    stall.name = QStringLiteral("Longest event-loop stall during the scan and thumbnails");
    stall.goal_absolute = 50;
    reg.name = QStringLiteral("Registering 30 memos of 5 photos into the notebook");
    reg.baseline = QStringLiteral("30 × one editor save");
    reg.goal_ratio = 1.0;
    memory.name = QStringLiteral("Peak resident memory, import of %1 photos with thumbnails").arg(files.size());
    memory.unit = QStringLiteral("MB");
    memory.goal_absolute = 150;
    if (exiv2.isEmpty())
        scan.note = thumbs.note = QStringLiteral("exiv2 missing");
    // With no photos on the card no run is made and every row's values stay empty.
    for (int run = 0; run < runs && !files.isEmpty(); ++run) {
        std::unique_ptr<shared_state> s = notebook_state(app_dir);
        const scan_times t = time_scan(*s, card, files);
        // 0 without exiv2; the note set above marks those rows.
        const double base = exiv2.isEmpty() ? 0 : time_exiv2(exiv2, files);
        gather.values.push_back(t.gather);
        scan.values.push_back(t.scan);
        scan.base.push_back(base);
        thumbs.values.push_back(t.with_thumbnails);
        thumbs.base.push_back(base);
        stall.values.push_back(t.stall);
        time_registering(app_dir, files, reg);
    }
    // A separate process, so the peak is not raised by this process's earlier runs.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(memory_child_option), card, app_dir});
    child.waitForFinished(-1);
    const double kb = child.readAllStandardOutput().trimmed().toDouble();
    if (kb > 0)
        memory.values.push_back(kb / 1024);
    else
        memory.note = QStringLiteral("not measured");
    return {gather, scan, thumbs, stall, reg, memory};
}

int memory_child(const QString& card, const QString& app_dir)
{
    std::unique_ptr<shared_state> s = notebook_state(app_dir);
    pictures::thumbnail_cache thumbnails;
    F_torikomi w(nullptr, opening_of(*s), thumbnails, {});
    w.show();
    w.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(card);
    w.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    w.Command4_Click();
    wait_until([&] { return !w.busy(); });
    auto* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
    auto* photos = w.findChild<QListWidget*>(QStringLiteral("List2"));
    // Each proposal in List1 is selected in turn, waiting until every photo in List2 has an icon,
    // so all thumbnails have been made when the peak is read.
    for (int i = 0; i < list->count(); ++i) {
        list->setCurrentRow(i);
        wait_until([&] {
            for (int k = 0; k < photos->count(); ++k)
                if (photos->item(k)->icon().isNull())
                    return false;
            return true;
        });
    }
    // The only line on standard output, which the parent reads as kilobytes.
    std::printf("%ld\n", bench_pictures::peak_resident_kb());
    return 0;
}

} // namespace bench_import
