#include "jpeg_decoder.h"

#include "dc_picture.h"
#include "jpeg_libjpeg.h"
#include "jpeg_markers.h"

#include "exif.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

namespace pictures::detail {
namespace {

// A thumbnail bigger than this is not a thumbnail.
constexpr std::int64_t max_thumbnail_pixels = 1024 * 1024;
// Previews only pay off where the final picture takes a while.
constexpr std::int64_t preview_worth_pixels = 2'000'000;

enum class pixels { rgb32, rgb888 };

// One libjpeg decompressor with its guarded calls. Nothing with a destructor
// lives inside a guarded call, so a jump out of libjpeg skips no destructor.
class decompressor {
public:
    explicit decompressor(decode_progress* progress)
    {
        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = on_error_exit;
        err_.pub.emit_message = on_emit_message;
        err_.pub.output_message = on_output_message;
        err_.progress = progress;
        progress_.progress_monitor = on_progress;
    }
    ~decompressor() { jpeg_destroy_decompress(&cinfo_); }
    decompressor(const decompressor&) = delete;
    decompressor& operator=(const decompressor&) = delete;

    template <class F> bool guarded(F&& f)
    {
        if (setjmp(err_.jump))
            return false;
        f();
        return true;
    }

    bool open_file(int fd)
    {
        source_ = std::make_unique<fd_source>();
        source_->fd = fd;
        source_->pub.init_source = source_init;
        source_->pub.fill_input_buffer = source_fill;
        source_->pub.skip_input_data = source_skip;
        source_->pub.resync_to_restart = jpeg_resync_to_restart;
        source_->pub.term_source = source_term;
        return guarded([&] {
            create();
            cinfo_.src = &source_->pub;
            jpeg_read_header(&cinfo_, TRUE);
        });
    }

    bool open_memory(const QByteArray& bytes)
    {
        memory_ = bytes;
        return guarded([&] {
            create();
            jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(memory_.constData()),
                         static_cast<unsigned long>(memory_.size()));
            jpeg_read_header(&cinfo_, TRUE);
        });
    }

    jpeg_decompress_struct& info() { return cinfo_; }
    QSize stored_size() const { return QSize(int(cinfo_.image_width), int(cinfo_.image_height)); }

    // The smallest scale M/8 at which the stored picture covers `at_least`.
    bool choose_scale(QSize at_least)
    {
        int m = 1;
        return guarded([&] {
            for (m = 1; m <= 8; ++m) {
                cinfo_.scale_num = unsigned(m);
                cinfo_.scale_denom = 8;
                jpeg_calc_output_dimensions(&cinfo_);
                if (int(cinfo_.output_width) >= at_least.width() && int(cinfo_.output_height) >= at_least.height())
                    break;
            }
            if (m > 8) {
                cinfo_.scale_num = 8;
                jpeg_calc_output_dimensions(&cinfo_);
            }
        });
    }

    // Decodes at the chosen scale into a picture turned to `orientation`.
    QImage read(int orientation, pixels format, bool block_smoothing = true)
    {
        const output_format f = choose_colour_space(format);
        cinfo_.do_block_smoothing = block_smoothing ? TRUE : FALSE;
        cinfo_.progress = &progress_;
        if (!guarded([&] { jpeg_calc_output_dimensions(&cinfo_); }))
            return {};
        const QSize out(int(cinfo_.output_width), int(cinfo_.output_height));
        if (std::int64_t(out.width()) * out.height() * f.bpp > max_picture_bytes) {
            too_large_ = true;
            return {};
        }
        if (!guarded([&] { jpeg_start_decompress(&cinfo_); }))
            return {};

        // Turned, a picture whose coefficients are held while it is written
        // would have both in memory whole if it came in huge pages.
        const bool turned = orientation >= 2 && orientation <= 8;
        const bool held = barray_count_ > 0;
        QImage image = new_image(exif::oriented_size(out, orientation), f.image_format, !(turned && held));
        if (image.isNull()) {
            out_of_memory_ = true;
            return {};
        }
        if (!read_strips(image, out, orientation, f))
            return {};
        // Whatever follows the last row (trailing bytes, a missing EOI) does
        // not change the picture.
        guarded([&] { jpeg_finish_decompress(&cinfo_); });
        return image;
    }

