#pragma once
// What the picture readers must do with any file a user points at: the JPEG
// marker walk, the DC-scan reader, the EXIF parser and the header read of a
// BMP. Shared by the libFuzzer targets and by the test that replays their
// kept cases.
#include "fuzz_file.h"
#include "pictures/dc_picture.h"
#include "pictures/decoder.h"
#include "pictures/exif.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/photo_head.h"

#include <QImage>

#include <csetjmp>
#include <cstdlib>
#include <fcntl.h>
#include <jpeglib.h>
#include <set>

namespace fuzz {

// Headers may claim any size; pictures above these are decoded only as far as
// the program's own limits, so that each run stays short.
constexpr std::int64_t fitted_decode_pixels = 16'000'000;
constexpr std::int64_t natural_decode_pixels = 1'000'000;
constexpr size_t dc_reader_bytes = 64u * 1024 * 1024;

struct libjpeg_eighth {
    QImage image;              // null when libjpeg failed or warned
    bool full_resolution = true;   // no component is subsampled
};

// libjpeg's own 1/8 decode without block smoothing, as the program falls back
// to it: the reference the DC-scan reader is held against.
inline libjpeg_eighth reference_eighth(const QByteArray& stream)
{
    struct errors {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
    };
    static libjpeg_eighth out;   // outside the guarded call: nothing to destroy on a jump
    out = {};
    static jpeg_decompress_struct c;
    static errors e;
    c = {};
    c.err = jpeg_std_error(&e.pub);
    e.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<errors*>(p->err)->jump, 1); };
    e.pub.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&c);
    if (setjmp(e.jump) == 0) {
        jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(stream.constData()), (unsigned long)stream.size());
        jpeg_read_header(&c, TRUE);
        c.scale_num = 1;
        c.scale_denom = 8;
        c.do_block_smoothing = FALSE;
        const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
        c.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
        for (int i = 0; i < c.num_components; ++i)
            out.full_resolution = out.full_resolution && c.comp_info[i].h_samp_factor == c.max_h_samp_factor &&
                                  c.comp_info[i].v_samp_factor == c.max_v_samp_factor;
        jpeg_start_decompress(&c);
        out.image = QImage(int(c.output_width), int(c.output_height),
                           grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = out.image.scanLine(int(c.output_scanline));
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        if (e.pub.num_warnings > 0)
            out.image = QImage();
    } else {
        out.image = QImage();
    }
    jpeg_destroy_decompress(&c);
    return out;
}

inline int largest_difference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        const int bytes = a.depth() / 8;
        for (int x = 0; x < a.width() * bytes; ++x)
            if (bytes == 1 || x % 4 != 3)
                most = std::max(most, std::abs(int(p[x]) - int(q[x])));
    }
    return most;
}

// The DC-scan reader's eighth agrees with libjpeg's wherever libjpeg reads the
// stream without a warning: the same size and kind, and where no component is
// subsampled (libjpeg reads only DC coefficients then) the same colours within
// one step of rounding. Subsampled colour is spread between block centres in
// place of libjpeg's larger inverse DCT, so there only the size is compared.
inline void check_dc_reader(const QByteArray& stream)
{
    const QImage own = pictures::detail::eighth_from_dc_scans(stream, nullptr, dc_reader_bytes);
    if (own.isNull())
        return;
    FUZZ_CHECK(own.format() == QImage::Format_Grayscale8 || own.format() == QImage::Format_RGB32);
    const libjpeg_eighth ref = reference_eighth(stream);
    if (ref.image.isNull())
        return;
    FUZZ_CHECK(own.size() == ref.image.size());
    FUZZ_CHECK(own.format() == ref.image.format());
    if (ref.full_resolution)
        FUZZ_CHECK(largest_difference(own, ref.image) <= 1);
}

struct preview_check : pictures::decode_progress {
    void preview(const pictures::picture& p) override
    {
        // A preview never takes more room than the final picture.
        FUZZ_CHECK(p.preview && p.ok());
        FUZZ_CHECK(p.image.width() <= p.shown.width() && p.image.height() <= p.shown.height());
    }
};

