// The picture engine: decoding (orientation, previews, DC-only eighth scale,
// hostile files), the cache and the asynchronous loader.
#include "common/files.h"
#include "pictures/dc_picture.h"
#include "pictures/decoder.h"
#include "pictures/exif.h"
#include "pictures/jpeg_decoder.h"
#include "common/jpeg_writer.h"
#include "pictures/picture_cache.h"
#include "pictures/picture_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

using namespace pictures;

namespace {

// Colours of the top-left, top-right, bottom-left and bottom-right quadrants, in that order.
// quadrant_fault compares pixels against them by this index, so the order must match the fills in
// upright_quadrants.
const QRgb quadrant_colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 220), qRgb(240, 230, 40)};

// Four flat quadrants: red, green / blue, yellow, as a viewer is to show them.
QImage upright_quadrants(int w, int h)
{
    // Each right-hand and bottom fill uses `w - w / 2` and `h - h / 2`, so odd sizes are covered
    // with no gap. For example, width 1301 gives a left half of 650 columns and a right half of
    // 651.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(quadrant_colours[0]));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(quadrant_colours[1]));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(quadrant_colours[2]));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(quadrant_colours[3]));
    return img;
}

// The picture a camera stores for an upright scene and an EXIF orientation,
// made with Qt's own transforms rather than the engine's.
QImage stored_for(const QImage& upright, int orientation)
{
    // Qt's `rotate(90)` turns the picture clockwise. Orientation 6 is stored as the
    // counter-clockwise turn, so a viewer's clockwise turn makes it upright again. For a 1200×1800
    // upright scene, cases 5 to 8 store an 1800×1200 picture.
    const QTransform cw = QTransform().rotate(90);
    switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.mirrored(true, true);
    case 4: return upright.mirrored(false, true);
    case 5: return upright.transformed(cw).mirrored(true, false);
    case 6: return upright.transformed(QTransform().rotate(-90));
    case 7: return upright.transformed(cw).mirrored(false, true);
    case 8: return upright.transformed(cw);
    default: return upright;
    }
}

// The tolerance is below 60 on every channel, wide enough for JPEG loss and chroma bleeding. The
// quadrant colours still differ by far more than that on at least one channel, so a swapped
// quadrant is caught.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 60 && qAbs(qGreen(a) - qGreen(b)) < 60 && qAbs(qBlue(a) - qBlue(b)) < 60;
}

// Empty when the picture shows the four quadrants upright.
QString quadrant_fault(const QImage& img)
{
    // It samples the centre of each quadrant, away from the edges where compression blurs the
    // colours. For 1200×1800 the points are (300,450), (900,450), (300,1350) and (900,1350).
    const int w = img.width(), h = img.height();
    const QPoint at[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i)
        if (!near(img.pixel(at[i]), quadrant_colours[i]))
            return QStringLiteral("quadrant %1 is %2 in a %3×%4 picture")
                .arg(i)
                .arg(img.pixel(at[i]), 6, 16)
                .arg(w)
                .arg(h);
    // An empty string means every sample matched, which lets tests use `QCOMPARE` against
    // `QString()` and print the fault text when it fails.
    return {};
}

// A photo-like picture: gradients and noise, so that every DCT coefficient counts.
QImage textured(int w, int h)
{
    // The picture is deterministic because the generator starts from a fixed seed. Every call with
    // the same size gives the same pixels, so a rewritten file and its reference always agree.
    QImage img(w, h, QImage::Format_RGB32);
    quint32 n = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            n = n * 1664525u + 1013904223u;
            // Only the top 5 bits are kept, so the noise `g` ranges over 0 to 31 and is added to
            // gradients that wrap with `& 255`.
            const int g = int(n >> 27);
            line[x] = qRgb((x * 255 / w + g) & 255, (y * 255 / h + 2 * g) & 255, ((x + y) & 255) ^ g);
        }
    }
    return img;
}

// Soft shading and a few shapes with soft edges, as in a photograph.
QImage smooth_scene(int w, int h)
{
    // A base gradient is laid first, then an antialiased radial "sun" that fades to transparent,
    // and a hill ellipse that runs past the bottom edge. This gives smooth content with few sharp
    // edges.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(60 + x * 150 / w, 90 + y * 120 / h, 200 - (x + y) * 120 / (w + h));
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QRadialGradient sun(QPointF(w * 0.3, h * 0.4), h * 0.3);
    sun.setColorAt(0, QColor(250, 220, 120));
    sun.setColorAt(1, QColor(250, 220, 120, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.3, h * 0.4), h * 0.3, h * 0.3);
    QLinearGradient hill(0, h * 0.6, 0, h);
    hill.setColorAt(0, QColor(70, 140, 60));
    hill.setColorAt(1, QColor(40, 90, 40));
    p.setBrush(hill);
    p.drawEllipse(QPointF(w * 0.7, h * 1.1), w * 0.5, h * 0.5);
    return img;
}

// Keeps every preview the decoder reports, in order. The orientation test can then check how many
// came and that each is upright.
struct recorder : decode_progress {
    std::vector<picture> previews;
    void preview(const picture& p) override { previews.push_back(p); }
};