    picture_error error(const QString& path) const
    {
        picture_error e;
        e.path = path;
        if (err_.cancelled) {
            e.kind = failure::cancelled;
        } else if (err_.read_errno) {
            e.kind = failure::unreadable;
            e.detail = QString::fromLocal8Bit(std::strerror(err_.read_errno));
        } else if (too_large_ || err_.code == JERR_NO_BACKING_STORE) {
            e.kind = failure::too_large;
        } else if (out_of_memory_ || err_.code == JERR_OUT_OF_MEMORY) {
            e.kind = failure::out_of_memory;
        } else {
            e.kind = failure::damaged;
            e.detail = err_.too_many_scans ? QStringLiteral("more than %1 scans").arg(max_scans)
                                           : QString::fromLatin1(err_.text);
        }
        return e;
    }

private:
    struct output_format {
        QImage::Format image_format = QImage::Format_RGB32;
        int bpp = 4;
        bool cmyk = false;
    };

    output_format choose_colour_space(pixels format)
    {
        output_format f;
        const bool gray = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
        f.cmyk = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        if (gray) {
            cinfo_.out_color_space = JCS_GRAYSCALE;
            f.image_format = QImage::Format_Grayscale8;
            f.bpp = 1;
        } else if (f.cmyk) {
            cinfo_.out_color_space = JCS_CMYK;
        } else {
            cinfo_.out_color_space = format == pixels::rgb888 ? JCS_EXT_RGB : JCS_EXT_BGRA;
        }
        if (!gray && format == pixels::rgb888) {
            f.image_format = QImage::Format_RGB888;
            f.bpp = 3;
        }
        return f;
    }

    // Up to `want` rows into rows[0..]; libjpeg hands out at most one block row a call.
    bool read_rows(JSAMPROW* rows, int want, int& got)
    {
        got = 0;
        return guarded([&] {
            while (got < want) {
                const JDIMENSION n = jpeg_read_scanlines(&cinfo_, rows + got, JDIMENSION(want - got));
                if (n == 0)
                    break;
                got += int(n);
            }
        });
    }

    // The decompressed rows, `out` in stored size, into `image` as shown.
    bool read_strips(QImage& image, QSize out, int orientation, const output_format& f)
    {
        const bool direct = (orientation < 2 || orientation > 8) && !f.cmyk;
        // A turned picture is written a strip at a time; a tall strip puts
        // long runs into each shown row, which the memory system rewards.
        const int strip_rows = direct ? 16 : 128;
        const size_t out_row = size_t(out.width()) * size_t(cinfo_.output_components);
        std::vector<unsigned char> strip;
        std::vector<unsigned char> converted;
        if (!direct)
            strip.resize(out_row * strip_rows);
        if (f.cmyk)
            converted.resize(size_t(out.width()) * size_t(f.bpp) * strip_rows);
        std::vector<JSAMPROW> rows(size_t(strip_rows), nullptr);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            const int y0 = int(cinfo_.output_scanline);
            const int want = std::min(strip_rows, out.height() - y0);
            for (int i = 0; i < want; ++i)
                rows[size_t(i)] = direct ? image.scanLine(y0 + i) : strip.data() + size_t(i) * out_row;
            int got = 0;
            if (!read_rows(rows.data(), want, got))
                return false;
            release_passed_coefficients();
            if (got == 0)
                break;
            if (!direct) {
                const unsigned char* src = strip.data();
                size_t stride = out_row;
                if (f.cmyk) {
                    from_cmyk(strip.data(), converted.data(), got, out.width(), f.bpp);
                    src = converted.data();
                    stride = size_t(out.width()) * size_t(f.bpp);
                }
                exif::place_rows(image, src, stride, y0, got, out.width(), out.height(), f.bpp, orientation);
            }
            if (err_.progress && err_.progress->cancelled()) {
                err_.cancelled = true;
                return false;
            }
        }
        return true;
    }

    void create()
    {
        jpeg_create_decompress(&cinfo_);
        // Beyond this libjpeg asks for a backing store, which it has none of,
        // and fails cleanly instead of taking all the memory.
        cinfo_.mem->max_memory_to_use = long(max_picture_bytes);
        cinfo_.client_data = this;
        request_barray_ = cinfo_.mem->request_virt_barray;
        realize_arrays_ = cinfo_.mem->realize_virt_arrays;
        cinfo_.mem->request_virt_barray = on_request_barray;
        cinfo_.mem->realize_virt_arrays = on_realize_arrays;
    }

