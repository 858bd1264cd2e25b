/*
 * Tests album::write, memo_print::print_to_pdf and the F_kakidasi export window directly against
 * the fixture notebook. Album results are judged by check_album's JSON report and the files on
 * disk; printed results by the poppler tools pdftotext, pdfimages, pdffonts and pdfinfo, run
 * through run. The folder tests cover which export targets are accepted, that an existing album
 * stays untouched until the new one replaces it, that a stop or a failed write leaves a consistent
 * folder, and which leftover build folders are removed. Every message box is answered No and
 * recorded through the platform layer.
 */
#include "album_fixture.h"
#include "store/table/table_files.h"

#include "app/platform.h"
#include "common/failing_writes.h"
#include "export/album.h"
#include "export/album_folder.h"
#include "export/memo_document.h"
#include "export/windows/f_kakidasi.h"
#include "store/pictures/picture_paths.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>


using namespace album_test;

namespace {

// A value that is not an array gives an empty list; elements that are not strings become empty
// strings.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString page_text(const QString& path) { return QString::fromUtf8(file_bytes(path)); }

// Every file under a folder, relative to it.
QStringList files_under(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Threads 0 is passed through unchanged; stop is never set, so the export runs to the end.
album::outcome export_album(const notebook& nb, const QString& folder, bool originals = false, int threads = 0)
{
    const std::atomic<bool> stop{false};
    return album::write({nb.app_dir, nb.memos, folder, originals, threads}, {}, stop);
}

// On a timeout or nonzero exit the placeholder carries the tool's error stream, so the failing
// check shows why.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes fail once a file passes a few kilobytes, as on a full disk.
using failing::full_disk;

} // namespace

class export_test : public QObject {
    Q_OBJECT
private slots:
    // The fonts are installed once for all tests; the PDF checks need the gothic font they embed.
    void initTestCase() { platform::install_fonts(); }
    // Each test starts with every message answered No; cleanup removes the answerer.
    void init() { platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::no; }); }
    void cleanup() { platform::answer_messages_with({}); }

    void album_lists_the_grid_rows_in_order_and_every_page_is_valid();
    void user_text_is_escaped_and_names_no_file();
    void pictures_are_reduced_upright_and_originals_copied_only_when_asked_data();
    void pictures_are_reduced_upright_and_originals_copied_only_when_asked();
    void stopping_leaves_an_album_of_the_finished_pages();
    void the_chosen_folder_is_replaced_only_when_it_holds_an_album_data();
    void the_chosen_folder_is_replaced_only_when_it_holds_an_album();
    void the_old_album_stays_whole_until_the_new_one_is_finished();
    void a_full_disk_keeps_the_old_album_and_says_so();
    void build_folders_a_crash_left_go_at_the_next_export();

    void printed_memo_shows_heading_text_and_pictures_data();
    void printed_memo_shows_heading_text_and_pictures();
    void a_long_memo_flows_over_pages();
    void pictures_stored_on_another_machine_come_through_the_path_map();

    void export_window_writes_the_album_and_hands_back_the_outcome();
    void export_window_refuses_a_foreign_folder();
};

