// Measures the search for missing pictures by name and size on a generated
// folder tree of camera-like photo folders, against `find TREE -name '*.jpg'`
// over the same tree in the same run (warm cache, median of the runs).
//
//   pelio_relink_bench [--files N] [--runs R] [--in FOLDER] [--phone-names]
//
// --phone-names names every photo by its time, as phones do, so that no name
// comes back in another folder and no size has to be read.
//
// The tree (N small files, default 300000) and a notebook whose image lists
// point at the tree's old place on a Windows drive are written to a
// temporary folder under /tmp and removed at the end; with --in they are
// written to FOLDER and kept, and a later run with the same FOLDER and N
// uses them again.

#include "store/files/cp932.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/relink.h"
#include "store/table/vvalue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double time_ms(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void write_file(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.constData());
        std::exit(1);
    }
    ::close(fd);
}

// A small deterministic generator, so every run builds the same tree.
struct lcg {
    quint64 s = 0x9E3779B97F4A7C15ull;
    quint32 next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(s >> 33);
    }
};

struct picture {
    QString folder;   // relative, "/"-separated
    QString name;
};

// Pictures/yyyy/yyyy-mm-dd/ folders of 50 to 250 files: a camera's
// IMG_nnnn.JPG whose counter wraps at 9999 (so names repeat across folders),
// or a phone's yyyymmdd_hhmmss.jpg; a folder in ten keeps its raw files in a
// sub-folder, and sidecar files lie beside some photos. Sizes vary as photos do.
std::vector<picture> build_tree(const QString& root, int files, bool phone_names, lcg& rng)
{
    std::vector<picture> photos;
    int made = 0, counter = 1, day = 0;
    while (made < files) {
        const int year = 2005 + day / 300, month = 1 + (day / 25) % 12, date = 1 + day % 25;
        ++day;
        const QString folder = QStringLiteral("Pictures/%1/%1-%2-%3")
                                   .arg(year)
                                   .arg(month, 2, 10, QLatin1Char('0'))
                                   .arg(date, 2, 10, QLatin1Char('0'));
        QDir().mkpath(root + folder);
        const bool phone = rng.next() % 3 == 0 || phone_names;
        const bool raw = rng.next() % 10 == 0;
        if (raw)
            QDir().mkpath(root + folder + QStringLiteral("/RAW"));
        const int count = std::min(files - made, 50 + int(rng.next() % 201));
        for (int i = 0; i < count; ++i, ++made) {
            QString name;
            if (phone)
                name = QStringLiteral("%1%2%3_%4.jpg").arg(year).arg(month, 2, 10, QLatin1Char('0'))
                           .arg(date, 2, 10, QLatin1Char('0')).arg(100000 + i * 7, 6, 10, QLatin1Char('0'));
            else
                name = QStringLiteral("IMG_%1.JPG").arg(counter, 4, 10, QLatin1Char('0'));
            counter = counter % 9999 + 1;
            QString sub = folder;
            if (raw && i % 2 == 1) {
                sub += QStringLiteral("/RAW");
                name.replace(QStringLiteral(".JPG"), QStringLiteral(".CR2"));
            } else if (!phone && i % 7 == 3) {
                name.replace(QStringLiteral(".JPG"), QStringLiteral(".xmp"));
            } else {
                photos.push_back({sub, name});
            }
            const QByteArray content(200 + int(rng.next() % 4000), char('a' + made % 26));
            write_file(QFile::encodeName(root + sub + QLatin1Char('/') + name), content);
        }
    }
    return photos;
}

