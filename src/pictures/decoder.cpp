/*
 * Opens a picture file and passes it to one of two decoders. The file is opened without blocking,
 * checked with fstat to be a regular file and then set back to blocking; its first three bytes
 * choose between the libjpeg path and QImageReader, both reading the same descriptor, which only
 * open_file closes. decode records the file's identity from fstat and turns errno values, and
 * failures given without a reason, into a picture_error. natural_size follows the same route but
 * reads headers only.
 */
#include "decoder.h"

#include "jpeg_decoder.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictures {
namespace {

class open_file {
public:
    // An open interrupted by a signal is retried; any other error is kept for from_errno.
    explicit open_file(const QString& path)
    {
        // Not blocking, so that a named pipe cannot hold the decode up; it is
        // refused below as not a picture.
        do {
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            errno_ = errno;
    }
    ~open_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable, so the descriptor is closed once, by the one owner.
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    int fd() const { return fd_; }
    int error() const { return errno_; }

private:
    int fd_ = -1;
    int errno_ = 0;
};

// Missing paths, refused permission and lack of memory get their own kinds; every other errno is
// unreadable, with the system's message as detail.
picture_error from_errno(int e, const QString& path)
{
    picture_error out;
    out.path = path;
    out.detail = QString::fromLocal8Bit(std::strerror(e));
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        out.kind = failure::missing;
        break;
    case EACCES:
    case EPERM:
        out.kind = failure::permission;
        break;
    case ENOMEM:
        out.kind = failure::out_of_memory;
        break;
    default:
        out.kind = failure::unreadable;
    }
    return out;
}

// setAllocationLimit takes megabytes, so the limit is 1024; call_once sets it a single time even
// when several threads decode at once.
void allow_large_pictures()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(max_picture_bytes / (1024 * 1024))); });
}

// BMP and whatever else Qt reads.
decoded decode_other(int fd, const QString& path, const target& where, decode_progress& progress)
{
    decoded out;
    allow_large_pictures();
    QFile file;
    // DontCloseHandle leaves the descriptor to open_file.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        out.error = {failure::unreadable, path, file.errorString()};
        return out;
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (!raw.isValid()) {
        out.error = {reader.canRead() ? failure::damaged : failure::not_a_picture, path, reader.errorString()};
        return out;
    }
    // With automatic transform the reader turns some pictures by a quarter, and then the stored
    // and shown sizes swap width and height.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize natural = turned ? raw.transposed() : raw;
    const QSize shown = where.shown_size(natural);
    // Checked on the stored size at four bytes a pixel: 20000×15000 is 1.2e9 bytes, above the 1
    // GiB limit, so too_large.
    if (std::int64_t(raw.width()) * raw.height() * 4 > max_picture_bytes) {
        out.error = {failure::too_large, path, QString()};
        return out;
    }
    // The scaled size is set in stored orientation, transposed back when the picture is turned.
    if (shown != natural)
        reader.setScaledSize(turned ? shown.transposed() : shown);
    if (progress.cancelled()) {
        out.error = {failure::cancelled, path, QString()};
        return out;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        const auto e = reader.error();
        out.error = {e == QImageReader::UnsupportedFormatError ? failure::not_a_picture
                     : e == QImageReader::DeviceError           ? failure::unreadable
                                                                : failure::damaged,
                     path, reader.errorString()};
        return out;
    }
    // A reader that did not honour the scaled size is scaled here.
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Held at natural size by the viewer: three bytes a pixel where there is no alpha.
    if (where.is_natural() && !image.hasAlphaChannel() && image.depth() == 32)
        image.convertTo(QImage::Format_RGB888);
    out.result = picture{image, natural, shown, false};
    return out;
}

// Whether the file starts as a JPEG does; read_error is set when it cannot be read.
bool starts_as_jpeg(int fd, int& read_error)
{
    unsigned char head[3] = {};
    ssize_t n;
    do {
        n = ::pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    // A file shorter than three bytes is no JPEG but no error either; pread leaves the file offset
    // where it was.
    read_error = n < 0 ? errno : 0;
    return n == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

QSize other_natural_size(int fd)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (!raw.isValid())
        return {};
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? raw.transposed() : raw;
}

} // namespace

QSize natural_size(const QString& path)
{
    const open_file file(path);
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
    // A read error gives an invalid size; anything that does not start as a JPEG goes to
    // QImageReader.
    int read_error = 0;
    if (starts_as_jpeg(file.fd(), read_error))
        return detail::jpeg_natural_size(file.fd());
    return read_error ? QSize() : other_natural_size(file.fd());
}

decoded decode(const QString& path, const target& where, decode_progress& progress)
{
    decoded out;
    out.error.path = path;
    const open_file file(path);
    if (file.fd() < 0) {
        out.error = from_errno(file.error(), path);
        return out;
    }
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        out.error = from_errno(errno, path);
        return out;
    }
    // Taken from the opened descriptor, so it describes the very file decoded, and filled before
    // the type check, so a refused file carries it too. Seconds and nanoseconds join into one
    // count: 2 s and 5 ns give 2000000005.
    out.identity.size = std::int64_t(st.st_size);
    out.identity.mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.identity.inode = std::uint64_t(st.st_ino);
    out.identity.device = std::uint64_t(st.st_dev);
    if (!S_ISREG(st.st_mode)) {
        out.error = {failure::not_a_picture, path, QString()};
        return out;
    }
    ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);

    int read_error = 0;
    const bool jpeg = starts_as_jpeg(file.fd(), read_error);
    if (read_error) {
        out.error = from_errno(read_error, path);
        return out;
    }
    // Both decoders read the same descriptor; the identity they return is replaced by the one
    // taken here.
    decoded d = jpeg ? detail::decode_jpeg(file.fd(), path, where, progress)
                     : decode_other(file.fd(), path, where, progress);
    d.identity = out.identity;
    // A failure with no reason is reported as damaged, so a caller always has a kind.
    if (!d.ok() && d.error.kind == failure::none)
        d.error = {failure::damaged, path, QString()};
    return d;
}

decoded decode(const QString& path, const target& where)
{
    // A decode_progress that never cancels and whose preview does nothing.
    decode_progress none;
    return decode(path, where, none);
}

void release_free_memory()
{
    // libjpeg's large buffers come and go with each picture; glibc keeps freed
    // heap memory for reuse unless asked to give it back.
    ::malloc_trim(0);
}

} // namespace pictures