void export_test::album_lists_the_grid_rows_in_order_and_every_page_is_valid()
{
    notebook nb;
    // fill(2) gives six memos in grid order: 7, 12, 3, 1, 100 and 101.
    nb.fill(2);
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    const album::outcome out = export_album(nb, folder);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.pages, int(nb.memos.size()));
    QVERIFY(!out.stopped);

    const QJsonObject report = check_album(folder);
    QVERIFY(!report.isEmpty());
    QCOMPARE(strings(report.value(QStringLiteral("errors"))), QStringList());
    const QJsonArray rows = report.value(QStringLiteral("index_rows")).toArray();
    QCOMPARE(rows.size(), qsizetype(nb.memos.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = strings(rows.at(i));
        const memo_rec& m = nb.memos[size_t(i)];
        // Cells 0 to 3 are date, 分類１, 分類２ and title; an empty 分類２, as on memo 3, shows as （なし）.
        QCOMPARE(cells.mid(0, 4), QStringList({m.date, m.bunrui1, m.bunrui2.isEmpty() ? QStringLiteral("（なし）") : m.bunrui2, m.title}));
        // Cell 5 is the page link, named by the zero-padded memo number.
        QCOMPARE(cells.at(5), QStringLiteral("memo/%1.html").arg(store::file_number(m.memo_no)));
    }
    // Picture counts include missing pictures; thumbnails come from the first picture shown.
    QCOMPARE(strings(rows.at(0)).at(4), QStringLiteral("3"));
    QCOMPARE(strings(rows.at(0)).at(6), QStringLiteral("thumbs/0000007.jpg"));
    QCOMPARE(strings(rows.at(1)).at(6), QStringLiteral("thumbs/0000012.jpg"));
    // Memo 3 has no pictures, so its thumbnail cell is empty.
    QCOMPARE(strings(rows.at(2)).at(6), QString());

    const QJsonObject pages = report.value(QStringLiteral("pages")).toObject();
    // Previous and next follow the grid; the ends have one link only.
    const QJsonObject first = pages.value(QStringLiteral("memo/0000007.html")).toObject();
    QCOMPARE(strings(first.value(QStringLiteral("prev"))), QStringList());
    // The report lists the next page's target twice for this page; the first page has no previous
    // link.
    QCOMPARE(strings(first.value(QStringLiteral("next"))), QStringList({"0000012.html", "0000012.html"}));
    const QJsonObject kyoto = first;
    QCOMPARE(strings(kyoto.value(QStringLiteral("text"))),
             QStringList({QStringLiteral("一日目\n清水寺へ行った。").replace('\n', QString()),
                          QStringLiteral("二日目　金閣寺")}));
    // Memo 101 is the last extra memo (i = 1); its previous page is memo 100.
    const QJsonObject last = pages.value(QStringLiteral("memo/0000101.html")).toObject();
    QCOMPARE(strings(last.value(QStringLiteral("next"))), QStringList());
    QCOMPARE(strings(last.value(QStringLiteral("prev"))), QStringList({"0000100.html", "0000100.html"}));

    // The categories: one list each in the order of the category files, each
    // name leading to a page of exactly its memos.
    const QJsonObject index = pages.value(QStringLiteral("index.html")).toObject();
    const QJsonArray lists = index.value(QStringLiteral("lists")).toArray();
    QCOMPARE(lists.size(), 2);
    // Names follow the category file, with counts: 日常家庭 is memo 1 plus the two extras (3); 旅行 is
    // memos 7 and 3 (2); the markup category is memo 12 (1).
    QCOMPARE(strings(lists.at(0)), QStringList({"日常家庭 (3件)", "旅行 (2件)", "<&>分類 (1件)"}));
    // デジカメ１号 is memo 7 and 旅行 is memo 12. その他, absent from the file, comes after the listed names
    // with memo 1 and the two extras. Memo 3's empty 分類２ gives no entry.
    QCOMPARE(strings(lists.at(1)), QStringList({"デジカメ１号 (1件)", "旅行 (1件)", "その他 (3件)"}));
    // Category pages are numbered by position in the category file, three digits wide; 旅行 is
    // second, so 002.
    const QJsonObject travel = pages.value(QStringLiteral("bunrui1/002.html")).toObject();
    QCOMPARE(travel.value(QStringLiteral("h1")).toString(), QStringLiteral("分類１：旅行"));
    const QJsonArray travel_rows = travel.value(QStringLiteral("rows")).toArray();
    QCOMPARE(travel_rows.size(), 2);
    // Category pages sit one folder down, so their memo links start with ../.
    QCOMPARE(strings(travel_rows.at(0)).at(5), QStringLiteral("../memo/0000007.html"));
    QCOMPARE(strings(travel_rows.at(1)).at(5), QStringLiteral("../memo/0000003.html"));
}

