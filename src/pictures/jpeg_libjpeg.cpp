/*
 * Connects libjpeg to the program. The error handlers store libjpeg's message code and text in
 * error_state and longjmp back to the guarded call. The progress hook stops a decode on
 * cancellation or when there are too many scans. The source manager feeds the decompressor from a
 * file descriptor with pread at an offset it tracks itself. new_image puts large pictures in an
 * anonymous mapping of their own, aligned to 2 MB.
 */
#include "jpeg_libjpeg.h"

#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include <jerror.h>

namespace pictures::detail {

// The cast holds only when c->err points at the pub member of an error_state, which is its first
// member.
error_state* state_of(j_common_ptr c) { return reinterpret_cast<error_state*>(c->err); }

[[noreturn]] void jump_out(j_common_ptr c) { std::longjmp(state_of(c)->jump, 1); }

void on_error_exit(j_common_ptr c)
{
    error_state* e = state_of(c);
    // The code is kept before format_message writes the text into e->text, which is
    // JMSG_LENGTH_MAX bytes as libjpeg expects.
    e->code = e->pub.msg_code;
    (*c->err->format_message)(c, e->text);
    jump_out(c);
}

void on_emit_message(j_common_ptr c, int level)
{
    // A negative level is a warning; trace levels are dropped and nothing is printed, so a damaged
    // file decodes on silently.
    if (level < 0)
        ++c->err->num_warnings;
}

void on_output_message(j_common_ptr) {}

void on_progress(j_common_ptr c)
{
    error_state* e = state_of(c);
    if (e->progress && e->progress->cancelled()) {
        e->cancelled = true;
        jump_out(c);
    }
    // input_scan_number grows by one with each scan started, so a file with scan after scan stops
    // once it passes max_scans.
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > max_scans) {
        e->too_many_scans = true;
        jump_out(c);
    }
}

void source_init(j_decompress_ptr) {}
void source_term(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr c)
{
    auto* s = reinterpret_cast<fd_source*>(c->src);
    error_state* e = state_of(reinterpret_cast<j_common_ptr>(c));
    if (e->progress && e->progress->cancelled()) {
        e->cancelled = true;
        jump_out(reinterpret_cast<j_common_ptr>(c));
    }
    ssize_t n;
    do {
        // pread reads at s->pos without moving the descriptor's own offset, and it is retried when
        // a signal interrupts it.
        n = ::pread(s->fd, s->buffer, sizeof s->buffer, s->pos);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        e->read_errno = errno;
        jump_out(reinterpret_cast<j_common_ptr>(c));
    }
    // At end of file a fake EOI marker ends the picture with what was read. pos stays put, so each
    // later fill repeats the warning and the marker.
    if (n == 0) {
        WARNMS(c, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        s->pos += n;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void source_skip(j_decompress_ptr c, long count)
{
    if (count <= 0)
        return;
    auto* s = reinterpret_cast<fd_source*>(c->src);
    if (size_t(count) <= s->pub.bytes_in_buffer) {
        s->pub.next_input_byte += count;
        s->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    // Only the part not yet buffered moves pos: skipping 70000 with 1000 bytes buffered moves it
    // by 69000. The emptied buffer makes libjpeg call source_fill next.
    s->pos += off_t(size_t(count) - s->pub.bytes_in_buffer);
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = s->buffer;
}

namespace {

struct mapping {
    void* base;
    size_t length;
};

void unmap(void* info)
{
    auto* m = static_cast<mapping*>(info);
    ::munmap(m->base, m->length);
    delete m;
}

} // namespace

QImage new_image(QSize size, QImage::Format format, bool huge_pages)
{
    const int bpp = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    // Rows are rounded up to 4 bytes: 1001 pixels at 3 bytes is 3003, stored as 3004.
    const qsizetype line = (qsizetype(size.width()) * bpp + 3) & ~qsizetype(3);
    const size_t bytes = size_t(line) * size_t(size.height());
    constexpr size_t huge = size_t(2) << 20;
    // Below 4 MB the ordinary QImage allocation is used.
    if (bytes < 2 * huge)
        return QImage(size, format);
    // The length is rounded up to whole 2 MB units plus one more, so that start can move up to a 2
    // MB boundary and still find bytes behind it: 5 MB maps 8 MB.
    const size_t length = (bytes + huge - 1) / huge * huge + huge;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return {};
    auto* start = reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(base) + huge - 1) & ~(huge - 1));
    ::madvise(start, bytes, huge_pages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    auto* m = new mapping{base, length};
    // QImage calls unmap with m when its last copy is gone, which unmaps the whole region from
    // base and deletes the record.
    QImage image(start, size.width(), size.height(), line, format, unmap, m);
    if (image.isNull())
        unmap(m);
    return image;
}

} // namespace pictures::detail