// libjpeg's own decode at 1/8 without smoothing, the reference for the DC-only
// path, or at another scale.
QImage libjpeg_eighth(const QByteArray& file, unsigned scale_num = 1)
{
    // It uses libjpeg's default error manager, so any decoding error ends the process. It is only
    // used on files these tests have just written.
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(file.constData()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    // Output is `scale_num`/8 of the full size, rounded up. With the default 1, a 1003×517 file
    // gives 126×65, and only DC coefficients feed each pixel. Passing 8 gives a full-size decode.
    c.scale_num = scale_num;
    c.scale_denom = 8;
    c.do_block_smoothing = FALSE;
    // The BGRA byte order fills `Format_RGB32` scanlines directly on little-endian machines, with
    // no conversion step.
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    QImage img(int(c.output_width), int(c.output_height), QImage::Format_RGB32);
    // Scanlines are read one at a time straight into the image's rows, so no intermediate buffer
    // is needed.
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = img.scanLine(int(c.output_scanline));
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return img;
}

// A progressive JPEG with any sampling of the luma (chroma at 1×1), or grey,
// as photo tools write them; libjpeg's standard script refines the DC.
QByteArray progressive_jpeg(const QImage& rgb32, int h, int v, bool grey, int restart_rows)
{
    // Like libjpeg_eighth, this relies on libjpeg's default error handling, which exits on
    // failure.
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(rgb32.width());
    c.image_height = JDIMENSION(rgb32.height());
    // `JCS_EXT_BGRX` with four components takes `Format_RGB32` rows as they are and ignores the
    // padding byte.
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    // The colourspace is set before the sampling factors because `jpeg_set_colorspace` resets each
    // component's factors. Setting `h` and `v` first would be overwritten.
    if (grey)
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    // Only component 0 is changed. The chroma components keep the 1×1 sampling that the defaults
    // gave them, so `h=2, v=2` produces 4:2:0 and `h=2, v=1` produces 4:2:2.
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
    c.restart_in_rows = restart_rows;
    // The progression script depends on the component count, so it must come after the grey
    // colourspace choice.
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb32.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // `jpeg_mem_dest` allocated the output with malloc. The bytes are copied into the `QByteArray`
    // before the buffer is freed.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The largest and the mean difference of two pictures' channels.
std::pair<int, double> difference(const QImage& a, const QImage& b)
{
    // Both pictures are brought to 32-bit RGB so the grey output of the DC reader can be compared
    // channel by channel with libjpeg's colour output.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                most = std::max(most, std::abs(d));
                sum += std::abs(d);
            }
        }
    // The mean is taken over every channel of every pixel of the first picture. For example, a
    // total of 300 over 100×10 pixels gives 0.1.
    return {most, sum / (3.0 * x.width() * x.height())};
}

// A decode that waits until the test lets it go.
struct latch {
    // The test releases `go` to let the blocked decode continue.
    QSemaphore go;
    // The decode releases `entered` to tell the test it has started, so the test knows the decode
    // is in flight before acting.
    QSemaphore entered;
};

// Only the decode of `slow_path` blocks. It comes out red and every other path blue, so pixel
// (0,0) shows which request a delivered picture belongs to.
decode_function latched_for(const std::shared_ptr<latch>& l, const QString& slow_path)
{
    // The lambda captures the `shared_ptr` by value, so the latch outlives the test's own handle
    // and the loader while a decode is still blocked.
    return [l, slow_path](const QString& path, const target& where, decode_progress&) {
        if (path == slow_path) {
            l->entered.release();
            l->go.acquire();
        }
        decoded d;
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(path == slow_path ? Qt::red : Qt::blue);
        // The shown size is computed by the real target, so loader tests see the same sizes as
        // real decodes.
        d.result = picture{img, img.size(), where.shown_size(img.size()), false};
        d.identity = identify(path);
        return d;
    };
}

} // namespace

class pictures_test : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Every fixture lives in the temporary directory, which is removed when the test object goes
    // away.
    QString path(const QString& name) const { return dir.filePath(name); }
    // The fixture is encoded with the engine's own writer. A failed encode stops the whole run at
    // once, because later rows depend on the file.
    QString write_jpeg(const QString& name, const QImage& stored, const jpeg_options& o)
    {
        const QByteArray bytes = encode_jpeg(stored, o);
        if (bytes.isEmpty())
            qFatal("cannot encode %s", qPrintable(name));
        testfiles::put(path(name), bytes);
        return path(name);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Background decodes started by any loader are waited for before the test object and its
    // directory are destroyed.
    void cleanupTestCase() { picture_loader::wait_for_idle(); }

    // Orientation: previews (thumbnail, DC scans) and final pictures alike.
    void orientation_applies_to_preview_and_final_data();
    void orientation_applies_to_preview_and_final();
    void eighth_scale_from_dc_scans_equals_a_full_decode_data();
    void eighth_scale_from_dc_scans_equals_a_full_decode();
    void own_dc_reader_matches_libjpeg_data();
    void own_dc_reader_matches_libjpeg();
    void own_dc_reader_leaves_odd_files_to_libjpeg();
    void exif_blocks_out_of_bounds_are_ignored_data();
    void exif_blocks_out_of_bounds_are_ignored();
    void bad_files_fail_with_their_kind_and_path_data();
    void bad_files_fail_with_their_kind_and_path();
    void natural_size_is_held_at_three_bytes_a_pixel();
    void a_fitted_picture_is_decoded_at_the_device_pixels_data();
    void a_fitted_picture_is_decoded_at_the_device_pixels();
    void natural_size_of_a_progressive_file_is_libjpegs_own_data();
    void natural_size_of_a_progressive_file_is_libjpegs_own();

    // The loader.
    void a_later_request_wins_and_the_earlier_is_never_shown();
    void a_cached_picture_asked_for_just_before_another_is_never_shown_data();
    void a_cached_picture_asked_for_just_before_another_is_never_shown();
    void a_cancelled_request_emits_nothing();
    void the_cache_answers_without_decoding();
    void the_preview_comes_first_and_the_final_replaces_it();
    void a_failure_names_the_file();
    void prefetch_fills_the_cache_within_its_budget();
    void a_request_takes_over_a_running_prefetch();
    void destroying_the_loader_during_a_decode_is_safe();
};

void pictures_test::orientation_applies_to_preview_and_final_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<double>("area");   // pixels a side; 0: natural size
    QTest::addColumn<bool>("expect_preview");
    // Each of the eight orientations gets four rows, so every transform is checked both on
    // previews and on final pictures.
    for (int o = 1; o <= 8; ++o) {
        // Larger than a twelfth: a full decode, with a preview before it.
        QTest::addRow("progressive, thumbnail, %d", o) << o << true << true << 700.0 << true;
        QTest::addRow("progressive, DC preview, %d", o) << o << true << false << 0.0 << true;
        QTest::addRow("baseline, thumbnail, %d", o) << o << false << true << 700.0 << true;
        // At an eighth the DC scans are the final picture; without a
        // thumbnail nothing comes before it.
        QTest::addRow("progressive, DC final, %d", o) << o << true << false << 200.0 << false;
    }
}