void export_test::user_text_is_escaped_and_names_no_file()
{
    notebook nb;
    nb.fill();
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    QVERIFY(export_album(nb, folder).ok);

    // What a browser shows is the user's text, character for character.
    const QJsonObject report = check_album(folder);
    QCOMPARE(strings(report.value(QStringLiteral("errors"))), QStringList());
    const QJsonObject page = report.value(QStringLiteral("pages")).toObject().value(QStringLiteral("memo/0000012.html")).toObject();
    QCOMPARE(page.value(QStringLiteral("h1")).toString(), evil_title);
    QVERIFY(page.value(QStringLiteral("title")).toString().startsWith(evil_title));
    // The user's literal &amp; must come back as &amp;, not as &; the newline is dropped because
    // both lines form one paragraph.
    QCOMPARE(strings(page.value(QStringLiteral("text"))),
             QStringList({QStringLiteral("<script>alert(\"x\")</script> & &amp;次の行")}));
    // Only the third picture of memo 12 is shown, and its alt text is its caption.
    QCOMPARE(strings(page.value(QStringLiteral("alts"))), QStringList({evil_title}));

    // The bytes hold only escaped forms.
    const QString raw = page_text(folder + QStringLiteral("/memo/0000012.html"));
    // Each of the five special characters has its escaped form here: < as &lt;, > as &gt;, " as
    // &quot;, ' as &#39; and & as &amp;.
    QVERIFY(raw.contains(QStringLiteral("../../etc &lt;b&gt;&quot;quoted&quot; &amp; &#39;single&#39;&lt;/b&gt;")));
    // The user's literal &amp; becomes &amp;amp;, so a browser shows it unchanged.
    QVERIFY(raw.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &amp;amp;")));
    QVERIFY(!raw.contains(QStringLiteral("<script")));
    QVERIFY(!raw.contains(QStringLiteral("<b>")));

    // The missing picture is marked with its title and stored path; the
    // unreadable one too.
    const QStringList missing = strings(page.value(QStringLiteral("missing")));
    QCOMPARE(missing.size(), 2);
    QVERIFY(missing.at(0).contains(QStringLiteral("画像ファイルがありません")));
    QVERIFY(missing.at(0).contains(missing_title));
    QVERIFY(missing.at(0).contains(missing_picture));
    QVERIFY(missing.at(1).contains(QStringLiteral("画像として読み込めません")));
    QVERIFY(missing.at(1).contains(QStringLiteral("壊れた画像")));

    // File names come from memo numbers and positions only, and nothing is
    // written beside the album.
    for (const QString& f : files_under(folder))
        QVERIFY2(album_folder::is_album_entry(f), qPrintable(f));
    // The temporary folder holds only the album and the notebook, so no staging folder or file
    // escaped the album.
    QCOMPARE(QDir(nb.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"album", "notebook"}));
    // Picture files are named by memo number and position: the third picture of memo 12 is
    // 0000012-003.jpg, although the first two produced no file.
    QVERIFY(QFile::exists(folder + QStringLiteral("/pictures/0000012-003.jpg")));
}

void export_test::pictures_are_reduced_upright_and_originals_copied_only_when_asked_data()
{
    QTest::addColumn<bool>("originals");
    QTest::newRow("reduced only") << false;
    QTest::newRow("with originals") << true;
}

