/*
 * Encodes a QImage into JPEG bytes with libjpeg, writing into a memory buffer, and builds the EXIF
 * APP1 block that carries an orientation and an optional thumbnail. encode_jpeg builds that block
 * first when the orientation is 1 to 8, encoding a scaled-down copy through the same encode path
 * with default options and no block of its own. It then encodes the stored image with the block.
 * encode converts to RGB32 and copies the buffer libjpeg allocates into a QByteArray before
 * freeing it. compress turns each fatal libjpeg error into a jump back to its setjmp, which
 * destroys the compressor and returns false.
 */
#include "common/jpeg_writer.h"

#include "pictures/exif.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace pictures {
namespace {

// The cast in on_error_exit relies on pub being the first member, so that c->err also points at
// the whole struct with its jump buffer.
struct error_state {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default fatal handler, which would end the process; control returns
// to the setjmp in compress instead.
void on_error_exit(j_common_ptr c) { std::longjmp(reinterpret_cast<error_state*>(c->err)->jump, 1); }
// Drops the warnings and trace messages libjpeg would otherwise print.
void on_output_message(j_common_ptr) {}

// Compresses `image` (Format_RGB32) into a malloc'ed buffer. Plain C data only
// between setjmp and the calls that may jump back.
bool compress(const QImage& image, const jpeg_options& o, const QByteArray& app1, unsigned char** out,
              unsigned long* size)
{
    jpeg_compress_struct c{};
    error_state err{};
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error_exit;
    err.pub.output_message = on_output_message;
    // Returns zero when first reached and nonzero after a longjmp from on_error_exit.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    // libjpeg allocates *out itself and sets *size when compression finishes; encode frees the
    // buffer afterwards.
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    c.input_components = 4;
    // Format_RGB32 keeps each pixel as a 32-bit 0xffRRGGBB value, which on a little-endian machine
    // lies in memory as B, G, R, then the unused byte; BGRX reads it so.
    c.in_color_space = JCS_EXT_BGRX;
    // jpeg_set_defaults resets quality and sampling, so it must come before the settings below.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.quality, TRUE);
    // Luma sampled 2 by 2 against chroma at 1 by 1 gives 4:2:0; 1 everywhere gives 4:4:4.
    const int h = o.subsample_420 ? 2 : 1;
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = h;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    c.restart_in_rows = o.restart_rows;
    if (o.progressive)
        jpeg_simple_progression(&c);
    // An EXIF block goes in APP1, and the JFIF APP0 header is left out whenever one is given.
    c.write_JFIF_header = app1.isEmpty() ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    // A marker has to be written after jpeg_start_compress and before the first scanline.
    if (!app1.isEmpty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()),
                          unsigned(app1.size()));
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

QByteArray encode(const QImage& image, const jpeg_options& o, const QByteArray& app1)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compress(rgb, o, app1, &buffer, &size);
    QByteArray bytes;
    // buffer can still be null if compress jumped out before libjpeg allocated it.
    if (ok && buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace

QByteArray encode_jpeg(const QImage& stored, const jpeg_options& o)
{
    QByteArray app1;
    // Any other orientation, 0 included, writes no EXIF block and so no thumbnail.
    if (o.orientation >= 1 && o.orientation <= 8) {
        QByteArray thumb;
        if (o.thumbnail) {
            // Fits within 160 by 160 keeping the aspect: a 640 by 480 picture gives 160 by 120.
            const QImage small = stored.scaled(QSize(160, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            jpeg_options t;
            t.quality = 80;
            thumb = encode(small, t, QByteArray());
        }
        app1 = exif::make_app1(o.orientation, thumb);
    }
    return encode(stored, o, app1);
}

} // namespace pictures

namespace pictures::exif {

// Every offset in the TIFF data counts from its first byte, the byte-order mark, not from the Exif
// prefix.
QByteArray make_app1(int orientation, const QByteArray& thumbnail_jpeg, bool big_endian)
{
    QByteArray tiff;
    // Writes the low byte first, swapped for the big-endian "MM" order.
    auto put16 = [&](unsigned v) {
        const char b[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
        if (big_endian)
            tiff.append(b[1]).append(b[0]);
        else
            tiff.append(b, 2);
    };
    auto put32 = [&](std::uint32_t v) {
        if (big_endian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    // Each IFD entry is 12 bytes: tag, type, count 1 and a 4-byte value field; a type 3 SHORT
    // fills the first two bytes, followed by two zero bytes.
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    // 8-byte header: byte order, 42, then the offset 8 of IFD0 right after it.
    tiff.append(big_endian ? "MM" : "II", 2);
    put16(42);
    put32(8);
    // IFD0: one entry, then the offset of IFD1.
    const std::uint32_t ifd1 = 8 + 2 + 12 + 4;
    put16(1);
    entry(0x0112, 3, std::uint32_t(orientation));
    // 26 = 8-byte header, 2-byte count, one 12-byte entry and this 4-byte next offset; 0 ends the
    // chain when there is no thumbnail.
    put32(thumbnail_jpeg.isEmpty() ? 0 : ifd1);
    if (!thumbnail_jpeg.isEmpty()) {
        // The thumbnail follows IFD1 directly: 26 + 2 + 36 + 4 = 68.
        const std::uint32_t data_at = ifd1 + 2 + 3 * 12 + 4;
        put16(3);
        entry(0x0103, 3, 6);   // compression: JPEG
        entry(0x0201, 4, data_at);
        entry(0x0202, 4, std::uint32_t(thumbnail_jpeg.size()));
        // No IFD after IFD1.
        put32(0);
        tiff.append(thumbnail_jpeg);
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

} // namespace pictures::exif