    // A progressive picture keeps every DCT coefficient in memory (72 MB for
    // 24 megapixels), which libjpeg zeroes before use; in 4 KB pages that is
    // tens of thousands of page faults, half the time of a DC-only decode.
    // The arrays are noted when libjpeg asks for them and advised into huge
    // pages once they exist, before they are zeroed.
    static jvirt_barray_ptr on_request_barray(j_common_ptr c, int pool, boolean pre_zero, JDIMENSION blocks_per_row,
                                              JDIMENSION rows, JDIMENSION max_access)
    {
        auto* self = static_cast<decompressor*>(c->client_data);
        const jvirt_barray_ptr array = self->request_barray_(c, pool, pre_zero, blocks_per_row, rows, max_access);
        if (self->barray_count_ < max_barrays)
            self->barrays_[self->barray_count_++] = {array, blocks_per_row, rows, 0, 0};
        return array;
    }

    static void on_realize_arrays(j_common_ptr c)
    {
        auto* self = static_cast<decompressor*>(c->client_data);
        self->realize_arrays_(c);
        // libjpeg's array record starts with its row pointers, its height and
        // its width, as it has since the first libjpeg; the noted sizes must
        // match before anything is advised.
        struct array_head {
            JBLOCKARRAY rows;
            JDIMENSION rows_in_array;
            JDIMENSION blocks_per_row;
        };
        constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
        for (int i = 0; i < self->barray_count_; ++i) {
            noted_barray& n = self->barrays_[i];
            const auto* head = reinterpret_cast<const array_head*>(n.array);
            if (!head || head->rows_in_array != n.rows || head->blocks_per_row != n.blocks_per_row || !head->rows ||
                n.rows == 0)
                continue;
            const std::uintptr_t row_bytes = std::uintptr_t(n.blocks_per_row) * sizeof(JBLOCK);
            const auto first = reinterpret_cast<std::uintptr_t>(head->rows[0]);
            const auto last = reinterpret_cast<std::uintptr_t>(head->rows[n.rows - 1]);
            if (last != first + (n.rows - 1) * row_bytes)
                continue;
            self->barrays_[i].first = first;
            const std::uintptr_t begin = (first + huge - 1) & ~(huge - 1);
            const std::uintptr_t end = (first + n.rows * row_bytes) & ~(huge - 1);
            if (end > begin)
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }

    // A progressive picture's coefficients and its pixels would otherwise be
    // held together (72 MB each for 24 megapixels at natural size): the block
    // rows the output has passed go back to the system as it goes. Smoothing
    // reads two block rows either side of the one it outputs.
    void release_passed_coefficients()
    {
        if (barray_count_ != cinfo_.num_components || cinfo_.buffered_image)
            return;
        const long passed = long(cinfo_.output_iMCU_row) - 3;
        if (passed <= 0)
            return;
        const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        for (int i = 0; i < barray_count_; ++i) {
            noted_barray& n = barrays_[i];
            const jpeg_component_info& c = cinfo_.comp_info[i];
            const auto round_up = [](JDIMENSION a, int b) { return (a + JDIMENSION(b) - 1) / JDIMENSION(b) * JDIMENSION(b); };
            if (!n.first || n.rows != round_up(c.height_in_blocks, c.v_samp_factor) ||
                n.blocks_per_row != round_up(c.width_in_blocks, c.h_samp_factor))
                continue;
            const std::uintptr_t row_bytes = std::uintptr_t(n.blocks_per_row) * sizeof(JBLOCK);
            const std::uintptr_t rows = std::min<std::uintptr_t>(std::uintptr_t(passed) * std::uintptr_t(c.v_samp_factor), n.rows);
            const std::uintptr_t begin = std::max(n.released, (n.first + page - 1) & ~(page - 1));
            const std::uintptr_t end = (n.first + rows * row_bytes) & ~(page - 1);
            if (end <= begin)
                continue;
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
            n.released = end;
        }
    }

    // Photoshop writes CMYK inverted and says so with an Adobe marker.
    void from_cmyk(const unsigned char* src, unsigned char* dst, int rows, int width, int bpp) const
    {
        const bool inverted = cinfo_.saw_Adobe_marker;
        for (int r = 0; r < rows; ++r) {
            const unsigned char* s = src + size_t(r) * size_t(width) * 4;
            unsigned char* d = dst + size_t(r) * size_t(width) * size_t(bpp);
            for (int x = 0; x < width; ++x, s += 4, d += bpp) {
                int c = s[0], m = s[1], y = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                const unsigned char red = static_cast<unsigned char>(c * k / 255);
                const unsigned char green = static_cast<unsigned char>(m * k / 255);
                const unsigned char blue = static_cast<unsigned char>(y * k / 255);
                if (bpp == 3) {
                    d[0] = red;
                    d[1] = green;
                    d[2] = blue;
                } else {
                    d[0] = blue;
                    d[1] = green;
                    d[2] = red;
                    d[3] = 0xFF;
                }
            }
        }
    }

    struct noted_barray {
        jvirt_barray_ptr array;
        JDIMENSION blocks_per_row;
        JDIMENSION rows;
        std::uintptr_t first = 0;      // of its rows, when they lie one after another
        std::uintptr_t released = 0;   // up to here the memory went back
    };
    static constexpr int max_barrays = 10;

    jpeg_decompress_struct cinfo_{};
    noted_barray barrays_[max_barrays] = {};
    int barray_count_ = 0;
    jvirt_barray_ptr (*request_barray_)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) = nullptr;
    void (*realize_arrays_)(j_common_ptr) = nullptr;
    error_state err_;
    jpeg_progress_mgr progress_{};
    std::unique_ptr<fd_source> source_;
    QByteArray memory_;
    bool too_large_ = false;
    bool out_of_memory_ = false;
};