void export_test::pictures_are_reduced_upright_and_originals_copied_only_when_asked()
{
    QFETCH(bool, originals);
    notebook nb;
    nb.fill();
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    QVERIFY(export_album(nb, folder, originals).ok);

    struct expected {
        const char* file;
        QSize size;
    };
    // 2400 x 1200 is reduced to 1600 on its longer side; the EXIF-turned
    // 800 x 400 stands upright; small pictures keep their size; a BMP becomes a JPEG.
    for (const expected& e : {expected{"pictures/0000007-001.jpg", QSize(1600, 800)},
                              expected{"pictures/0000007-002.jpg", QSize(400, 800)},
                              expected{"pictures/0000007-003.jpg", QSize(300, 200)},
                              expected{"pictures/0000012-003.jpg", QSize(640, 480)}}) {
        QImageReader r(folder + QLatin1Char('/') + QLatin1String(e.file));
        QCOMPARE(r.format(), QByteArray("jpeg"));
        QCOMPARE(r.size(), e.size);
    }
    // The left band of the turned picture is now at its top.
    const QImage upright(folder + QStringLiteral("/pictures/0000007-002.jpg"));
    // After the turn the picture is 400 x 800. y = 20 lies inside the 160-pixel white band; y =
    // 780 lies in the coloured part.
    QVERIFY(qGray(upright.pixel(200, 20)) > 200);
    QVERIFY(qGray(upright.pixel(200, 780)) < 200);
    QImageReader thumb(folder + QStringLiteral("/thumbs/0000007.jpg"));
    // The 2:1 first picture of memo 7 gives a 120 x 60 thumbnail.
    QCOMPARE(thumb.size(), QSize(120, 60));

    const QJsonObject page = check_album(folder).value(QStringLiteral("pages")).toObject()
                                 .value(QStringLiteral("memo/0000007.html")).toObject();
    // Memo pages link to their pictures one folder up, in image-list order.
    QCOMPARE(strings(page.value(QStringLiteral("imgs"))),
             QStringList({"../pictures/0000007-001.jpg", "../pictures/0000007-002.jpg", "../pictures/0000007-003.jpg"}));
    // The originals folder exists only when originals were asked for.
    QCOMPARE(QFileInfo(folder + QStringLiteral("/originals")).exists(), originals);
    if (originals) {
        QCOMPARE(strings(page.value(QStringLiteral("originals"))).size(), 6);   // the picture and its caption link
        // Originals are byte-for-byte copies, EXIF included, and keep their source extension: the
        // BMP stays 0000007-003.bmp.
        QCOMPARE(file_bytes(folder + QStringLiteral("/originals/0000007-002.jpg")),
                 file_bytes(nb.app_dir + QStringLiteral("写真/縦.jpg")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/originals/0000007-003.bmp")));
    } else {
        QCOMPARE(strings(page.value(QStringLiteral("originals"))), QStringList());
    }
}

void export_test::stopping_leaves_an_album_of_the_finished_pages()
{
    notebook nb;
    // fill(8) gives twelve memos. With one thread and stop set at the first progress report, at
    // least one page is finished but not all.
    nb.fill(8);
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    std::atomic<bool> stop{false};
    int reports = 0;
    const album::outcome out = album::write({nb.app_dir, nb.memos, folder, false, 1},
                                            [&](const album::progress& p) {
                                                ++reports;
                                                QCOMPARE(p.total, int(nb.memos.size()));
                                                QVERIFY(!p.memo.isEmpty());
                                                stop = true;
                                            },
                                            stop);
    QVERIFY2(out.ok, qPrintable(out.error));
    QVERIFY(out.stopped);
    // Pages finished before the stop are kept, so the count lies between 1 and 11.
    QVERIFY(out.pages >= 1 && out.pages < int(nb.memos.size()));
    QVERIFY(reports >= 1);

    // The index lists exactly the pages on disk, in grid order, and no link
    // leads to a page that was not written.
    const QJsonObject report = check_album(folder);
    QCOMPARE(strings(report.value(QStringLiteral("errors"))), QStringList());
    const QJsonArray rows = report.value(QStringLiteral("index_rows")).toArray();
    QCOMPARE(rows.size(), qsizetype(out.pages));
    QStringList listed;
    for (const QJsonValue& r : rows)
        listed << strings(r).at(5);
    QStringList on_disk;
    for (const QString& f : files_under(folder))
        if (f.startsWith(QStringLiteral("memo/")))
            on_disk << f;
    QCOMPARE(listed, on_disk);
    // No picture of a dropped memo stays behind.
    for (const QString& f : files_under(folder + QStringLiteral("/pictures")))
        QVERIFY2(on_disk.contains(QStringLiteral("memo/") + f.left(7) + QStringLiteral(".html")), qPrintable(f));
}

void export_test::the_chosen_folder_is_replaced_only_when_it_holds_an_album_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    // The first four kinds are accepted and the rest refused; the setup below builds each kind
    // under base.
    QTest::newRow("new folder in a new parent") << "new" << true;
    QTest::newRow("empty folder") << "empty" << true;
    QTest::newRow("earlier album") << "album" << true;
    QTest::newRow("link to an earlier album") << "link" << true;
    QTest::newRow("folder of other files") << "foreign" << false;
    QTest::newRow("album with a file of the user's") << "album+foreign" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("no folder given") << "blank" << false;
    QTest::newRow("top folder of a mounted drive") << "mount" << false;
}

void export_test::the_chosen_folder_is_replaced_only_when_it_holds_an_album()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    notebook nb;
    nb.fill();
    const QString base = nb.dir.path() + QStringLiteral("/out");
    QDir().mkpath(base);
    QString folder = base + QStringLiteral("/album");
    QString real = folder;
    if (kind == QLatin1String("new")) {
        // The parents a/b do not exist yet; the export must create them.
        folder = real = base + QStringLiteral("/a/b/album");
    } else if (kind == QLatin1String("empty")) {
        QDir().mkpath(folder);
    } else if (kind.startsWith(QLatin1String("album")) || kind == QLatin1String("link")) {
        // An album of more memos than now: the page of the memo left out goes.
        notebook older;
        // older.fill(1) adds memo 100, which nb.fill() lacks, so an accepted export must remove
        // that page.
        older.fill(1);
        if (kind == QLatin1String("link")) {
            real = base + QStringLiteral("/real");
            // For link, folder is a symbolic link named album that points at real, and the earlier
            // album is written into real.
            QVERIFY(QFile::link(real, folder));
        }
        QVERIFY(export_album(older, real).ok);
        QVERIFY(QFile::exists(real + QStringLiteral("/memo/0000100.html")));
        if (kind == QLatin1String("album+foreign"))
            QVERIFY(QFile(real + QStringLiteral("/memo/私のメモ.txt")).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("foreign")) {
        QDir().mkpath(folder);
        // An index.html the program did not write makes the folder foreign.
        QVERIFY(QFile(folder + QStringLiteral("/index.html")).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("mount")) {
        folder = QStringLiteral("/proc");
    } else {
        // Blank input is two spaces, not an empty string.
        folder = QStringLiteral("  ");
    }
    // The snapshot shows afterwards that a refused export changed nothing under base.
    const QStringList before = files_under(base);

    const album::outcome out = export_album(nb, folder);
    QCOMPARE(out.ok, accepted);
    if (!accepted) {
        QVERIFY(!out.error.isEmpty());
        // album::folder_problem must give the same message as the refusing export, so the window
        // can check a folder before writing.
        QCOMPARE(out.error, album::folder_problem(folder));
        QCOMPARE(files_under(base), before);
        if (kind == QLatin1String("foreign"))
            QCOMPARE(out.error, QStringLiteral("フォルダ「%1」には、ペリオが書き出したアルバムではないファイルがあります。\n"
                                               "空のフォルダか、新しいフォルダを指定して下さい。")
                                    .arg(folder));
        if (kind == QLatin1String("mount"))
            QCOMPARE(out.error, QStringLiteral("「/proc」はドライブの最上位のフォルダなので、アルバムを書き出せません。\n"
                                               "中に新しいフォルダを作って指定して下さい。"));
        if (kind == QLatin1String("blank"))
            QCOMPARE(out.error, QStringLiteral("書き出し先のフォルダを指定して下さい。"));
        return;
    }
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    QCOMPARE(out.pages, int(nb.memos.size()));
    QVERIFY(!QFile::exists(real + QStringLiteral("/memo/0000100.html")));
    QVERIFY(QFile::exists(real + QStringLiteral("/memo/0000001.html")));
    QCOMPARE(strings(check_album(real).value(QStringLiteral("errors"))), QStringList());
    // Nothing is left beside the album: no staging folder, no old album.
    const QStringList beside = QDir(QFileInfo(real).absolutePath())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only the album is left beside the target. For link, the link album and its target real are
    // both there.
    QCOMPARE(beside, kind == QLatin1String("link") ? QStringList({"album", "real"}) : QStringList({"album"}));
    // The link stays a link and the album is written into its target.
    QVERIFY(QFileInfo(folder).isSymLink() == (kind == QLatin1String("link")));
}

void export_test::the_old_album_stays_whole_until_the_new_one_is_finished()
{
    notebook older;
    older.fill();
    notebook nb;
    // The old album holds four memos and the new one seven, so the finished index must differ.
    nb.fill(3);
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    QVERIFY(export_album(older, folder).ok);
    const QByteArray old_index = file_bytes(folder + QStringLiteral("/index.html"));
    const QStringList old_files = files_under(folder);
    std::atomic<bool> stop{false};
    int checks = 0;
    const album::outcome out = album::write({nb.app_dir, nb.memos, folder, false, 0},
                                            [&](const album::progress&) {
                                                ++checks;
                                                // At every progress report the folder still matches
                                                // the old album exactly, so the new one is built
                                                // elsewhere and swapped in at the end.
                                                QCOMPARE(files_under(folder), old_files);
                                                QCOMPARE(file_bytes(folder + QStringLiteral("/index.html")), old_index);
                                            },
                                            stop);
    QVERIFY(out.ok);
    QVERIFY(checks > 0);
    const QByteArray new_index = file_bytes(folder + QStringLiteral("/index.html"));
    QVERIFY(new_index != old_index);

    // A stop before the first page is done leaves the album as it was.
    const QStringList new_files = files_under(folder);
    // Stop is already set before the export starts, so not one page is finished.
    const std::atomic<bool> stopped{true};
    const album::outcome none = album::write({nb.app_dir, nb.memos, folder, false, 0}, {}, stopped);
    QVERIFY(!none.ok);
    QVERIFY(none.stopped);
    QCOMPARE(none.error, QStringLiteral("書き出しを中止しました。フォルダの中は変更していません。"));
    QCOMPARE(files_under(folder), new_files);
    QCOMPARE(file_bytes(folder + QStringLiteral("/index.html")), new_index);
    // No build folder is left in the temporary folder after the stop.
    QCOMPARE(QDir(nb.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"album", "notebook"}));
}

void export_test::a_full_disk_keeps_the_old_album_and_says_so()
{
    notebook nb;
    nb.fill();
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    QVERIFY(export_album(nb, folder).ok);
    const QStringList old_files = files_under(folder);
    album::outcome out;
    {
        // The largest reduced picture does not fit.
        const full_disk disk(24 * 1024);
        out = export_album(nb, folder, false, 1);
    }
    QVERIFY(!out.ok);
    // The error names the file that could not be written.
    QVERIFY2(out.error.startsWith(QStringLiteral("ファイル「")) && out.error.contains(QStringLiteral("に書き込めませんでした。")),
             qPrintable(out.error));
    // The old album is untouched and no build folder is left beside it.
    QCOMPARE(files_under(folder), old_files);
    QCOMPARE(QDir(nb.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"album", "notebook"}));
}

