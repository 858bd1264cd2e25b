#include "jpeg_markers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace pictures::detail {
namespace {

constexpr size_t read_chunk = 64 * 1024;

// Reads a file through a small buffer with pread, from offset 0.
class file_bytes {
public:
    explicit file_bytes(int fd) : fd_(fd), buf_(read_chunk) {}

    bool get(unsigned char& b)
    {
        if (at_ == len_ && !refill())
            return false;
        b = buf_[at_++];
        return true;
    }
    bool read(unsigned char* out, size_t n)
    {
        while (n > 0) {
            if (at_ == len_ && !refill())
                return false;
            const size_t k = std::min(n, len_ - at_);
            std::memcpy(out, buf_.data() + at_, k);
            at_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    void skip(size_t n)
    {
        if (n <= len_ - at_) {
            at_ += n;
            return;
        }
        pos_ += off_t(n - (len_ - at_));
        at_ = len_ = 0;
    }
    // The next marker code after any bytes that are not one.
    bool next_marker(unsigned char& m)
    {
        unsigned char b = 0;
        for (;;) {
            do {
                if (!get(b))
                    return false;
            } while (b != 0xFF);
            do {
                if (!get(b))
                    return false;
            } while (b == 0xFF);
            if (b != 0) {
                m = b;
                return true;
            }
        }
    }
    // Entropy-coded data up to the next marker that is not a restart marker,
    // appended to out unless it is null; the marker code ends up in m.
    bool scan_entropy(QByteArray* out, unsigned char& m)
    {
        for (;;) {
            if (at_ == len_ && !refill())
                return false;
            const unsigned char* start = buf_.data() + at_;
            const void* ff = std::memchr(start, 0xFF, len_ - at_);
            const size_t plain = ff ? size_t(static_cast<const unsigned char*>(ff) - start) : len_ - at_;
            if (out)
                out->append(reinterpret_cast<const char*>(start), qsizetype(plain));
            at_ += plain;
            if (!ff)
                continue;
            ++at_;
            unsigned char b = 0;
            do {
                if (!get(b))
                    return false;
            } while (b == 0xFF);
            if (b == 0 || (b >= 0xD0 && b <= 0xD7)) {
                if (out)
                    out->append(char(0xFF)).append(char(b));
                continue;
            }
            m = b;
            return true;
        }
    }

private:
    bool refill()
    {
        if (done_)
            return false;
        ssize_t n;
        do {
            n = ::pread(fd_, buf_.data(), buf_.size(), pos_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            done_ = true;
            return false;
        }
        pos_ += n;
        len_ = size_t(n);
        at_ = 0;
        return true;
    }

    int fd_;
    std::vector<unsigned char> buf_;
    off_t pos_ = 0;
    size_t len_ = 0, at_ = 0;
    bool done_ = false;
};

} // namespace

exif::info read_exif(int fd)
{
    file_bytes in(fd);
    unsigned char b0 = 0, b1 = 0, m = 0;
    if (!in.get(b0) || !in.get(b1) || b0 != 0xFF || b1 != 0xD8)
        return {};
    std::vector<unsigned char> payload;
    while (in.next_marker(m) && m != 0xDA && m != 0xD9) {
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        unsigned char len[2];
        if (!in.read(len, 2))
            break;
        const size_t length = size_t(len[0]) << 8 | len[1];
        if (length < 2)
            break;
        if (m != 0xE1 || length - 2 < 6) {
            in.skip(length - 2);
            continue;
        }
        payload.resize(length - 2);
        if (!in.read(payload.data(), payload.size()))
            break;
        if (std::memcmp(payload.data(), "Exif\0\0", 6) == 0)
            return exif::parse(payload.data(), payload.size());
    }
    return {};
}

// Other applications' blocks (EXIF, colour profiles) and comments do not take
// part in decoding; JFIF and Adobe blocks do.
bool decoding_ignores(unsigned char marker)
{
    return (marker >= 0xE1 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE;
}

bool is_progressive_frame(unsigned char marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// At 1/8 libjpeg gives a subsampled component a larger inverse DCT in place of
// upsampling, and that one reads low AC coefficients: such a component keeps
// its AC scans. Returns their component ids, from a frame header's payload.
std::vector<int> components_needing_ac(const std::vector<unsigned char>& frame)
{
    std::vector<int> ids;
    const size_t n = frame.size();
    const size_t comps = n >= 6 ? frame[5] : 0;
    if (n < 6 + 3 * comps)
        return ids;
    int max_h = 1, max_v = 1;
    for (size_t c = 0; c < comps; ++c) {
        max_h = std::max(max_h, frame[6 + 3 * c + 1] >> 4);
        max_v = std::max(max_v, frame[6 + 3 * c + 1] & 15);
    }
    for (size_t c = 0; c < comps; ++c) {
        const int h = std::max(1, frame[6 + 3 * c + 1] >> 4);
        const int v = std::max(1, frame[6 + 3 * c + 1] & 15);
        if (max_h % (2 * h) == 0 && max_v % (2 * v) == 0)
            ids.push_back(frame[6 + 3 * c]);
    }
    return ids;
}

// Whether a scan, from its header's payload, is a DC scan or an AC scan of a
// component that needs them.
bool dc_decode_reads(const std::vector<unsigned char>& scan, const std::vector<int>& needs_ac)
{
    const size_t n = scan.size();
    const size_t comps = n > 0 ? scan[0] : 0;
    if (n < 1 + 2 * comps + 3)
        return false;
    // Spectral start 0 is a DC scan; an AC scan has a single component.
    return scan[1 + 2 * comps] == 0 ||
           (comps == 1 && std::find(needs_ac.begin(), needs_ac.end(), scan[1]) != needs_ac.end());
}

QByteArray dc_stream(int fd, decode_progress* progress)
{
    file_bytes in(fd);
    unsigned char b0 = 0, b1 = 0;
    if (!in.get(b0) || !in.get(b1) || b0 != 0xFF || b1 != 0xD8)
        return {};
    QByteArray out("\xFF\xD8", 2);
    bool progressive = false;
    unsigned char m = 0;
    bool have = in.next_marker(m);
    std::vector<unsigned char> payload;
    std::vector<int> needs_ac;   // component ids
    while (have && m != 0xD9) {
        if (progress && progress->cancelled())
            return {};
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            have = in.next_marker(m);
            continue;
        }
        unsigned char len[2];
        if (!in.read(len, 2))
            break;
        const size_t length = size_t(len[0]) << 8 | len[1];
        if (length < 2)
            break;
        const size_t n = length - 2;
        if (decoding_ignores(m)) {
            in.skip(n);
            have = in.next_marker(m);
            continue;
        }
        payload.resize(n);
        if (!in.read(payload.data(), n))
            break;
        if (is_progressive_frame(m)) {
            progressive = true;
            needs_ac = components_needing_ac(payload);
        }
        const bool keep = m != 0xDA || dc_decode_reads(payload, needs_ac);
        if (keep) {
            out.append(char(0xFF)).append(char(m)).append(reinterpret_cast<const char*>(len), 2);
            out.append(reinterpret_cast<const char*>(payload.data()), qsizetype(n));
        }
        have = m == 0xDA ? in.scan_entropy(keep ? &out : nullptr, m) : in.next_marker(m);
    }
    if (!progressive)
        return {};
    out.append("\xFF\xD9", 2);
    return out;
}

} // namespace pictures::detail
