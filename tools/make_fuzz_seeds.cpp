// Writes the seed corpora of the fuzz targets that read pictures and the
// newer notebook files (fuzz/seeds/<target>/). The seeds are kept in the
// repository, small: this only makes them again when a target changes.
//   pelio_fuzz_seeds FOLDER
#include "camera_photos.h"
#include "common/jpeg_writer.h"
#include "exif_block.h"
#include "fuzz/store_checks.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

namespace {

// Creates the folder and its parents first. Returns false if that fails, the file cannot be
// opened, or fewer bytes are written than given.
bool put(const QString& folder, const QString& name, const QByteArray& bytes)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile f(QDir(folder).filePath(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The APP1 payload of a JPEG file (from "Exif\0\0" on), or empty.
QByteArray app1_of(const QByteArray& jpeg)
{
    // The payload must have at least four bytes before it, for the marker and the length.
    const qsizetype at = jpeg.indexOf(QByteArray("Exif\0\0", 6));
    // The bytes before the length must be the APP1 marker FF E1; any other place of the text gives
    // an empty result.
    if (at < 4 || uchar(jpeg[at - 4]) != 0xFF || uchar(jpeg[at - 3]) != 0xE1)
        return {};
    // The big-endian length counts its own two bytes, so 0x0100 gives a payload of 254 bytes
    // starting at "Exif".
    const int length = uchar(jpeg[at - 2]) << 8 | uchar(jpeg[at - 1]);
    return jpeg.mid(at, length - 2);
}

// Encodes with Qt's BMP writer into memory; a failed save leaves the array empty.
QByteArray bmp(const QImage& image)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "BMP");
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Exit code 2 marks wrong usage, 1 a failed write and 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelio_fuzz_seeds FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // Every write is chained with &&, so after the first failure the later writes are skipped.
    bool ok = true;

    // Camera-like photos at about 100 pixels a side: progressive and
    // baseline, 4:2:0 and 4:4:4, with and without restart markers and EXIF.
    struct seed_photo {
        const char* name;
        camera_photos::photo_kind kind;
        int restart_rows;
    };
    const std::vector<seed_photo> photos = {
        {"progressive_420_o6_thumbnail.jpg", {QStringLiteral("a"), 6000, 4000, true, true, 6, true, 90}, 0},
        {"baseline_420_o6_thumbnail.jpg", {QStringLiteral("b"), 6000, 4000, false, true, 6, true, 90}, 0},
        {"progressive_444_o3_restarts.jpg", {QStringLiteral("c"), 4000, 3000, true, false, 3, false, 85}, 1},
        {"baseline_420_o8_restarts.jpg", {QStringLiteral("d"), 4000, 3000, false, true, 8, false, 85}, 1},
        {"progressive_420_no_exif_restarts.jpg", {QStringLiteral("e"), 4608, 3456, true, true, 0, false, 85}, 2},
        {"progressive_grey_no_exif.jpg", {QStringLiteral("f"), 4608, 3456, true, false, 0, false, 85}, 0},
    };
    for (const seed_photo& p : photos) {
        // Width divided by 96, rounded down: 6000 gives 62 and 4608 gives 48.
        const int divide = p.kind.width / 96;
        QByteArray bytes = camera_photos::encode(p.kind, 1, divide, p.restart_rows);
        if (QByteArray(p.name).contains("grey")) {
            // The DC-scan reader's grey path: the same photo, one component.
            QImage grey;
            // The encoded photo is decoded, then the array is cleared and refilled through the
            // buffer with a progressive greyscale JPEG at quality 85.
            grey.loadFromData(bytes);
            bytes.clear();
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            QImageWriter w(&b, "jpeg");
            w.setProgressiveScanWrite(true);
            w.setQuality(85);
            w.write(grey.convertToFormat(QImage::Format_Grayscale8));
        }
        // An empty encoding counts as a failure.
        ok = ok && !bytes.isEmpty() && put(root + "jpeg", QString::fromLatin1(p.name), bytes);
        // Only JPEGs that contain an APP1 yield an exif seed, named after the photo with .jpg
        // replaced by .app1.
        const QByteArray block = app1_of(bytes);
        if (!block.isEmpty())
            ok = ok && put(root + "exif", QString::fromLatin1(p.name).replace(".jpg", ".app1"), block);
    }
    ok = ok && put(root + "exif", QStringLiteral("big_endian_o5.app1"), pictures::exif::make_app1(5, QByteArray(), true));
    // Both dates, as the import reads them.
    exif_block::fields dated;
    dated.orientation = 6;
    dated.date_time_original = QDateTime(QDate(2019, 4, 7), QTime(10, 31, 5));
    dated.date_time = QDateTime(QDate(2019, 4, 8), QTime(9, 0, 0));
    const QByteArray dated_block = exif_block::make(dated);
    ok = ok && put(root + "exif", QStringLiteral("dated_o6.app1"), dated_block);
    // Reads back the no-EXIF JPEG written by the loop above, so it must come after the loop. The
    // dated block is then inserted into it.
    QFile undated(root + "jpeg/progressive_420_no_exif_restarts.jpg");
    ok = ok && undated.open(QIODevice::ReadOnly) &&
         put(root + "jpeg", QStringLiteral("progressive_420_dated.jpg"), exif_block::insert(undated.readAll(), dated_block));

    // A 16×12 gradient: red rises by 16 per column up to 240, green by 20 per row up to 220, and
    // blue stays at 128.
    QImage colour(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            colour.setPixel(x, y, qRgb(x * 16, y * 20, 128));
    ok = ok && put(root + "bmp", QStringLiteral("rgb24.bmp"), bmp(colour));
    // The same image converted to a palette and to one bit per pixel gives the indexed and
    // monochrome BMP variants.
    ok = ok && put(root + "bmp", QStringLiteral("indexed8.bmp"), bmp(colour.convertToFormat(QImage::Format_Indexed8)));
    ok = ok && put(root + "bmp", QStringLiteral("mono.bmp"), bmp(colour.convertToFormat(QImage::Format_Mono)));

    using fuzz::created_of;
    using fuzz::crlf_lines;
    const QString journal = root + "trash_journal";
    // Journal seeds are written with CRLF line ends, one string per line.
    ok = ok && put(journal, QStringLiteral("move_in_cut"), crlf_lines({"gomi", " 4 ", " 4 ", created_of(4)}));
    ok = ok && put(journal, QStringLiteral("restore_cut"),
                   crlf_lines({"modosu", " 3 ", " 3 ", created_of(3), " 1 ", " 1 ", created_of(1)}));
    ok = ok && put(journal, QStringLiteral("restore_renumbered"), crlf_lines({"modosu", " 5 ", " 3 ", created_of(3)}));
    ok = ok && put(journal, QStringLiteral("emptying"), crlf_lines({"kara"}));

    const QStringList two = fuzz::record(12, created_of(2)) + QStringList{created_of(8)} +
                            fuzz::record(40, created_of(4)) + QStringList{created_of(9)};
    ok = ok && put(root + "trash_records", QStringLiteral("two_memos"), crlf_lines(two));

    // Drive-letter, UNC and POSIX paths, including non-ASCII folder names.
    ok = ok && put(root + "path_map", QStringLiteral("windows_and_unc"),
                   crlf_lines({"C:\\Users\\利用者\\Pictures\\", "/home/利用者/写真/", "\\\\nas\\photos\\2019\\",
                               "/mnt/nas/2019/", "C:\\Users\\利用者\\Pictures\\旅行\\", "/media/usb/旅行/"}));
    ok = ok && put(root + "path_map", QStringLiteral("without_separators"),
                   crlf_lines({"D:\\写真", "/home/user/photos", "/old/home/", "/home/user/"}));
    // The message names the folder as it was given on the command line.
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds into %s\n", argv[1]);
    return ok ? 0 : 1;
}