// A killed export leaves its build folder beside the album; the next export
// into that place removes those marked as this program's, and nothing else.
void export_test::build_folders_a_crash_left_go_at_the_next_export()
{
    notebook nb;
    nb.fill(3);
    const QString parent = nb.dir.path();
    const QString folder = parent + QStringLiteral("/album");
    // What a kill in the middle of the first export would leave: the build folder as it stood.
    const std::atomic<bool> stop{false};
    const album::outcome first =
        album::write({nb.app_dir, nb.memos, folder, false, 1},
                     [&](const album::progress&) {
                         // Only the first report copies anything. Later reports return once the
                         // copy, .album.new-cut001, exists.
                         if (QFileInfo::exists(parent + QStringLiteral("/.album.new-cut001")))
                             return;
                         const QStringList building =
                             QDir(parent).entryList({QStringLiteral(".album.new-*")}, QDir::Dirs | QDir::Hidden);
                         // At that moment exactly one build folder, named .album.new- plus a
                         // suffix, exists beside the album.
                         QCOMPARE(building.size(), 1);
                         const QString from = parent + QLatin1Char('/') + building.at(0);
                         for (const QString& f : files_under(from)) {
                             QDir().mkpath(QFileInfo(parent + QStringLiteral("/.album.new-cut001/") + f).path());
                             QVERIFY(QFile::copy(from + QLatin1Char('/') + f,
                                                 parent + QStringLiteral("/.album.new-cut001/") + f));
                         }
                     },
                     stop);
    QVERIFY(first.ok);
    QVERIFY(!files_under(parent + QStringLiteral("/.album.new-cut001")).isEmpty());
    // The build mark is taken out of the finished album.
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + album_folder::build_mark_name));
    auto make = [&](const QString& name, const QStringList& files) {
        QVERIFY(QDir().mkpath(parent + QLatin1Char('/') + name));
        for (const QString& f : files) {
            QFile out(parent + QLatin1Char('/') + name + QLatin1Char('/') + f);
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
    };
    // Each decoy tests one rule. Old002.old has the album marker and a page; Emp003 is empty;
    // For004 has the build mark plus a user file; Unm005 has no mark; Oth006 has the mark but
    // another prefix.
    make(QStringLiteral(".album.new-Old002.old"), {album_folder::marker_name, QStringLiteral("index.html")});
    make(QStringLiteral(".album.new-Emp003"), {});
    make(QStringLiteral(".album.new-For004"), {album_folder::build_mark_name, QStringLiteral("notes.txt")});
    make(QStringLiteral(".album.new-Unm005"), {QStringLiteral("index.html")});
    make(QStringLiteral(".other.new-Oth006"), {album_folder::build_mark_name});

    QVERIFY(export_album(nb, folder).ok);
    // The copied build folder, Old002.old and the empty Emp003 are removed. For004 survives
    // because of its user file, Unm005 because it has no mark, and Oth006 because its prefix is
    // another one.
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".album.new-For004", ".album.new-Unm005", ".other.new-Oth006", "album", "notebook"}));
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + album_folder::build_mark_name));
}