QImage fit_down(const QImage& image, QSize shown)
{
    if (image.width() <= shown.width() && image.height() <= shown.height())
        return image;
    return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The EXIF thumbnail, turned like the picture; null when it is unusable or
// does not have the picture's proportions (some cameras pad it with bars).
QImage thumbnail_preview(const QByteArray& jpeg, QSize stored, int orientation, decode_progress& progress)
{
    decompressor d(&progress);
    if (!d.open_memory(jpeg))
        return {};
    const QSize t = d.stored_size();
    if (t.isEmpty() || std::int64_t(t.width()) * t.height() > max_thumbnail_pixels)
        return {};
    const double a = double(t.width()) / t.height();
    const double b = double(stored.width()) / stored.height();
    if (std::abs(a - b) > 0.02 * b)
        return {};
    if (!d.choose_scale(t))
        return {};
    return d.read(orientation, pixels::rgb32);
}

QImage dc_decode(const QByteArray& stream, int orientation, decode_progress& progress, picture_error* error,
                 const QString& path)
{
    const QImage stored = eighth_from_dc_scans(stream, &progress, size_t(max_picture_bytes));
    if (!stored.isNull() && !progress.cancelled()) {
        if (orientation < 2 || orientation > 8)
            return stored;   // upright as stored
        QImage image = new_image(exif::oriented_size(stored.size(), orientation), stored.format());
        if (!image.isNull()) {
            exif::place_rows(image, stored.constBits(), size_t(stored.bytesPerLine()), 0, stored.height(),
                             stored.width(), stored.height(), stored.depth() / 8, orientation);
            return image;
        }
    }
    decompressor d(&progress);
    QImage image;
    if (d.open_memory(stream) && d.choose_scale(QSize(1, 1)))
        // Smoothing would guess the missing AC coefficients and move the DC.
        image = d.read(orientation, pixels::rgb32, false);
    if (image.isNull() && error)
        *error = d.error(path);
    return image;
}

// One decode's givens, shared by its steps.
struct jpeg_request {
    int fd;
    const QString& path;
    const target& where;
    decode_progress& progress;
    exif::info exif;
    QSize stored, natural, shown;
    int orientation() const { return exif.orientation; }
    picture_error fail(failure kind) const { return {kind, path, QString()}; }
};

// A quick picture of a large one: its EXIF thumbnail or, where allowed, the
// DC scans of a progressive file.
void send_preview(const jpeg_request& r, bool from_dc_scans)
{
    QImage quick;
    if (!r.exif.thumbnail.isEmpty())
        quick = thumbnail_preview(r.exif.thumbnail, r.stored, r.orientation(), r.progress);
    if (quick.isNull() && from_dc_scans) {
        const QByteArray stream = dc_stream(r.fd, &r.progress);
        if (!stream.isEmpty())
            quick = dc_decode(stream, r.orientation(), r.progress, nullptr, r.path);
    }
    if (!quick.isNull() && !r.progress.cancelled())
        r.progress.preview(picture{fit_down(quick, r.shown), r.natural, r.shown, true});
}

// The whole picture from its DC scans: a fraction of the file's data, still a
// pass over every block. False when the file does not suit this (it is then
// decoded whole); true with the picture or why not in `out`.
bool decode_from_dc_scans(const jpeg_request& r, decoded& out)
{
    const QByteArray stream = dc_stream(r.fd, &r.progress);
    if (r.progress.cancelled()) {
        out.error = r.fail(failure::cancelled);
        return true;
    }
    if (stream.isEmpty())
        return false;
    picture_error why;
    const QImage image = fit_down(dc_decode(stream, r.orientation(), r.progress, &why, r.path), r.shown);
    if (image.size() == r.shown) {
        out.result = picture{image, r.natural, r.shown, false};
        return true;
    }
    if (why.kind != failure::cancelled && why.kind != failure::out_of_memory)
        return false;
    out.error = why;
    return true;
}

// The final picture from a full decode at the chosen scale, scaled to the
// shown size once the decoder's memory is gone.
void decode_whole(std::unique_ptr<decompressor>& d, const jpeg_request& r, decoded& out)
{
    const pixels format = r.where.is_natural() ? pixels::rgb888 : pixels::rgb32;
    QImage image = d->read(r.orientation(), format);
    if (image.isNull()) {
        out.error = d->error(r.path);
        return;
    }
    d.reset();
    if (image.size() != r.shown) {
        image = image.scaled(r.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull()) {
            out.error = r.fail(failure::out_of_memory);
            return;
        }
    }
    out.result = picture{image, r.natural, r.shown, false};
}

} // namespace