void pictures_test::orientation_applies_to_preview_and_final()
{
    QFETCH(int, orientation);
    QFETCH(bool, progressive);
    QFETCH(bool, thumbnail);
    QFETCH(double, area);
    QFETCH(bool, expect_preview);
    // Over two megapixels, so that a preview pays off.
    const QImage upright = upright_quadrants(1200, 1800);
    jpeg_options o;
    o.progressive = progressive;
    o.orientation = orientation;
    o.thumbnail = thumbnail;
    // The data tag, with spaces replaced, names the file, so every row writes its own fixture.
    const QString file = write_jpeg(QStringLiteral("o%1.jpg").arg(QTest::currentDataTag()).replace(' ', '_'),
                                    stored_for(upright, orientation), o);

    // The fixture is what a camera writes: Qt's reader shows it upright too.
    QImageReader qt(file);
    qt.setAutoTransform(true);
    QCOMPARE(quadrant_fault(qt.read()), QString());

    // A zero area stands for natural size. Otherwise a square area at one unit per pixel is used.
    const target where = area > 0 ? target::fit(area, area, 1) : target::natural();
    recorder progress;
    const decoded d = decode(file, where, progress);
    QVERIFY2(d.ok(), qPrintable(d.error.detail));
    QCOMPARE(d.result.natural, upright.size());
    QCOMPARE(d.result.shown, where.shown_size(upright.size()));
    QCOMPARE(d.result.image.size(), d.result.shown);
    QCOMPARE(quadrant_fault(d.result.image), QString());
    // Whether any preview came must match the row.
    QCOMPARE(progress.previews.empty(), !expect_preview);
    for (const picture& p : progress.previews) {
        QVERIFY(p.preview);
        // Each preview is reported at the final shown size, so it can stand in the final's place.
        QCOMPARE(p.shown, d.result.shown);
        // A preview may have fewer pixels than the final picture, but it must keep the upright 2:3
        // shape within 0.02.
        QVERIFY(qAbs(double(p.image.width()) / p.image.height() - 1200.0 / 1800.0) < 0.02);
        QCOMPARE(quadrant_fault(p.image), QString());
    }
}

void pictures_test::eighth_scale_from_dc_scans_equals_a_full_decode_data()
{
    QTest::addColumn<bool>("subsample");
    QTest::addColumn<int>("restart_rows");
    // Restart markers every MCU row check that the DC extraction keeps restart intervals intact.
    QTest::newRow("4:2:0") << true << 0;
    QTest::newRow("4:4:4") << false << 0;
    QTest::newRow("4:2:0 with restart markers") << true << 1;
}

void pictures_test::eighth_scale_from_dc_scans_equals_a_full_decode()
{
    QFETCH(bool, subsample);
    QFETCH(int, restart_rows);
    jpeg_options o;
    o.progressive = true;
    o.quality = 95;
    o.subsample_420 = subsample;
    o.restart_rows = restart_rows;
    o.orientation = 1;
    o.thumbnail = true;
    // The odd 1003×517 size leaves partial blocks at the right and bottom edges. The textured
    // content makes the AC scans large compared with the DC ones.
    const QString file = write_jpeg(QStringLiteral("dc.jpg"), textured(1003, 517), o);
    const QByteArray whole = testfiles::bytes(file);

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    const QByteArray dc = detail::dc_stream(fd);
    ::close(fd);
    QVERIFY(!dc.isEmpty());
    // The DC stream must be under a third of the file. The failure message gives both sizes.
    QVERIFY2(dc.size() < whole.size() / 3, qPrintable(QStringLiteral("%1 of %2").arg(dc.size()).arg(whole.size())));
    // At an eighth without smoothing, libjpeg reads only DC coefficients. A stream that lacks
    // every AC scan must therefore decode to the same pixels as the whole file.
    QCOMPARE(libjpeg_eighth(dc), libjpeg_eighth(whole));

    // A baseline file has no DC scans of its own.
    o.progressive = false;
    const QString baseline = write_jpeg(QStringLiteral("dc_base.jpg"), textured(64, 64), o);
    const int bfd = ::open(QFile::encodeName(baseline).constData(), O_RDONLY);
    // A baseline file yields an empty DC stream.
    QVERIFY(detail::dc_stream(bfd).isEmpty());
    ::close(bfd);
}

void pictures_test::own_dc_reader_matches_libjpeg_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("restart_rows");
    QTest::addColumn<bool>("photo");    // smooth like a photograph, else noise and sharp edges
    QTest::addColumn<int>("most");      // largest channel difference allowed
    QTest::addColumn<double>("mean");   // mean channel difference allowed
    // Full-resolution components come out as libjpeg's own one-point DCT.
    QTest::newRow("4:4:4") << 1 << 1 << false << 0 << false << 1 << 0.01;
    // Grey rows must match libjpeg exactly.
    QTest::newRow("grey") << 1 << 1 << true << 0 << false << 0 << 0.0;
    QTest::newRow("grey, restart markers") << 1 << 1 << true << 1 << false << 0 << 0.0;
    // Subsampled colour is spread between block centres where libjpeg reads
    // low AC coefficients too: close on a photograph, near on noise.
    QTest::newRow("4:2:0, photo") << 2 << 2 << false << 0 << true << 32 << 1.0;
    QTest::newRow("4:2:2, photo") << 2 << 1 << false << 0 << true << 32 << 1.0;
    QTest::newRow("4:2:0, restart markers, photo") << 2 << 2 << false << 1 << true << 32 << 1.0;
    // On noise the largest difference may be anything. Only the mean, at most 6, is held.
    QTest::newRow("4:2:0, noise") << 2 << 2 << false << 0 << false << 255 << 6.0;
}