void export_test::printed_memo_shows_heading_text_and_pictures_data()
{
    QTest::addColumn<int>("memo");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("pictures");
    QTest::newRow("three pictures, one turned")
        << 0 << QStringList({"2024/05/03", "京都の旅", "分類１：旅行", "デジカメ１号", "清水寺へ行った。", "金閣寺", "縦の写真", "ＢＭＰの絵"}) << 3;
    QTest::newRow("missing and unreadable pictures")
        << 1 << QStringList({"<script>alert", "画像ファイルがありません", missing_title, missing_picture, "画像として読み込めません", "壊れた画像"})
        << 1;
    // Index 3 is memo 1, which has text but no pictures.
    QTest::newRow("text only") << 3 << QStringList({"ようこそ", "ペリオへようこそ。"}) << 0;
}

void export_test::printed_memo_shows_heading_text_and_pictures()
{
    QFETCH(int, memo);
    QFETCH(QStringList, texts);
    QFETCH(int, pictures);
    notebook nb;
    nb.fill();
    const QString pdf = nb.dir.path() + QStringLiteral("/memo.pdf");
    // print_to_pdf returns an empty string on success, otherwise an error text.
    QCOMPARE(memo_print::print_to_pdf(nb.app_dir, nb.memos[size_t(memo)], pdf), QString());

    // The text can be taken out again, Japanese included.
    QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // pdftotext breaks lines where the layout wraps, so newlines are removed before searching.
    text.remove(QLatin1Char('\n'));
    for (const QString& t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in: ") + text));
    // The pictures are there as images.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    QCOMPARE(images.size(), pictures);
    // The gothic font is embedded.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    const QStringList font_lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!font_lines.isEmpty());
    for (const QString& l : font_lines) {
        QVERIFY2(l.contains(QStringLiteral("Gothic")), qPrintable(fonts));
        // In pdffonts output the columns matched are emb, sub and uni: each font is embedded,
        // subset or not, and has a Unicode map.
        QVERIFY2(l.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))), qPrintable(fonts));
    }
}