// A decode either fails or gives exactly the size the fit rule asked for,
// of the natural size the headers give.
inline void check_decode(const QString& path, QSize natural)
{
    const std::int64_t pixels = std::int64_t(natural.width()) * natural.height();
    if (natural.isValid() && pixels > fitted_decode_pixels)
        return;
    preview_check progress;
    const pictures::target fitted = pictures::target::fit(1500, 1200, 15);
    const pictures::decoded d = pictures::decode(path, fitted, progress);
    // Headers that give no size never lead to a picture.
    FUZZ_CHECK(natural.isValid() || !d.ok());
    if (d.ok()) {
        FUZZ_CHECK(d.result.natural == natural);
        FUZZ_CHECK(d.result.image.size() == fitted.shown_size(natural));
    } else {
        FUZZ_CHECK(d.error.kind != pictures::failure::none);
    }
    if (natural.isValid() && pixels <= natural_decode_pixels) {
        const pictures::decoded whole = pictures::decode(path, pictures::target::natural(), progress);
        if (whole.ok())
            FUZZ_CHECK(whole.result.image.size() == natural);
    }
}

// A text or a thumbnail read from the bytes lies inside them; a text stops
// before its closing zero.
inline bool taken_from(const QByteArray& part, const uint8_t* data, size_t size, bool text)
{
    return part.isEmpty() ||
           (QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).contains(part) &&
            !(text && part.contains('\0')));
}

// What the import reads of a photo's start: the EXIF date, thumbnail and orientation.
inline void check_photo_head(const QString& path, const uint8_t* data, size_t size)
{
    const pictures::photo_head h = pictures::read_photo_head(path);
    FUZZ_CHECK(h.orientation >= 1 && h.orientation <= 8);
    FUZZ_CHECK(taken_from(h.taken, data, size, true));
    FUZZ_CHECK(taken_from(h.thumbnail, data, size, false));
    FUZZ_CHECK(h.thumbnail.isEmpty() || h.thumbnail.startsWith("\xFF\xD8"));
}

// A whole file through the marker walk, the DC-scan reader, the decoder and
// the import's reading of its start.
inline void check_jpeg(const uint8_t* data, size_t size)
{
    const QString path = fuzz::input_file(QStringLiteral("photo.jpg"), data, size);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        std::abort();
    const QByteArray dc = pictures::detail::dc_stream(fd);
    const QSize natural = pictures::detail::jpeg_natural_size(fd);
    ::close(fd);
    if (!dc.isEmpty()) {
        // The walk only keeps or drops what the file holds, and closes the stream.
        FUZZ_CHECK(dc.startsWith("\xFF\xD8") && dc.endsWith("\xFF\xD9"));
        FUZZ_CHECK(size_t(dc.size()) <= size + 2);
        if (natural.isValid() && std::int64_t(natural.width()) * natural.height() <= fitted_decode_pixels)
            check_dc_reader(dc);
    }
    // What does not start as a JPEG goes to Qt's own readers, which are not fuzzed here.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        check_decode(path, natural);
        check_photo_head(path, data, size);
    }
}

// An APP1 payload: an orientation in range, a thumbnail only if it is a JPEG
// start lying inside the block, dates only as texts inside it. Turning a picture by the orientation
// moves every pixel and loses none.
inline void check_exif(const uint8_t* data, size_t size)
{
    const pictures::exif::info i = pictures::exif::parse(data, size);
    FUZZ_CHECK(i.orientation >= 1 && i.orientation <= 8);
    if (!i.thumbnail.isEmpty()) {
        FUZZ_CHECK(i.thumbnail.startsWith("\xFF\xD8"));
        FUZZ_CHECK(taken_from(i.thumbnail, data, size, false));
    }
    FUZZ_CHECK(taken_from(i.date_time, data, size, true));
    FUZZ_CHECK(taken_from(i.date_time_original, data, size, true));
    QImage stored(3, 2, QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            stored.setPixel(x, y, qRgb(x, y, 7));
            colours.insert(qRgb(x, y, 7));
        }
    QImage shown(pictures::exif::oriented_size(stored.size(), i.orientation), QImage::Format_RGB32);
    shown.fill(Qt::black);
    pictures::exif::place_rows(shown, stored.constBits(), size_t(stored.bytesPerLine()), 0, 2, 3, 2, 4,
                               i.orientation);
    std::set<QRgb> placed;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            placed.insert(shown.pixel(x, y));
    FUZZ_CHECK(placed == colours);
}

// What the program reads of a BMP before it decodes it (the size from the
// headers), then the decode the size leads to. Other formats are Qt's own
// readers and not fuzzed here.
inline void check_bmp(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return;
    const QString path = fuzz::input_file(QStringLiteral("picture.bmp"), data, size);
    check_decode(path, pictures::natural_size(path));
    check_photo_head(path, data, size);
}

} // namespace fuzz