void pictures_test::own_dc_reader_matches_libjpeg()
{
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(bool, grey);
    QFETCH(int, restart_rows);
    QFETCH(bool, photo);
    QFETCH(int, most);
    QFETCH(double, mean);
    // The scene is 1003×517, the same size as in the eighth-scale test, so the partial edge blocks
    // are exercised here too.
    const QImage scene = photo ? smooth_scene(1003, 517) : textured(1003, 517);
    const QByteArray whole = progressive_jpeg(scene, h, v, grey, restart_rows);
    const QString file = path(QStringLiteral("own_dc.jpg"));
    testfiles::put(file, whole);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    const QByteArray dc = detail::dc_stream(fd);
    ::close(fd);
    // There is no progress object, and the byte limit is the engine's usual maximum, so nothing
    // stops this decode early.
    const QImage own = detail::eighth_from_dc_scans(dc, nullptr, size_t(max_picture_bytes));
    QVERIFY(!own.isNull());
    // A grey file comes back as 8-bit grey rather than being expanded to 32-bit colour.
    QCOMPARE(own.format(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    const QImage reference = libjpeg_eighth(whole);
    // The sizes must agree before `difference` walks both pictures by the dimensions of the first.
    QCOMPARE(own.size(), reference.size());
    const auto [largest, average] = difference(own, reference);
    QVERIFY2(largest <= most && average <= mean, qPrintable(QStringLiteral("largest %1, mean %2").arg(largest).arg(average)));

    // Read from the whole file, the AC scans are passed over.
    QCOMPARE(detail::eighth_from_dc_scans(whole, nullptr, size_t(max_picture_bytes)), own);
}

void pictures_test::own_dc_reader_leaves_odd_files_to_libjpeg()
{
    const QByteArray whole = progressive_jpeg(textured(300, 200), 2, 2, false, 0);
    const QString file = path(QStringLiteral("odd_dc.jpg"));
    testfiles::put(file, whole);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    const QByteArray dc = detail::dc_stream(fd);
    ::close(fd);
    const size_t limit = size_t(max_picture_bytes);
    // The uncut stream decodes, so each null result below comes from the change made for that
    // case.
    QVERIFY(!detail::eighth_from_dc_scans(dc, nullptr, limit).isNull());
    // Cut in its DC data (libjpeg shows what arrived), a baseline file, too
    // large for libjpeg: each is libjpeg's to decode or to refuse.
    QVERIFY(detail::eighth_from_dc_scans(dc.left(dc.indexOf("\xFF\xDA") + 40), nullptr, limit).isNull());
    jpeg_options o;
    QVERIFY(detail::eighth_from_dc_scans(encode_jpeg(textured(64, 64), o), nullptr, limit).isNull());
    // A 300×200 file gives a 38×25 eighth, which needs far more than the 1000 bytes allowed, so
    // the reader gives up.
    QVERIFY(detail::eighth_from_dc_scans(dc, nullptr, 1000).isNull());
    // A decode told to stop gives nothing.
    struct stopped : decode_progress {
        bool cancelled() const override { return true; }
    } stop;
    QVERIFY(detail::eighth_from_dc_scans(dc, &stop, limit).isNull());

    // Damaged bytes anywhere: a picture or none, never a read outside the
    // stream (the sanitizer run watches).
    quint32 n = 7;
    // There are 400 rounds, each overwriting 1 to 4 bytes at positions drawn from a fixed seed.
    // Every fifth round also truncates the stream, so each run damages the same bytes.
    for (int round = 0; round < 400; ++round) {
        QByteArray bad = dc;
        for (int k = 0; k < 1 + round % 4; ++k) {
            n = n * 1664525u + 1013904223u;
            bad[int(n % quint32(bad.size()))] = char(n >> 24);
        }
        if (round % 5 == 0)
            bad.truncate(int(n % quint32(bad.size())));
        const QImage out = detail::eighth_from_dc_scans(bad, nullptr, limit);
        // Any picture that comes out must stay within 8192 pixels a side.
        QVERIFY(out.isNull() || (out.width() <= 8192 && out.height() <= 8192));
    }
}

void pictures_test::exif_blocks_out_of_bounds_are_ignored_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("thumbnail");
    // A 16×8 thumbnail is embedded with orientation 6 in little-endian byte order. It is the base
    // for the damaged variants below.
    const QByteArray thumb = encode_jpeg(upright_quadrants(16, 8), jpeg_options());
    const QByteArray good = exif::make_app1(6, thumb);
    QTest::newRow("little-endian") << good << 6 << true;
    QTest::newRow("big-endian") << exif::make_app1(8, thumb, true) << 8 << true;
    QTest::newRow("no thumbnail") << exif::make_app1(3, QByteArray()) << 3 << false;
    // Cutting 10 bytes from the end ends the block inside the thumbnail data. The orientation is
    // still read, but no thumbnail comes back.
    QTest::newRow("cut inside the thumbnail") << good.left(good.size() - 10) << 6 << false;
    QTest::newRow("cut inside IFD0") << good.left(20) << 1 << false;
    QByteArray bad_offset = good;
    // The block starts with a 6-byte header, so byte 6+4 lies inside the TIFF header's offset to
    // IFD0. Overwriting it sends IFD0 outside the block.
    bad_offset[6 + 4] = char(0xF0);   // IFD0 far beyond the block
    QTest::newRow("IFD0 beyond the block") << bad_offset << 1 << false;
    QByteArray loop = good;
    // IFD1's next-IFD offset pointing back at IFD0.
    const int ifd1_next = 6 + 26 + 2 + 36;
    loop[ifd1_next] = 8;
    // A chain that loops must still end. The orientation and thumbnail read before the loop are
    // kept.
    QTest::newRow("IFD chain that loops") << loop << 6 << true;
    QByteArray bad_value = exif::make_app1(9, QByteArray());
    // Orientation 9 falls back to 1.
    QTest::newRow("orientation out of range") << bad_value << 1 << false;
    // The explicit length of 19 keeps the bytes after the embedded zero bytes.
    QTest::newRow("not EXIF") << QByteArray("XMP\0\0\0junkjunkjunk", 19) << 1 << false;
}

void pictures_test::exif_blocks_out_of_bounds_are_ignored()
{
    QFETCH(QByteArray, block);
    QFETCH(int, orientation);
    QFETCH(bool, thumbnail);
    // The parser reads a raw byte range, so each row is the whole block with no file around it.
    const exif::info i = exif::parse(reinterpret_cast<const unsigned char*>(block.constData()), size_t(block.size()));
    QCOMPARE(i.orientation, orientation);
    QCOMPARE(!i.thumbnail.isEmpty(), thumbnail);
}

void pictures_test::bad_files_fail_with_their_kind_and_path_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("natural");
    QTest::addColumn<int>("kind");
    jpeg_options o;
    o.progressive = true;
    const QByteArray jpeg = encode_jpeg(textured(300, 200), o);
    // A frame header declaring 65000 × 65000 pixels, then nothing.
    QByteArray huge = jpeg;
    const int sof = huge.indexOf("\xFF\xC2");
    huge[sof + 5] = char(0xFD);
    huge[sof + 6] = char(0xE8);
    huge[sof + 7] = char(0xFD);
    huge[sof + 8] = char(0xE8);
    // A progressive file whose last scan comes again and again: each scan is
    // a pass over the whole picture.
    const int last_scan = jpeg.lastIndexOf("\xFF\xDA");
    // The last two bytes, the end marker, are dropped. The final scan is appended 1100 times and
    // the end marker restored, giving a file with over a thousand scans.
    const QByteArray scans = jpeg.left(jpeg.size() - 2) +
                             jpeg.mid(last_scan, jpeg.size() - 2 - last_scan).repeated(1100) + "\xFF\xD9";
    QTest::newRow("missing") << "gone.jpg" << QByteArray() << false << int(failure::missing);
    QTest::newRow("text") << "note.jpg" << QByteArray("just some text\r\n") << false << int(failure::not_a_picture);
    QTest::newRow("empty") << "empty.jpg" << QByteArray("") << false << int(failure::not_a_picture);
    // The explicit length of 13 keeps the bytes past the zero byte in the literal.
    QTest::newRow("JPEG header then garbage") << "garbage.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x02garbage", 13)
                                              << false << int(failure::damaged);
    QTest::newRow("cut before the frame") << "cut.jpg" << jpeg.left(100) << false << int(failure::damaged);
    // The huge frame is tried both at natural size and fitted, so both decoding paths must refuse
    // it as too large.
    QTest::newRow("huge, natural size") << "huge1.jpg" << huge << true << int(failure::too_large);
    QTest::newRow("huge progressive, fitted") << "huge2.jpg" << huge << false << int(failure::too_large);
    QTest::newRow("1100 scans") << "scans.jpg" << scans << true << int(failure::damaged);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    textured(64, 64).save(&buffer, "BMP");
    // A BMP cut after 80 bytes still decodes.
    QTest::newRow("BMP cut after its header") << "cut.bmp" << bmp.left(80) << false << int(failure::none);
    QTest::newRow("BMP with a bad header") << "bad.bmp" << QByteArray("BM\x40\x00\x00\x00", 6) << false
                                           << int(failure::not_a_picture);
    // A cut-off picture still shows what arrived, as other viewers do.
    QTest::newRow("progressive cut in its scans") << "half.jpg" << jpeg.left(jpeg.size() / 2) << false
                                                  << int(failure::none);
}

