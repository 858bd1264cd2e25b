// On a screen of two device pixels to a logical one (a 200 % desktop, here
// QT_SCALE_FACTOR=2), a fitted picture is decoded at the device pixels it
// covers and shown sharp; the layout stays in logical units.
#include "app/platform.h"
#include "app/twips.h"
#include "common/controls.h"
#include "editor/f_kinyu.h"
#include "import/thumbnail_strip.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "pictures/thumbnails.h"
#include "store/table/table_files.h"
#include "store/table/state.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class hidpi_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // The label shows the picture at its logical size from a pixmap of twice
    // as many pixels.
    static void verify_sharp(const QLabel* label, QSize logical)
    {
        const QPixmap p = label->pixmap();
        QCOMPARE(p.devicePixelRatio(), 2.0);
        QCOMPARE(p.size(), logical * 2);
        QCOMPARE(p.deviceIndependentSize().toSize(), logical);
    }

private slots:
    void initTestCase() { platform::install_fonts(); }

    void a_fitted_picture_has_the_device_pixels_of_its_area()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        dir = std::make_unique<QTemporaryDir>();
        const QString root = dir->path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + "memo"));
        // Larger than every picture area, twice over.
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(root + "big.bmp", "BMP"));
        QVERIFY(store::write_line_file(root + store::index_file, {"2024/05/03", "旅行", "その他", "京都", " 1 ",
                                                                   "2024/05/03 10:00:00", "2024/05/03 10:00:00"})
                    .ok);
        QVERIFY(store::write_line_file(store::image_list_path(root, vvalue::from_number(1)), {root + "big.bmp", "庭"}).ok);

        pictures::picture_caches caches;   // outlives the window
        Main_form form(dir->path(), caches);
        QVERIFY(form.Form_Load());
        form.show();
        const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(0, 0));
        QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(pictures_settled(&form));
        QVERIFY(form.picture_shown());
        const geometry::fitted f = form.shown_picture_size();
        QVERIFY(f.stretched);
        const QSize logical = twips::rect(0, 0, f.width, f.height).size();
        verify_sharp(ui(form).Image1, logical);
        // The layout is the design's, in logical pixels.
        const geometry::box& a = form.layout().Image1;
        QCOMPARE(ui(form).Image1->pos(), twips::rect(a.left, a.top, 0, 0).topLeft());

        auto editor = form.new_editor(edit_mode::teisei);
        editor->show();
        QVERIFY(pictures_settled(editor.get()));
        const QLabel* picture = editor->findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(picture && !picture->pixmap().isNull());
        verify_sharp(picture, picture->pixmap().deviceIndependentSize().toSize());
        QVERIFY(picture->pixmap().deviceIndependentSize().toSize().width() < 800);
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
    }

    // The thumbnails of the picker and of the import: twice the pixels of
    // their logical side, drawn at that side.
    void a_thumbnail_has_the_device_pixels_of_its_side()
    {
        QTemporaryDir folder;
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(folder.filePath(QStringLiteral("a.bmp")), "BMP"));
        pictures::thumbnail_cache cache;
        thumbnail_strip strip(nullptr, cache);
        strip.show_folder(folder.path(), {QStringLiteral("a.bmp")});
        QTRY_COMPARE(strip.thumbnails_shown(), 1);
        const QPixmap drawn = strip.item(0)->icon().pixmap(strip.iconSize(), strip.devicePixelRatioF());
        QCOMPARE(strip.iconSize(), QSize(pictures::thumbnail_side, pictures::thumbnail_side));
        QCOMPARE(drawn.size(), QSize(2 * pictures::thumbnail_side, 2 * pictures::thumbnail_side * 3 / 4));
        QCOMPARE(drawn.devicePixelRatio(), 2.0);
    }
};

QTEST_MAIN(hidpi_test)
#include "hidpi_test.moc"
