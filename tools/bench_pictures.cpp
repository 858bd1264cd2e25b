/*
 * Measures the picture engine on the two benchmark photos and turns the results into rows for
 * pelio_bench. measure() finds or writes each photo, then for each run builds a fresh cache and
 * loader and times requests through load(), which spins a local event loop until the loader
 * reports the final picture or a failure. djpeg runs as a separate process on the same file for
 * the time baselines, timed by time_process(). Peak memory comes from relaunching this executable
 * with memory_child_option, whose child decodes once and prints the VmHWM read by
 * peak_resident_kb().
 */
#include "bench_pictures.h"

#include "app/twips.h"
#include "camera_photos.h"
#include "pictures/decoder.h"
#include "pictures/picture_cache.h"
#include "pictures/picture_loader.h"
#include "layout/geometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace bench_pictures {
namespace {

// The picture area of the generator's main window (12000 × 9000 twips, grid 3000).
pictures::target fitted_area(double shrink = 1)
{
    // Both sides are scaled by shrink before fitting, so 0.7 asks for a picture 70% as wide and
    // tall as the main area, which is the smaller refit in measure().
    return pictures::target::fit(geometry::main_picture_area_width(12000) * shrink,
                                 geometry::main_picture_area_height(9000, 3000) * shrink, twips::per_pixel());
}

// Wall time in milliseconds from start to exit, with the process start-up included and its output
// discarded. It is NaN when the program cannot run, crashes or exits non-zero, so a failed
// baseline shows as NaN rather than as a short time.
double time_process(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nan("");
    return double(t.nsecsElapsed()) / 1e6;
}

// One request's times in milliseconds from the request. first stays 0 until something is shown,
// and load() uses that 0 as its unset mark.
struct timing {
    double first = 0;    // first picture of any kind visible
    double final = 0;
    double stall = 0;    // longest gap of a 10 ms timer beyond its 10 ms
    bool ok = false;
};

// One request through a loader, as a window makes it, with the event loop
// running a 10 ms timer to catch stalls.
timing load(pictures::picture_loader& loader, const QString& path, const pictures::target& where)
{
    timing t;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(10);
    timer.setTimerType(Qt::PreciseTimer);
    // Each tick measures the time since the previous tick. A tick 35 ms after the last one records
    // a 25 ms stall, and only the largest stall is kept.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        t.stall = std::max(t.stall, double(tick.nsecsElapsed()) / 1e6 - 10);
        tick.restart();
    });
    // Records only the first picture shown, whether a preview or the final one; later previews do
    // not move it.
    const auto first = [&] {
        if (t.first == 0)
            t.first = double(clock.nsecsElapsed()) / 1e6;
    };
    auto c1 = QObject::connect(&loader, &pictures::picture_loader::preview_ready, &loop, first);
    // The final picture ends the loop. If no preview came before it, it also counts as the first
    // picture, so first equals final.
    auto c2 = QObject::connect(&loader, &pictures::picture_loader::picture_ready, &loop, [&] {
        first();
        t.final = double(clock.nsecsElapsed()) / 1e6;
        t.ok = true;
        loop.quit();
    });
    // A failure ends the loop with ok still false, which measure() treats as a failed decode.
    auto c3 = QObject::connect(&loader, &pictures::picture_loader::picture_failed, &loop, [&] { loop.quit(); });
    clock.start();
    tick.start();
    // The timer starts before the request, so a request() call that blocks shows up as the gap
    // before the first tick.
    timer.start();
    loader.request(path, where);
    loop.exec();
    // The lambdas capture this call's locals, and the same loader takes the next request, so the
    // connections are dropped before those locals die.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return t;
}

// Peak memory in MB of a child run of this same executable, from the kB it prints (102400 gives
// 100 MB). It is NaN if the child fails or prints no number. Running a separate process keeps this
// process's own high-water mark out of the figure.
double peak_memory_mb(const QString& path, bool natural)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(memory_child_option), path, natural ? QStringLiteral("natural") : QStringLiteral("fit")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return std::nan("");
    bool ok = false;
    const long kb = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLong(&ok);
    return ok ? double(kb) / 1024.0 : std::nan("");
}

row make_row(const QString& name, const QString& baseline)
{
    row r;
    r.name = name;
    r.baseline = baseline;
    return r;
}

// For 6000 × 4000, progressive, 4:2:0, quality 95, orientation 6 with a thumbnail, this gives "24
// MP progressive (4:2:0, q95, orientation 6, thumbnail)".
QString describe(const camera_photos::photo_kind& s)
{
    return QStringLiteral("%1 MP %2 (%3, q%4, orientation %5%6)")
        .arg(qRound(double(s.width) * s.height / 1e6))
        .arg(s.progressive ? QStringLiteral("progressive") : QStringLiteral("baseline"))
        .arg(s.subsample_420 ? QStringLiteral("4:2:0") : QStringLiteral("4:4:4"))
        .arg(s.quality)
        .arg(s.orientation)
        .arg(s.thumbnail ? QStringLiteral(", thumbnail") : QString());
}

} // namespace

int memory_child(const QString& path, bool natural)
{
    // With "-" nothing is decoded, so the printed peak is the bare process, which is the base of
    // the memory rows.
    if (path != QLatin1String("-")) {
        const pictures::decoded d = pictures::decode(path, natural ? pictures::target::natural() : fitted_area());
        if (!d.ok())
            return 1;
        // VmHWM is a high-water mark, so the peak printed after this call still includes the
        // decode.
        pictures::release_free_memory();
    }
    const long kb = peak_resident_kb();
    std::printf("%ld\n", kb);
    // Exits 1 when the peak could not be read, which peak_memory_mb() turns into NaN.
    return kb < 0 ? 1 : 0;
}