void pictures_test::bad_files_fail_with_their_kind_and_path()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, natural);
    QFETCH(int, kind);
    const QString file = path(name);
    // The missing row is the only one that writes no file, so the decoder sees a path that does
    // not exist.
    if (name != QLatin1String("gone.jpg"))
        testfiles::put(file, content);
    // Fitted rows use 400×400 at 15 units a pixel, which is about 26 pixels a side.
    const decoded d = decode(file, natural ? target::natural() : target::fit(400, 400, 15));
    QCOMPARE(int(d.error.kind), kind);
    QCOMPARE(d.ok(), kind == int(failure::none));
    if (!d.ok()) {
        QCOMPARE(d.error.path, file);
        // Every failure kind must have a non-empty reason text.
        QVERIFY(!reason(d.error.kind).isEmpty());
        // The scan-flood row must also name scans in its detail.
        if (name == QLatin1String("scans.jpg"))
            QVERIFY2(d.error.detail.contains(QLatin1String("scans")), qPrintable(d.error.detail));
    }
}

void pictures_test::a_fitted_picture_is_decoded_at_the_device_pixels_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<double>("area");     // twips at 15 a pixel, square; 0: natural size
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("decoded_size");
    for (const char* format : {"JPEG", "BMP"}) {
        const QString f = QLatin1String(format);
        // Fitted into 200 x 200 pixels: 200 x 150 logical pixels.
        QTest::addRow("%s, ratio 1", format) << f << QSize(800, 600) << 3000.0 << 1.0 << QSize(200, 150);
        QTest::addRow("%s, ratio 2", format) << f << QSize(800, 600) << 3000.0 << 2.0 << QSize(400, 300);
        QTest::addRow("%s, ratio 1.5", format) << f << QSize(800, 600) << 3000.0 << 1.5 << QSize(300, 225);
        // Fewer pixels than the device has: the picture's own, never enlarged.
        QTest::addRow("%s, ratio 2, a small picture", format) << f << QSize(300, 225) << 3000.0 << 2.0
                                                             << QSize(300, 225);
        QTest::addRow("%s, natural size", format) << f << QSize(300, 225) << 0.0 << 2.0 << QSize(300, 225);
    }
}

