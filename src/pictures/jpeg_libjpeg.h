#pragma once
// The libjpeg glue of the JPEG decoder: errors that jump back to the guarded
// call, progress and cancellation, a source that reads a file descriptor, and
// the memory of large pictures.
#include "decoded.h"

#include <QImage>
#include <QSize>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <sys/types.h>

#include <jpeglib.h>

namespace pictures::detail {

// Real files have about ten scans; a crafted one with thousands makes every
// scan a pass over the whole picture.
constexpr int max_scans = 1000;
constexpr size_t read_chunk = 64 * 1024;

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to the guarded call. Warnings (corrupt data, a file cut short)
// are counted and the decode goes on, as other viewers do.
struct error_state {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    decode_progress* progress = nullptr;
    bool cancelled = false;
    bool too_many_scans = false;
    int read_errno = 0;
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
};

error_state* state_of(j_common_ptr c);
[[noreturn]] void jump_out(j_common_ptr c);
void on_error_exit(j_common_ptr c);
void on_emit_message(j_common_ptr c, int level);
void on_output_message(j_common_ptr);
void on_progress(j_common_ptr c);

// A source that reads the file descriptor with pread; the end of the file
// becomes an EOI marker after a warning, so a cut-off picture still shows.
struct fd_source {
    jpeg_source_mgr pub;
    int fd = -1;
    off_t pos = 0;
    JOCTET buffer[read_chunk];
};

void source_init(j_decompress_ptr);
void source_term(j_decompress_ptr);
boolean source_fill(j_decompress_ptr c);
void source_skip(j_decompress_ptr c, long count);

// A picture of many megabytes gets memory of its own, in huge pages where the
// system has them: writing it then costs a few page faults instead of one
// every 4 KB, and freeing it hands the memory straight back to the system.
// A picture written turned fills a little of every row at a time: in huge
// pages all of it would be resident from its first strip on.
QImage new_image(QSize size, QImage::Format format, bool huge_pages = true);

} // namespace pictures::detail