void export_test::a_long_memo_flows_over_pages()
{
    notebook nb;
    QStringList lines;
    // Eighty text lines and five large pictures cannot fit one page, so the layout must go on
    // across pages.
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("%1行目のメモです。").arg(i);
    std::vector<picture> pics;
    for (int i = 0; i < 4; ++i)
        pics.push_back({nb.jpeg(QStringLiteral("p%1.jpg").arg(i), 3000, 2000, QColor(30 * i, 80, 120)),
                        QStringLiteral("写真%1").arg(i + 1)});
    // A tall picture is fitted to the page's height as well.
    pics.push_back({nb.jpeg(QStringLiteral("tall.jpg"), 500, 4000, Qt::darkGreen), QStringLiteral("縦長")});
    nb.add(QStringLiteral("2024/06/01"), QStringLiteral("旅行"), QString(), QStringLiteral("長いメモ"), 5,
           lines.join(QLatin1Char('\n')), pics);
    const QString pdf = nb.dir.path() + QStringLiteral("/long.pdf");
    QCOMPARE(memo_print::print_to_pdf(nb.app_dir, nb.memos[0], pdf), QString());

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY2(pages.hasMatch(), qPrintable(info));
    // At least five pages are expected, and all five pictures must be present.
    QVERIFY2(pages.captured(1).toInt() >= 5, qPrintable(info));
    QCOMPARE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 .size() - 2,
             5);
    // Every line of the text, the last page numbered.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    for (int i = 1; i <= 80; ++i)
        QVERIFY(text.contains(QStringLiteral("%1行目のメモです。").arg(i)));
    // The last page carries its number out of the total: with 6 pages, 6 / 6.
    QVERIFY(text.contains(QStringLiteral("%1 / %1").arg(pages.captured(1))));
}

// A notebook brought from Windows: its pictures are found as the windows find
// them, and the image list is left as it was.
void export_test::pictures_stored_on_another_machine_come_through_the_path_map()
{
    notebook nb;
    const QString here = nb.jpeg(QStringLiteral("窓.jpg"), 900, 600, QColor(40, 90, 160));
    nb.add(QStringLiteral("2004/08/01"), QStringLiteral("旅行"), QString(), QStringLiteral("窓の写真"), 5, QString(),
           {{QStringLiteral("C:\\Users\\user\\写真\\窓.JPG"), QStringLiteral("窓")}});
    const QByteArray list = file_bytes(store::image_list_path(nb.app_dir, nb.memos[0].memo_no));
    // The map replaces the Windows prefix with the folder of the real file. It is global state, so
    // it is reset below.
    store::set_picture_map({{QStringLiteral("C:\\Users\\user\\写真\\"), QFileInfo(here).absolutePath() + QLatin1Char('/')}});
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    QVERIFY(export_album(nb, folder, true).ok);
    // 900 x 600 is below the reduction size, so it keeps its size.
    QCOMPARE(QImageReader(folder + QStringLiteral("/pictures/0000005-001.jpg")).size(), QSize(900, 600));
    QCOMPARE(file_bytes(folder + QStringLiteral("/originals/0000005-001.jpg")), file_bytes(here));
    const QString pdf = nb.dir.path() + QStringLiteral("/memo.pdf");
    QCOMPARE(memo_print::print_to_pdf(nb.app_dir, nb.memos[0], pdf), QString());
    // Three lines are the two pdfimages headers and the one mapped picture.
    QCOMPARE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);
    store::set_picture_map({});
    // Finding the picture through the map leaves the image list byte-for-byte as it was.
    QCOMPARE(file_bytes(store::image_list_path(nb.app_dir, nb.memos[0].memo_no)), list);
}