void pictures_test::a_fitted_picture_is_decoded_at_the_device_pixels()
{
    QFETCH(QString, format);
    QFETCH(QSize, natural);
    QFETCH(double, area);
    QFETCH(double, ratio);
    QFETCH(QSize, decoded_size);
    const QString file = path(QStringLiteral("dpr.") + format.toLower());
    // The same textured content is saved as JPEG and as BMP, so both the engine's JPEG path and
    // Qt's reader path are held to the same sizes.
    QVERIFY(textured(natural.width(), natural.height()).save(file, qPrintable(format)));
    // The device pixel ratio is passed to `fit` for every row, including the zero-area row.
    const decoded d = decode(file, target::fit(area, area, 15, ratio));
    QVERIFY(d.ok());
    QCOMPARE(d.result.natural, natural);
    QCOMPARE(d.result.image.size(), decoded_size);
    QCOMPARE(d.result.shown, decoded_size);
}

void pictures_test::natural_size_is_held_at_three_bytes_a_pixel()
{
    jpeg_options o;
    o.orientation = 6;
    const QString file = write_jpeg(QStringLiteral("natural.jpg"), textured(320, 240), o);
    const decoded d = decode(file);
    QVERIFY(d.ok());
    // Natural-size JPEG output uses three bytes a pixel rather than four.
    QCOMPARE(d.result.image.format(), QImage::Format_RGB888);
    // A 320×240 file with orientation 6 comes back as 240×320, so the turn is applied at natural
    // size too.
    QCOMPARE(d.result.image.size(), QSize(240, 320));

    // Other formats through Qt's reader: a folder, a FIFO and a BMP.
    QCOMPARE(decode(dir.path()).error.kind, failure::not_a_picture);
    const QString fifo = path(QStringLiteral("pipe.jpg"));
    // The FIFO has no writer. It must be reported as not a picture.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QCOMPARE(decode(fifo).error.kind, failure::not_a_picture);
    const QString bmp = path(QStringLiteral("scan.bmp"));
    QVERIFY(upright_quadrants(90, 60).save(bmp, "BMP"));
    // 450 units at 15 a pixel make 30×30. The 90×60 BMP fits at 30×20 and must keep its quadrants
    // upright.
    const decoded b = decode(bmp, target::fit(450, 450, 15));
    QVERIFY(b.ok());
    QCOMPARE(b.result.natural, QSize(90, 60));
    QCOMPARE(b.result.image.size(), QSize(30, 20));
    QCOMPARE(quadrant_fault(b.result.image), QString());
}

void pictures_test::natural_size_of_a_progressive_file_is_libjpegs_own_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("turned") << 6;
}

// The coefficients go back to the system as the rows are output: not one
// pixel may come from a block row given back too early.
void pictures_test::natural_size_of_a_progressive_file_is_libjpegs_own()
{
    QFETCH(int, orientation);
    jpeg_options o;
    o.progressive = true;
    o.quality = 95;
    o.orientation = orientation;
    // The 1280×2400 picture is tall, so it spans many block rows. Any pixel taken from a row given
    // back early would differ.
    const QImage stored = textured(1280, 2400);
    const QString file = write_jpeg(QStringLiteral("tall.jpg"), stored, o);
    const decoded d = decode(file);
    QVERIFY(d.ok());
    // A full-size libjpeg decode, with scale 8/8, is the reference. For orientation 6 it is turned
    // clockwise with `stored_for`'s case 8 to match what the engine shows.
    const QImage reference = stored_for(libjpeg_eighth(testfiles::bytes(file), 8), orientation == 6 ? 8 : 1);
    QCOMPARE(d.result.image.size(), reference.size());
    // Exact equality is required.
    QVERIFY(d.result.image.convertToFormat(QImage::Format_RGB32) == reference);
}

void pictures_test::a_later_request_wins_and_the_earlier_is_never_shown()
{
    const QString a = write_jpeg(QStringLiteral("a.jpg"), textured(40, 30), jpeg_options());
    const QString b = write_jpeg(QStringLiteral("b.jpg"), textured(40, 30), jpeg_options());
    auto l = std::make_shared<latch>();
    picture_cache cache;
    // Only `a.jpg` blocks in the latched decode. B's decode returns at once with a blue picture.
    picture_loader loader(latched_for(l, a), cache);
    QSignalSpy ready(&loader, &picture_loader::picture_ready);
    QSignalSpy failed(&loader, &picture_loader::picture_failed);

    const quint64 ta = loader.request(a, target::natural());
    // The test waits until A's decode is blocked inside the decode function, so B's request is
    // made while A is in flight.
    QVERIFY(l->entered.tryAcquire(1, 5000));
    const quint64 tb = loader.request(b, target::natural());
    QVERIFY(tb != ta);
    QVERIFY(ready.wait(5000));
    // A's decode ends after B's picture is shown, and is still dropped.
    l->go.release();
    QVERIFY(picture_loader::wait_for_idle(5000));
    // Queued signals are flushed before counting, so a late delivery of A would show up here.
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toULongLong(), tb);
    // Blue marks B's picture, since only the slow path is filled red.
    QCOMPARE(ready.at(0).at(1).value<picture>().image.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!loader.busy());
}

void pictures_test::a_cached_picture_asked_for_just_before_another_is_never_shown_data()
{
    QTest::addColumn<bool>("a_preview_only");
    QTest::addColumn<bool>("b_cached");
    QTest::newRow("A cached, B decoded") << false << false;
    QTest::newRow("A's preview cached, B decoded") << true << false;
    QTest::newRow("A and B cached") << false << true;
}

