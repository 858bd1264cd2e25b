/*
 * Exports the fixture notebook with two extra memos as an album with originals, then runs the
 * BROWSER_CHECK script under PELIO_PYTHON to load the index and two memo pages in a headless
 * browser. The script's JSON report on standard output gives one entry per page, in the order the
 * pages were passed. The test checks each entry's title, failed loads, script count, applied style
 * and image sizes, and that its screenshot opens. It then checks three memo pages in detail: memo
 * 7's EXIF-turned picture stands upright, memo 12's marked-up title shows as plain text, and memo
 * 12's two absent pictures are marked.
 */
#include "album_fixture.h"

#include "app/platform.h"
#include "export/album.h"

#include <QJsonArray>

using namespace album_test;

// The album in a real browser: headless Chromium through ChromeDriver. A
// machine where the browser cannot start fails this test.
class album_browser_test : public QObject {
    Q_OBJECT
private slots:
    void album_pages_render_in_chromium_with_every_picture_loaded();
};

void album_browser_test::album_pages_render_in_chromium_with_every_picture_loaded()
{
    notebook nb;
    // fill(2) gives six memos in grid order: 7, 12, 3, 1, 100 and 101.
    nb.fill(2);
    const QString folder = nb.dir.path() + QStringLiteral("/album");
    const std::atomic<bool> stop{false};
    // The last argument is true, so originals are copied too. The progress callback is empty, and
    // stop is never set, so the whole album is written.
    const album::outcome out = album::write({nb.app_dir, nb.memos, folder, true, 0}, {}, stop);
    QVERIFY2(out.ok, qPrintable(out.error));

    // PELIO_ARTIFACTS is a build-time path; the script writes its screenshots there, and the
    // folder must exist first.
    const QString artifacts = QStringLiteral(PELIO_ARTIFACTS);
    QVERIFY(QDir().mkpath(artifacts));
    const QStringList pages = {folder + QStringLiteral("/index.html"), folder + QStringLiteral("/memo/0000007.html"),
                               folder + QStringLiteral("/memo/0000012.html")};
    QProcess p;
    p.start(QStringLiteral(PELIO_PYTHON), QStringList{QStringLiteral(BROWSER_CHECK), artifacts} + pages);
    QVERIFY2(p.waitForFinished(180000), "the browser did not finish in time");
    const QByteArray output = p.readAllStandardOutput();
    // The output is kept before the exit code is checked, so a failed run shows what the script
    // printed and its error stream.
    const QJsonObject report = QJsonDocument::fromJson(output).object();
    QVERIFY2(p.exitCode() == 0, qPrintable(QStringLiteral("the browser could not be used: ") +
                                           QString::fromUtf8(output + p.readAllStandardError())));

    const QJsonArray shown = report.value(QStringLiteral("pages")).toArray();
    QCOMPARE(shown.size(), pages.size());
    const QStringList titles = {QStringLiteral("ペリオ アルバム"), QStringLiteral("京都の旅 - ペリオ アルバム"),
                                evil_title + QStringLiteral(" - ペリオ アルバム")};
    // The index shows one thumbnail per memo with a readable picture: 6 - 2 = 4, because memos 3
    // and 1 have none. Memo 7 shows its 3 pictures; memo 12 shows 1, because its missing and
    // unreadable pictures yield no image.
    const QList<int> images = {int(nb.memos.size()) - 2, 3, 1};   // index: every memo with a picture
    for (int i = 0; i < shown.size(); ++i) {
        const QJsonObject page = shown.at(i).toObject();
        QCOMPARE(page.value(QStringLiteral("title")).toString(), titles.at(i));
        QCOMPARE(page.value(QStringLiteral("failed")).toArray(), QJsonArray());
        // Memo 12's text contains a script tag, so a count of zero shows that it was written as
        // text.
        QCOMPARE(page.value(QStringLiteral("scripts")).toInt(), 0);
        // The style sheet is applied.
        QCOMPARE(page.value(QStringLiteral("headBackground")).toString(), QStringLiteral("rgb(255, 255, 192)"));
        const QJsonArray imgs = page.value(QStringLiteral("images")).toArray();
        QCOMPARE(imgs.size(), images.at(i));
        for (const QJsonValue& img : imgs) {
            const QJsonArray a = img.toArray();
            // Each image entry is its source, width and height. A size of zero or less marks a
            // picture the browser could not draw, and the source is then named in the failure.
            QVERIFY2(a.at(1).toInt() > 0 && a.at(2).toInt() > 0, qPrintable(a.at(0).toString()));
        }
        const QString shot = page.value(QStringLiteral("screenshot")).toString();
        QImage picture(shot);
        QVERIFY2(!picture.isNull() && picture.width() > 500, qPrintable(shot));
    }
    // The turned picture is upright in the browser too.
    const QJsonArray kyoto = shown.at(1).toObject().value(QStringLiteral("images")).toArray();
    // The second picture of memo 7 was drawn 800 x 400 with EXIF orientation 6, so it must arrive
    // 400 wide and 800 tall.
    QCOMPARE(kyoto.at(1).toArray().at(1).toInt(), 400);
    QCOMPARE(kyoto.at(1).toArray().at(2).toInt(), 800);
    QCOMPARE(shown.at(1).toObject().value(QStringLiteral("h1")).toString(), QStringLiteral("京都の旅"));
    QCOMPARE(shown.at(2).toObject().value(QStringLiteral("h1")).toString(), evil_title);
    const QJsonArray missing = shown.at(2).toObject().value(QStringLiteral("missing")).toArray();
    // Memo 12 has two absent pictures: the missing path comes first, then the unreadable file.
    QCOMPARE(missing.size(), 2);
    QVERIFY(missing.at(0).toString().contains(missing_picture));
}

QTEST_MAIN(album_browser_test)
#include "album_browser_test.moc"