// A small JPEG in memory (a camera's EXIF thumbnail) reduced while it is
// decoded: the least scale whose picture still covers `side` on its longer
// side, turned to `orientation`.
QImage decode_small_jpeg(const QByteArray& jpeg, int side, int orientation)
{
    decode_progress none;
    decompressor d(&none);
    if (!d.open_memory(jpeg))
        return {};
    const QSize t = d.stored_size();
    if (t.isEmpty() || std::int64_t(t.width()) * t.height() > max_thumbnail_pixels)
        return {};
    if (!d.choose_scale(t.scaled(side, side, Qt::KeepAspectRatio)))
        return {};
    return d.read(orientation, pixels::rgb32);
}

QSize jpeg_natural_size(int fd)
{
    decompressor d(nullptr);
    if (!d.open_file(fd) || d.stored_size().isEmpty())
        return {};
    return exif::oriented_size(d.stored_size(), read_exif(fd).orientation);
}

decoded decode_jpeg(int fd, const QString& path, const target& where, decode_progress& progress)
{
    decoded out;
    auto main = std::make_unique<decompressor>(&progress);
    if (!main->open_file(fd)) {
        out.error = main->error(path);
        return out;
    }
    jpeg_request r{fd, path, where, progress, read_exif(fd), main->stored_size(), {}, {}};
    if (r.stored.isEmpty()) {
        out.error = r.fail(failure::damaged);
        return out;
    }
    r.natural = exif::oriented_size(r.stored, r.orientation());
    r.shown = where.shown_size(r.natural);
    if (std::int64_t(r.shown.width()) * r.shown.height() * 4 > max_picture_bytes) {
        out.error = r.fail(failure::too_large);
        return out;
    }
    const QSize decoded_at_least = exif::oriented_size(r.shown, r.orientation());
    if (!main->choose_scale(decoded_at_least)) {
        out.error = main->error(path);
        return out;
    }
    const bool progressive = main->info().progressive_mode;
    const bool large = progress.wants_previews() &&
                       std::int64_t(r.stored.width()) * r.stored.height() > preview_worth_pixels;
    if (progressive && main->info().scale_num == 1) {
        main.reset();
        if (large)
            send_preview(r, false);
        if (decode_from_dc_scans(r, out))
            return out;
        main = std::make_unique<decompressor>(&progress);
        if (!main->open_file(fd) || !main->choose_scale(decoded_at_least)) {
            out.error = main->error(path);
            return out;
        }
    } else if (large) {
        send_preview(r, progressive);
        if (progress.cancelled()) {
            out.error = r.fail(failure::cancelled);
            return out;
        }
    }
    decode_whole(main, r, out);
    return out;
}

} // namespace pictures::detail