// A comes from the cache on the event loop; B is asked for before the loop
// runs, so A's delivery is already stale when it would happen.
void pictures_test::a_cached_picture_asked_for_just_before_another_is_never_shown()
{
    QFETCH(bool, a_preview_only);
    QFETCH(bool, b_cached);
    const QString a = write_jpeg(QStringLiteral("stale_a.jpg"), textured(40, 30), jpeg_options());
    const QString b = write_jpeg(QStringLiteral("stale_b.jpg"), textured(40, 30), jpeg_options());
    // The filled pictures are red for `stale_a.jpg` and blue for anything else. They are the same
    // size and natural size, with `preview` set as asked, so the cache can hold either kind.
    auto filled = [](const QString& path, bool preview) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(path.endsWith(QLatin1String("stale_a.jpg")) ? Qt::red : Qt::blue);
        return picture{img, img.size(), img.size(), preview};
    };
    picture_cache cache;
    // A is put in the cache before the loader exists, so its request can be answered from the
    // cache with no decode.
    cache.insert(a, identify(a), filled(a, a_preview_only));
    if (b_cached)
        cache.insert(b, identify(b), filled(b, false));
    picture_loader loader(decode_function([filled](const QString& p, const target&, decode_progress&) {
                              decoded d;
                              d.result = filled(p, false);
                              d.identity = identify(p);
                              return d;
                          }),
                          cache);
    std::vector<std::pair<quint64, QRgb>> shown;   // previews and pictures, in order
    // Previews and final pictures go into one ordered list. Any delivery for A, of either kind,
    // would appear in it.
    auto seen = [&](quint64 ticket, const picture& p) { shown.push_back({ticket, p.image.pixel(0, 0)}); };
    connect(&loader, &picture_loader::preview_ready, this, seen);
    connect(&loader, &picture_loader::picture_ready, this, seen);

    const quint64 ta = loader.request(a, target::natural());
    // B is requested before control returns to the event loop, so A's cached answer is already
    // stale when it would be delivered.
    const quint64 tb = loader.request(b, target::natural());
    QVERIFY(ta != tb);
    QVERIFY(QTest::qWaitFor([&] { return !loader.busy(); }, 5000));
    QVERIFY(picture_loader::wait_for_idle(5000));
    // The short wait lets queued deliveries arrive before counting.
    QTest::qWait(20);
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown.at(0).first, tb);
    QCOMPARE(shown.at(0).second, qRgb(0, 0, 255));
    // A is decoded only when just its preview was kept.
    QCOMPARE(loader.decodes_started(), (a_preview_only ? 1 : 0) + (b_cached ? 0 : 1));
}

void pictures_test::a_cancelled_request_emits_nothing()
{
    const QString a = write_jpeg(QStringLiteral("c.jpg"), textured(40, 30), jpeg_options());
    auto l = std::make_shared<latch>();
    picture_cache cache;
    picture_loader loader(latched_for(l, a), cache);
    QSignalSpy ready(&loader, &picture_loader::picture_ready);
    QSignalSpy failed(&loader, &picture_loader::picture_failed);
    loader.request(a, target::natural());
    QVERIFY(l->entered.tryAcquire(1, 5000));
    // The cancel comes while the decode is blocked. Its result, released just after, must be
    // dropped.
    loader.cancel();
    l->go.release();
    QVERIFY(picture_loader::wait_for_idle(5000));
    QTest::qWait(20);
    QCOMPARE(ready.count() + failed.count(), 0);
    // After cancelling, no request is current, so `current_ticket` reports zero.
    QCOMPARE(loader.current_ticket(), quint64(0));
}

void pictures_test::the_cache_answers_without_decoding()
{
    const QString file = write_jpeg(QStringLiteral("cache.jpg"), textured(800, 600), jpeg_options());
    picture_cache cache;
    picture_loader loader(decode_function(
                              [](const QString& p, const target& w, decode_progress& pr) { return decode(p, w, pr); }),
                          cache);
    QSignalSpy ready(&loader, &picture_loader::picture_ready);
    // Each request is made and its delivery waited for. The size is returned only if the newest
    // delivery carries this request's ticket, and an empty size otherwise.
    auto shown = [&](double area) {
        const int before = ready.count();
        const quint64 t = loader.request(file, target::fit(area, area, 1));
        if (!QTest::qWaitFor([&] { return ready.count() > before; }, 5000))
            return QSize();
        return ready.last().at(0).toULongLong() == t ? ready.last().at(1).value<picture>().image.size() : QSize();
    };
    // 800×600 fitted at one unit a pixel into 400×400 comes out at 400×300.
    QCOMPARE(shown(400), QSize(400, 300));
    QCOMPARE(loader.decodes_started(), 1);
    // The same title again, then a refit smaller: both from the cache.
    QCOMPARE(shown(400), QSize(400, 300));
    QCOMPARE(shown(200), QSize(200, 150));
    QCOMPARE(loader.decodes_started(), 1);
    // Larger than anything kept: decoded again.
    QCOMPARE(shown(600), QSize(600, 450));
    QCOMPARE(loader.decodes_started(), 2);
    // The file replaced by another picture: decoded again, never the old one.
    QTest::qWait(10);
    write_jpeg(QStringLiteral("cache.jpg"), textured(400, 400), jpeg_options());
    // A square 400×400 picture fitted into 200×200 gives 200×200, so the old cached 4:3 picture
    // would be caught.
    QCOMPARE(shown(200), QSize(200, 200));
    QCOMPARE(loader.decodes_started(), 3);
    // The cache must stay within its budget after all these inserts.
    QVERIFY(cache.bytes() <= cache.budget());
}

void pictures_test::the_preview_comes_first_and_the_final_replaces_it()
{
    jpeg_options o;
    o.progressive = true;
    o.orientation = 6;
    o.thumbnail = true;
    // A 1300×1700 upright scene is stored turned for orientation 6 with a thumbnail. The preview
    // has to apply the orientation before the final does.
    const QString file = write_jpeg(QStringLiteral("big.jpg"), stored_for(upright_quadrants(1300, 1700), 6), o);
    picture_cache cache;
    picture_loader own(decode_function([](const QString& p, const target& w, decode_progress& pr) {
                           return decode(p, w, pr);
                       }),
                       cache);
    std::vector<std::pair<bool, picture>> seen;
    connect(&own, &picture_loader::preview_ready, this, [&](quint64, const picture& p) { seen.push_back({false, p}); });
    connect(&own, &picture_loader::picture_ready, this, [&](quint64, const picture& p) { seen.push_back({true, p}); });
    own.request(file, target::natural());
    // The test waits until the last delivery is a final picture, up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.empty() && seen.back().first, 10000);
    QVERIFY(seen.size() >= 2);
    QVERIFY(seen.front().second.preview);
    QVERIFY(!seen.back().second.preview);
    QCOMPARE(seen.back().second.image.size(), QSize(1300, 1700));
    QCOMPARE(quadrant_fault(seen.front().second.image), QString());
    QCOMPARE(quadrant_fault(seen.back().second.image), QString());
}