// One memo a folder with pictures, holding up to ten of them, stored at
// D:\Pictures\... as the notebook's Windows machine had them.
void build_notebook(const QString& app, const std::vector<picture>& photos)
{
    QDir().mkpath(app + QStringLiteral("memo"));
    int memos = 0;
    size_t i = 0;
    while (i < photos.size()) {
        const QString folder = photos[i].folder;
        QByteArray list;
        int taken = 0;
        for (; i < photos.size() && photos[i].folder == folder; ++i) {
            if (taken >= 10 || i % 3 != 0)
                continue;
            QString path = QStringLiteral("D:\\") + folder + QLatin1Char('\\') + photos[i].name;
            path.replace(QLatin1Char('/'), QLatin1Char('\\'));
            list += cp932::encode(path).bytes + "\r\n\r\n";
            ++taken;
        }
        if (taken == 0)
            continue;
        const int number = ++memos;
        write_file(QFile::encodeName(app + QStringLiteral("memo/g%1.txt").arg(number, 7, 10, QLatin1Char('0'))), list);
    }
}

double find_ms(const QString& tree)
{
    QProcess find;
    return time_ms([&] {
        find.start(QStringLiteral("find"), {tree, QStringLiteral("-name"), QStringLiteral("*.jpg")});
        find.waitForFinished(-1);
        find.readAllStandardOutput();
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    int files = 300000, runs = 3;
    QString kept;
    bool phone_names = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--files") && i + 1 < args.size())
            files = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--phone-names"))
            phone_names = true;
        else if (args.at(i) == QLatin1String("--in") && i + 1 < args.size())
            kept = QDir(args.at(++i)).absolutePath();
    }
    QTemporaryDir work(QStringLiteral("/tmp/pelio-relink-XXXXXX"));
    const QString base = kept.isEmpty() ? work.path() : kept;
    const QString tree = base + QStringLiteral("/tree/");
    const QString notebook = base + QStringLiteral("/notebook/");
    const QString made_mark = base + QStringLiteral("/made-%1%2").arg(files).arg(phone_names ? "-phone" : "");
    lcg rng;
    std::vector<picture> photos;
    if (!QFile::exists(made_mark)) {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree, notebook});
        for (const QString& mark : QDir(base).entryList({QStringLiteral("made-*")}, QDir::Files))
            QFile::remove(base + QLatin1Char('/') + mark);
        const double build = time_ms([&] { photos = build_tree(tree, files, phone_names, rng); });
        std::printf("tree: %d files (%zu photos) under %s, built in %.0f s\n", files, photos.size(), qPrintable(tree),
                    build / 1000);
        build_notebook(notebook, photos);
        write_file(QFile::encodeName(made_mark), {});
    }
    QStringList numbers;
    for (const QString& n : QDir(notebook + QStringLiteral("memo")).entryList(QDir::Files))
        numbers.append(QString::number(n.mid(1, 7).toInt()));

    store::work_control scan_control;
    store::picture_scan scan;
    const double scan_ms = time_ms([&] { scan = store::scan_pictures(notebook, numbers, {}, scan_control); });
    std::printf("notebook: %lld memos, %d pictures stored at D:\\Pictures\\..., %d missing (scan %.0f ms)\n",
                qlonglong(numbers.size()), scan.entries, scan.missing_pictures(), scan_ms);

    // The first of each fills the caches of the file system.
    find_ms(tree);
    std::vector<double> ours, theirs;
    store::tree_search result;
    for (int run = 0; run <= runs; ++run) {
        store::work_control control;
        const double ms = time_ms([&] { result = store::relink_by_name_and_size(scan.missing, {tree}, control); });
        const double base = find_ms(tree);
        if (run == 0)
            continue;
        ours.push_back(ms);
        theirs.push_back(base);
    }
    if (result.proposals.empty() || result.proposals[0].pictures != scan.missing_pictures()) {
        std::fprintf(stderr, "the search did not propose the old folder for every picture\n");
        std::exit(1);
    }
    std::printf("proposal: %s -> %s, %d pictures; %d folders read\n", qPrintable(result.proposals[0].entry.from),
                qPrintable(result.proposals[0].entry.to), result.proposals[0].pictures, result.folders);
    const double a = median(ours), b = median(theirs);
    std::printf("relink by name and size: %.0f ms, find -name '*.jpg': %.0f ms (medians of %d), ratio %.2f (goal <= 1.5)\n",
                a, b, runs, a / b);
    // Far quicker than removing 300000 files one by one through QDir.
    if (kept.isEmpty())
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), work.path()});
    return 0;
}