long peak_resident_kb()
{
    // Works only where /proc exists; elsewhere the open fails and -1 is returned.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString photo_path(const QString& app_dir, const camera_photos::photo_kind& kind)
{
    // The generator's photos when it wrote them (--camera-photos), else made here.
    static QTemporaryDir scratch;
    const QString path = QDir(app_dir + QStringLiteral("pictures/camera")).filePath(kind.name);
    if (QFile::exists(path))
        return path;
    QString why;
    // Written at full size (divide 1) with seed 1 into a static scratch folder that lasts until
    // the process exits, so the returned path stays valid for every run and child process.
    if (!camera_photos::write(scratch.path(), kind, 1, 1, &why)) {
        std::fprintf(stderr, "pelio_bench: %s\n", qPrintable(why));
        // An empty path makes measure() skip that kind.
        return {};
    }
    return QDir(scratch.path()).filePath(kind.name);
}

std::vector<row> measure(const QString& app_dir, int runs, int memory_runs)
{
    std::vector<row> rows;
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    for (const camera_photos::photo_kind* s : {&camera_photos::bench_progressive(), &camera_photos::bench_baseline()}) {
        const QString path = photo_path(app_dir, *s);
        if (path.isEmpty())
            continue;
        const QString what = describe(*s);
        row first = make_row(QStringLiteral("%1: first picture, fitted").arg(what), QStringLiteral("djpeg -scale 1/8"));
        first.goal_ratio = s->progressive ? 0.25 : 0;
        row final = make_row(QStringLiteral("%1: final picture, fitted").arg(what), QStringLiteral("djpeg -scale 1/8"));
        final.goal_ratio = 1.1;
        row stall = make_row(QStringLiteral("%1: longest event-loop stall while loading").arg(what), QStringLiteral("–"));
        stall.goal_absolute = 50;
        row again = make_row(QStringLiteral("%1: again from the cache, same size or refit smaller").arg(what),
                  QStringLiteral("–"));
        again.goal_absolute = 30;
        row natural_first = make_row(QStringLiteral("%1: first picture, natural size").arg(what), QStringLiteral("djpeg"));
        row natural_final = make_row(QStringLiteral("%1: final picture, natural size").arg(what), QStringLiteral("djpeg"));
        // Without djpeg the base lists stay empty, and these four rows carry the note instead.
        if (djpeg.isEmpty())
            first.note = final.note = natural_first.note = natural_final.note =
                QStringLiteral("djpeg missing (libjpeg-turbo-progs)");
        for (int run = 0; run < runs; ++run) {
            // A fresh cache and loader each run, so the first request decodes from the file.
            pictures::picture_cache cache;
            pictures::picture_loader loader(
                [](const QString& p, const pictures::target& w, pictures::decode_progress& pr) {
                    return pictures::decode(p, w, pr);
                },
                cache);
            const timing t = load(loader, path, fitted_area());
            // The second request, at the same size, is answered from the cache. The third, at 0.7
            // of the size, is refitted from it, and the slower of the two becomes the "again"
            // value.
            const timing same = load(loader, path, fitted_area());
            const timing smaller = load(loader, path, fitted_area(0.7));
            // Any failed request ends the runs for this photo. The rows keep the values of earlier
            // runs, and memory is still measured.
            if (!t.ok || !same.ok || !smaller.ok) {
                first.note = final.note = QStringLiteral("decode failed");
                break;
            }
            first.values.push_back(t.first);
            final.values.push_back(t.final);
            stall.values.push_back(std::max({t.stall, same.stall, smaller.stall}));
            again.values.push_back(std::max(same.final, smaller.final));
            // Emptied so that the natural-size request decodes from the file rather than from the
            // cache.
            cache.clear();
            const timing n = load(loader, path, pictures::target::natural());
            natural_first.values.push_back(n.first);
            natural_final.values.push_back(n.final);
            stall.values.back() = std::max(stall.values.back(), n.stall);
            // djpeg is timed only after wait_for_idle returns, not beside loader work that is
            // still pending.
            pictures::picture_loader::wait_for_idle();
            if (!djpeg.isEmpty()) {
                // Each run adds one djpeg decode at 1/8 scale as the base of both fitted rows and
                // one full decode as the base of both natural rows.
                const double eighth = time_process(
                    djpeg, {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                            QProcess::nullDevice(), path});
                first.base.push_back(eighth);
                final.base.push_back(eighth);
                const double whole =
                    time_process(djpeg, {QStringLiteral("-outfile"), QProcess::nullDevice(), path});
                natural_first.base.push_back(whole);
                natural_final.base.push_back(whole);
            }
        }
        row memory = make_row(QStringLiteral("%1: peak memory, decoding at natural size").arg(what),
                   QStringLiteral("the same process, no decode"));
        memory.unit = QStringLiteral("MB");
        row memory_fit = make_row(QStringLiteral("%1: peak memory, decoding fitted").arg(what),
                       QStringLiteral("the same process, no decode"));
        memory_fit.unit = QStringLiteral("MB");
        // Each run spawns three children: one natural, one fitted, and one that decodes nothing,
        // whose peak is the base of both memory rows.
        for (int run = 0; run < memory_runs; ++run) {
            memory.values.push_back(peak_memory_mb(path, true));
            memory_fit.values.push_back(peak_memory_mb(path, false));
            const double none = peak_memory_mb(QStringLiteral("-"), true);
            memory.base.push_back(none);
            memory_fit.base.push_back(none);
        }
        for (row* r : {&first, &final, &stall, &again, &natural_first, &natural_final, &memory_fit, &memory})
            rows.push_back(*r);
    }
    return rows;
}

} // namespace bench_pictures