void pictures_test::a_failure_names_the_file()
{
    picture_cache cache;
    picture_loader loader(decode_function([](const QString& p, const target& w, decode_progress& pr) {
                              return decode(p, w, pr);
                          }),
                          cache);
    QSignalSpy failed(&loader, &picture_loader::picture_failed);
    // The path has a missing folder and non-ASCII names. The error must report it unchanged.
    const QString gone = path(QStringLiteral("写真/消えた.jpg"));
    const quint64 t = loader.request(gone, target::fit(300, 300, 15));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toULongLong(), t);
    const picture_error e = failed.at(0).at(1).value<picture_error>();
    QCOMPARE(e.kind, failure::missing);
    QCOMPARE(e.path, gone);
}

void pictures_test::prefetch_fills_the_cache_within_its_budget()
{
    jpeg_options o;
    o.progressive = true;
    o.orientation = 1;
    o.thumbnail = true;
    const QString small = write_jpeg(QStringLiteral("p_small.jpg"), textured(300, 200), o);
    const QString large = write_jpeg(QStringLiteral("p_large.jpg"), upright_quadrants(1800, 1200), o);
    // Room for the small picture at natural size, not for the large one.
    picture_cache cache(1024 * 1024);
    picture_loader loader(decode_function([](const QString& p, const target& w, decode_progress& pr) {
                              return decode(p, w, pr);
                          }),
                          cache);
    loader.prefetch({small, large}, target::natural());
    // Both prefetched files are decoded, which is two starts.
    QTRY_COMPARE_WITH_TIMEOUT(loader.decodes_started(), 2, 10000);
    QVERIFY(picture_loader::wait_for_idle(10000));
    QTest::qWait(20);
    QVERIFY(cache.bytes() <= cache.budget());

    QSignalSpy preview(&loader, &picture_loader::preview_ready);
    QSignalSpy ready(&loader, &picture_loader::picture_ready);
    loader.request(small, target::natural());
    QVERIFY(ready.wait(5000));
    QCOMPARE(loader.decodes_started(), 2);
    // The small picture comes from the cache with no decode and no preview.
    QCOMPARE(preview.count(), 0);
    // The large one shows its kept preview at once, then decodes.
    loader.request(large, target::natural());
    // The kept preview may already have been delivered before `wait` starts, so a count of one
    // also passes.
    QVERIFY(preview.wait(5000) || preview.count() == 1);
    QCOMPARE(preview.count(), 1);
    QCOMPARE(quadrant_fault(preview.at(0).at(1).value<picture>().image), QString());
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.last().at(1).value<picture>().image.size(), QSize(1800, 1200));
    // The large picture needs a third decode because only its preview was kept.
    QCOMPARE(loader.decodes_started(), 3);
    // The decode's own preview is no better than the kept one: not shown again.
    QCOMPARE(preview.count(), 1);
}

void pictures_test::a_request_takes_over_a_running_prefetch()
{
    const QString a = write_jpeg(QStringLiteral("t.jpg"), textured(40, 30), jpeg_options());
    auto l = std::make_shared<latch>();
    picture_cache cache;
    picture_loader loader(latched_for(l, a), cache);
    QSignalSpy ready(&loader, &picture_loader::picture_ready);
    loader.prefetch({a}, target::natural());
    QVERIFY(l->entered.tryAcquire(1, 5000));
    // The request is made while the prefetch decode of the same file is blocked.
    const quint64 t = loader.request(a, target::natural());
    l->go.release();
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.at(0).at(0).toULongLong(), t);
    // Only one decode runs. The request's ticket receives the prefetch's result.
    QCOMPARE(loader.decodes_started(), 1);
}

void pictures_test::destroying_the_loader_during_a_decode_is_safe()
{
    const QString a = write_jpeg(QStringLiteral("d.jpg"), textured(40, 30), jpeg_options());
    auto l = std::make_shared<latch>();
    picture_cache cache;
    auto loader = std::make_unique<picture_loader>(latched_for(l, a), cache);
    // The spy is attached to the loader that is destroyed mid-decode.
    QSignalSpy ready(loader.get(), &picture_loader::picture_ready);
    loader->request(a, target::natural());
    QVERIFY(l->entered.tryAcquire(1, 5000));
    // The loader is destroyed while its decode is still blocked. The decode is released only
    // afterwards, so it finishes with no loader left.
    loader.reset();
    l->go.release();

    // And with real decodes of a large picture, closed at once.
    jpeg_options o;
    o.progressive = true;
    const QString big = write_jpeg(QStringLiteral("d_big.jpg"), textured(2000, 1500), o);
    for (int i = 0; i < 3; ++i) {
        // These loaders take only the cache and run real decodes. Each is destroyed at the end of
        // its loop pass, while its request and prefetch may still be running.
        auto real = std::make_unique<picture_loader>(cache);
        real->request(big, target::natural());
        real->prefetch({a, big}, target::fit(300, 300, 15));
        // The waits of 0, 15 and 30 ms vary how far the decodes get before each loader is
        // destroyed.
        QTest::qWait(i * 15);
    }
    // All background work from the destroyed loaders must end within 20 seconds.
    QVERIFY(picture_loader::wait_for_idle(20000));
    QCoreApplication::processEvents();
}

// `QTEST_GUILESS_MAIN` starts the test with a `QCoreApplication`.
QTEST_GUILESS_MAIN(pictures_test)
#include "pictures_test.moc"
