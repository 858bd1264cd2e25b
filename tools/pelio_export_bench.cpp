// Measures the web album export on a notebook folder written by pelio_generate:
// the time with one worker and with one for each core, the peak memory, and
// the same pictures reduced by djpeg and cjpeg (libjpeg-turbo's own tools, two
// at a time) as the baseline measured in the same run.
//
//   pelio_export_bench FOLDER [--memos N] [--no-baseline]
//
// --no-baseline skips the listing of the pictures and the baseline, so the
// peak memory is the export's own (for runs over a whole large notebook).
//
// Nothing in FOLDER is changed; the albums go to a temporary folder.

#include "export/album.h"
#include "export/reduced_picture.h"
#include "store/table/table_files.h"
#include "store/notebook/memo_display.h"
#include "store/table/state.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peak_rss_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    // Pictures are written without a display; a terminal without one still runs it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as soon as it is measured
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: pelio_export_bench FOLDER [--memos N] [--no-baseline]\n");
        return 2;
    }
    const QString app_dir = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
    int limit = 300;
    const int at = int(args.indexOf(QStringLiteral("--memos")));
    if (at > 0 && at + 1 < args.size())
        limit = args.at(at + 1).toInt();
    const bool baseline = !args.contains(QStringLiteral("--no-baseline"));

    shared_state s;
    s.app_dir = app_dir;
    const store::index_read r = store::load_index(store::path_of(app_dir, store::index_file), s);
    if (!r.error.isEmpty() || s.memo_total == 0) {
        std::fprintf(stderr, "no notebook in %s\n", qPrintable(app_dir));
        return 1;
    }
    std::vector<memo_rec> memos;
    for (int i = 1; i <= qMin(limit, s.memo_total); ++i)
        memos.push_back(s.memo_table[size_t(i)]);

    // The pictures the album reduces, for the baseline.
    QStringList jpegs;
    int pictures = 0;
    for (const memo_rec& m : baseline ? memos : std::vector<memo_rec>{}) {
        for (const store::picture_entry& p : store::load_memo_for_display(app_dir, m.memo_no).pictures) {
            if (!QFileInfo(p.path).isFile())
                continue;
            ++pictures;
            if (QImageReader(p.path).format() == "jpeg")
                jpegs << p.path;
        }
    }

    QTemporaryDir out;
    const long rss_before = peak_rss_kb();
    std::printf("%zu memos, %d pictures (%lld JPEG), %d cores\n", memos.size(), pictures,
                static_cast<long long>(jpegs.size()), QThread::idealThreadCount());
    double seconds[2] = {0, 0};
    const int threads[2] = {1, QThread::idealThreadCount()};
    for (int k = 0; k < 2; ++k) {
        const std::atomic<bool> stop{false};
        QElapsedTimer t;
        t.start();
        const album::outcome o =
            album::write({app_dir, memos, out.filePath(QStringLiteral("album%1").arg(k)), false, threads[k]}, {}, stop);
        seconds[k] = t.elapsed() / 1000.0;
        if (!o.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(o.error));
            return 1;
        }
        if (!baseline) {
            // Counted one by one: a listing of 200000 names would be the peak memory.
            pictures = 0;
            for (QDirIterator it(QDir(o.folder).filePath(QStringLiteral("pictures")), QDir::Files); it.hasNext(); it.next())
                ++pictures;
        }
        std::printf("export, %d worker(s): %.1f s (%.1f ms a picture)\n", threads[k], seconds[k],
                    seconds[k] * 1000 / qMax(1, pictures));
    }
    std::printf("peak memory: %ld MB (%ld MB before the exports)\n", peak_rss_kb() / 1024, rss_before / 1024);
    if (!baseline) {
        std::printf("speed-up from %d workers: %.2f\n", threads[1], seconds[0] / qMax(0.001, seconds[1]));
        return 0;
    }

    // djpeg decodes at 3/8 (a 6000 px photo comes out at 2250 px, the nearest
    // libjpeg scale at or above 1600) and cjpeg writes it; two at a time.
    QFile list(out.filePath(QStringLiteral("jpegs.txt")));
    list.open(QIODevice::WriteOnly);
    for (const QString& j : jpegs)
        list.write(j.toUtf8() + '\0');
    list.close();
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("xargs -0 -P %1 -n 1 sh -c 'djpeg -scale 3/8 \"$1\" | cjpeg -quality 85 > /dev/null' _ < \"$0\"")
                           .arg(threads[1]),
                       list.fileName()});
    const double base = t.elapsed() / 1000.0;
    std::printf("baseline djpeg -scale 3/8 | cjpeg, %d at a time, JPEGs only: %.1f s (%.1f ms a picture)\n",
                threads[1], base, base * 1000 / qMax<qsizetype>(1, jpegs.size()));
    // The album's own reduction of the same JPEGs, as many at a time.
    QThreadPool pool;
    pool.setMaxThreadCount(threads[1]);
    t.restart();
    for (const QString& j : jpegs) {
        pool.start([j] {
            const export_picture::reduced pic = export_picture::load(j, album::picture_max_side);
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            QImageWriter w(&buf, "jpeg");
            w.setQuality(85);
            w.write(pic.image);
        });
    }
    pool.waitForDone();
    const double ours = t.elapsed() / 1000.0;
    std::printf("album reduction of the same JPEGs, %d at a time: %.1f s (%.1f ms a picture)\n", threads[1], ours,
                ours * 1000 / qMax<qsizetype>(1, jpegs.size()));
    std::printf("ratio album reduction / baseline: %.2f\n", ours / qMax(0.001, base));
    std::printf("speed-up from %d workers: %.2f\n", threads[1], seconds[0] / qMax(0.001, seconds[1]));
    return 0;
}