void export_test::export_window_writes_the_album_and_hands_back_the_outcome()
{
    notebook nb;
    nb.fill();
    QStringList helps;
    // The callback collects every help text the window shows, checked at the end.
    F_kakidasi w(nullptr, nb.app_dir, nb.memos, [&](const QString& t) { helps << t; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Webアルバムの書き出し"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("グリッドに表示中の4件のメモを、Webページのアルバムに書き出します。"));
    // Every control is named and has an accessible name; the keyboard reaches the input ones.
    for (const char* name : {"Text1", "Command1", "Check1", "ProgressBar1", "Label3", "Command2", "Command3", "Command4"}) {
        QWidget* c = w.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(c && !c->accessibleName().isEmpty(), name);
    }
    auto* text1 = w.findChild<QLineEdit*>(QStringLiteral("Text1"));
    QVERIFY(text1->hasFocus());
    // The tab order runs from Text1 to Command1 to Check1.
    QTest::keyClick(&w, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));
    QTest::keyClick(&w, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Check1"));
    // Space on Check1 ticks it, which is why originals appear later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
    // Command3 is disabled while no export is running.
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("Command3"))->isEnabled());

    const QString folder = nb.dir.path() + QStringLiteral("/アルバム");
    text1->setText(folder);
    QSignalSpy ended(&w, &F_kakidasi::finished_export);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    // The export runs in the background: right after the click Command3 is enabled and Command4
    // disabled.
    QVERIFY(w.running());
    QVERIFY(w.findChild<QPushButton*>(QStringLiteral("Command3"))->isEnabled());
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("Command4"))->isEnabled());
    // finished_export is emitted when the background export ends; the wait allows 60 s.
    QVERIFY(ended.wait(60000));

    QVERIFY(w.outcome().ok);
    QCOMPARE(w.outcome().pages, 4);
    QCOMPARE(w.outcome().index_path, folder + QStringLiteral("/index.html"));
    QVERIFY(QFile::exists(folder + QStringLiteral("/originals/0000007-001.jpg")));
    // The progress bar ends at the memo count, 4.
    QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 4);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text,
             QStringLiteral("4件のメモを書き出しました。\n%1\n\nブラウザで表示しますか？").arg(folder));
    QVERIFY(platform::shown_messages().at(0).question);
    // The message asks whether to open the browser; it was answered No, so no document was opened.
    QVERIFY(platform::opened_documents().isEmpty());   // answered No
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(helps.contains(QStringLiteral("アルバムを書き出すフォルダを指定します。")));
}

void export_test::export_window_refuses_a_foreign_folder()
{
    notebook nb;
    nb.fill();
    // The window is given the notebook folder itself as its target.
    F_kakidasi w(nullptr, nb.app_dir, nb.memos, {}, nb.app_dir);
    w.show();
    // The notebook folder itself is not an album.
    QSignalSpy ended(&w, &F_kakidasi::finished_export);
    const QStringList before = files_under(nb.app_dir);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    // The folder is refused before any export starts: nothing runs, no signal is emitted, and one
    // message is shown.
    QVERIFY(!w.running());
    QCOMPARE(ended.size(), 0);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("【ペリオ】Ver.2.2"));
    QVERIFY(platform::shown_messages().at(0).text.startsWith(QStringLiteral("フォルダ「")));
    // The notebook's files are unchanged and the window stays open for another choice.
    QCOMPARE(files_under(nb.app_dir), before);
    QVERIFY(w.isVisible());
    // Esc closes the idle window.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // Esc rejects the window when no export is running.
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

QTEST_MAIN(export_test)
#include "export_test.moc"
