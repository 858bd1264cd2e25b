/*
 * Builds an eighth-size preview of a progressive JPEG from its DC coefficients alone.
 * dc_reader::read walks the markers in order, keeping the DC Huffman tables, the first entry of
 * each quantisation table and the frame's geometry. Each DC scan, first or refinement, is
 * entropy-decoded by bit_reader and decode_symbol into one 16-bit value a block; AC scans are
 * stepped over unread. The frame must come before any scan, and a component's tables before its
 * first DC scan. At the end marker picture() turns each block into one sample, spreads subsampled
 * components over the output grid and converts colour.
 */
#include "dc_picture.h"

#include "decoded.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pictures::detail {
namespace {

// One Huffman table in canonical form.
struct huffman {
    // Indexed by code length 1..16, with index 0 unused and maxcode one slot longer. maxcode is
    // the largest code of that length or -1 if none, mincode the smallest, and valptr the index in
    // values of the symbol with the smallest code. Only DC tables are built; defined says the slot
    // has been filled.
    bool defined = false;
    std::array<int, 18> maxcode{};
    std::array<int, 17> valptr{};
    std::array<int, 17> mincode{};
    std::array<unsigned char, 256> values{};
};

// One component of the frame. dc holds one coefficient a block in rows of stride entries, where
// stride and rows count the padding blocks of whole MCUs. Example: a 100-pixel-wide picture with
// max_h_ 2 has 7 MCUs a row; a component with h 2 has blocks_w 13 but stride 14, and one with h 1
// has blocks_w 7 and stride 7.
struct component {
    int id = 0;
    int h = 1, v = 1;
    int table = 0;            // quantisation table
    int dc_table = 0;         // Huffman table of the scan under way
    int quant_dc = 0;         // latched at its first scan, as libjpeg does
    bool started = false;     // has had its first DC scan
    int blocks_w = 0, blocks_h = 0;   // blocks that hold picture
    int stride = 0, rows = 0;         // blocks including the padding of whole MCUs
    // The running DC prediction, reset at the start of each scan and at each restart marker.
    int pred = 0;
    std::vector<std::int16_t> dc;
};

// Reads the entropy-coded bits of a scan. Past its end (a marker or the
// stream's end) it hands out zeros and counts them: a decode that used one
// has gone wrong.
class bit_reader {
public:
    bit_reader(const unsigned char* p, const unsigned char* end) : p_(p), end_(end) {}

    // Refills a byte at a time only when nothing is left; bits come out most significant first.
    int bit()
    {
        if (bits_ == 0)
            fill();
        --bits_;
        return int((buffer_ >> bits_) & 1u);
    }
    // Reads n bits as an unsigned number, most significant first; block() limits n to 11, so at
    // most 18 bits are ever pending and the 64-bit buffer never drops unread ones.
    int bits(int n)
    {
        while (bits_ < n)
            fill();
        bits_ -= n;
        return int((buffer_ >> bits_) & ((1u << n) - 1u));
    }
    // Made-up zero bits are the last ones appended, so all of them are still unread while made_up_
    // does not exceed bits_; once it does, the decode has consumed at least one.
    bool overrun() const { return made_up_ > bits_; }
    // Drops what is left of the byte; the next thing must be RSTn.
    bool restart(int n)
    {
        if (overrun())
            return false;
        bits_ = 0;
        made_up_ = 0;
        // Fill bytes of 0xFF before a marker are passed over, leaving p_ at the last one.
        while (p_ < end_ && *p_ == 0xFF && p_ + 1 < end_ && p_[1] == 0xFF)
            ++p_;
        // Restart markers cycle through eight codes, hence n & 7; any other marker, or too little
        // data, is refused.
        if (end_ - p_ < 2 || p_[0] != 0xFF || p_[1] != 0xD0 + (n & 7))
            return false;
        p_ += 2;
        at_marker_ = false;
        return true;
    }
    // The position of the marker that ends the scan.
    const unsigned char* after_scan() const
    {
        const unsigned char* q = p_;
        // Stops at a 0xFF whose next byte is neither a stuffed zero, a fill byte nor a restart
        // marker, so it passes over the whole entropy-coded data, restarts included. With no such
        // marker it stops one byte short of the end, where read() then finds too little left and
        // fails.
        while (q + 1 < end_ && !(q[0] == 0xFF && q[1] != 0x00 && q[1] != 0xFF && (q[1] < 0xD0 || q[1] > 0xD7)))
            ++q;
        return q;
    }

private:
    // Takes one byte into the buffer. 0xFF followed by 0x00 is a stuffed data byte, and both are
    // consumed. 0xFF followed by anything else is a marker: p_ stays on it so restart() and
    // after_scan() find it, and from then on each byte handed out is zero and counted in made_up_.
    void fill()
    {
        unsigned byte = 0;
        if (!at_marker_ && p_ < end_) {
            byte = *p_;
            if (byte == 0xFF) {
                if (p_ + 1 < end_ && p_[1] == 0x00) {
                    p_ += 2;
                } else {
                    at_marker_ = true;
                    byte = 0;
                }
            } else {
                ++p_;
            }
        } else {
            at_marker_ = true;
        }
        if (at_marker_)
            made_up_ += 8;
        buffer_ = (buffer_ << 8) | byte;
        bits_ += 8;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    std::uint64_t buffer_ = 0;
    int bits_ = 0;
    int made_up_ = 0;
    bool at_marker_ = false;
};

// Canonical decoding: the code grows a bit at a time until it is no larger than the largest code
// of its length, and its distance from that length's smallest code indexes the symbols. No match
// within 16 bits gives -1. Example with no code of length 1 and one of length 2: maxcode[1] is -1,
// so a second bit is read, and code 00 gives values[0].
int decode_symbol(bit_reader& in, const huffman& h)
{
    int code = in.bit();
    int length = 1;
    while (length <= 16 && code > h.maxcode[size_t(length)]) {
        code = (code << 1) | in.bit();
        ++length;
    }
    if (length > 16)
        return -1;
    return h.values[size_t(h.valptr[size_t(length)] + code - h.mincode[size_t(length)])];
}

// Turns a size-bit magnitude into the signed difference it codes: values below 2^(size-1) are
// negative. For size 3, 2 gives 2 - 8 + 1 = -5, while 5 stays 5. size must be at least 1.
int extend(int value, int size)
{
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

class dc_reader {
public:
    dc_reader(const QByteArray& stream, decode_progress* progress, size_t max_bytes)
        : data_(reinterpret_cast<const unsigned char*>(stream.constData())),
          end_(data_ + stream.size()),
          progress_(progress),
          max_bytes_(max_bytes)
    {
    }

    // Needs the start-of-image marker and succeeds only on reaching the end-of-image marker 0xD9;
    // running out of data first gives a null picture.
    QImage read()
    {
        if (end_ - data_ < 4 || data_[0] != 0xFF || data_[1] != 0xD8)
            return {};
        const unsigned char* p = data_ + 2;
        for (;;) {
            // A run of 0xFF fill bytes before a marker code is passed over.
            while (p < end_ && *p == 0xFF && p + 1 < end_ && p[1] == 0xFF)
                ++p;
            if (end_ - p < 2 || p[0] != 0xFF)
                return {};
            const unsigned char marker = p[1];
            p += 2;
            if (marker == 0xD9)
                break;
            // TEM and the restart markers carry no length and are skipped.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue;
            if (end_ - p < 2)
                return {};
            // The big-endian length counts its own two bytes, so the payload is length - 2. p
            // moves past the segment before segment() runs, and a scan moves it on again past its
            // entropy-coded data.
            const size_t length = size_t(p[0]) << 8 | p[1];
            if (length < 2 || size_t(end_ - p) < length)
                return {};
            const unsigned char* payload = p + 2;
            const size_t n = length - 2;
            p += length;
            if (!segment(marker, payload, n, p))
                return {};
        }
        return picture();
    }

private:
    // Only the progressive Huffman frame 0xC2 is read as a frame. Quantisation, Huffman,
    // restart-interval and scan segments feed the reader's state, and APP0 and APP14 only feed
    // stored_as_rgb(). Any other frame kind, DNL, DHP or EXP fails the read; every other marker is
    // passed over.
    bool segment(unsigned char marker, const unsigned char* s, size_t n, const unsigned char*& p)
    {
        switch (marker) {
        case 0xC2: return frame(s, n);
        case 0xC4: return huffman_tables(s, n);
        case 0xDB: return quant_tables(s, n);
        case 0xDD:
            if (n < 2)
                return false;
            // Zero means the scans carry no restart markers.
            restart_interval_ = int(s[0]) << 8 | s[1];
            return true;
        case 0xDA: return scan(s, n, p);
        case 0xE0:
            jfif_ = jfif_ || (n >= 5 && std::memcmp(s, "JFIF\0", 5) == 0);
            return true;
        case 0xEE:
            // The transform flag is the last of the twelve bytes this needs, taken only from a
            // block that starts with "Adobe".
            if (n >= 12 && std::memcmp(s, "Adobe", 5) == 0)
                adobe_transform_ = s[11];
            return true;
        default:
            // Any other frame kind (baseline, arithmetic, lossless) is libjpeg's.
            return !(marker >= 0xC0 && marker <= 0xCF) && marker != 0xDC && marker != 0xDE && marker != 0xDF;
        }
    }

    bool frame(const unsigned char* s, size_t n)
    {
        // Only one frame, with 8-bit samples; a second frame segment is refused.
        if (!comps_.empty() || n < 6 || s[0] != 8)
            return false;
        height_ = int(s[1]) << 8 | s[2];
        width_ = int(s[3]) << 8 | s[4];
        const size_t count = s[5];
        if (width_ == 0 || height_ == 0 || (count != 1 && count != 3) || n < 6 + 3 * count)
            return false;
        for (size_t c = 0; c < count; ++c) {
            component k;
            k.id = s[6 + 3 * c];
            k.h = s[7 + 3 * c] >> 4;
            k.v = s[7 + 3 * c] & 15;
            k.table = s[8 + 3 * c];
            if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.table > 3)
                return false;
            max_h_ = std::max(max_h_, k.h);
            max_v_ = std::max(max_v_, k.v);
            comps_.push_back(k);
        }
        // MCU counts round up to whole MCUs of 8·max_h_ by 8·max_v_ pixels. For 4000×3000 sampled
        // 2 by 2 that is 250 by 188.
        mcus_w_ = (width_ + 8 * max_h_ - 1) / (8 * max_h_);
        mcus_h_ = (height_ + 8 * max_v_ - 1) / (8 * max_v_);
        // blocks sums every component's padded block count, checked at 128 bytes a block (64
        // coefficients of two bytes) against max_bytes_ below. The 4000×3000 example gives 188000
        // + 2 × 47000 = 282000 blocks, about 36 MB.
        size_t blocks = 0;
        for (component& k : comps_) {
            if (max_h_ % k.h != 0 || max_v_ % k.v != 0)
                return false;
            // blocks_w and blocks_h are the component's own size in blocks, scaled by its sampling
            // and rounded up; stride and rows cover every MCU. In the 4000×3000 example the
            // full-resolution component has 500 by 375 blocks in a 500 by 376 plane; each
            // half-resolution one has 250 by 188 in a plane of the same size.
            k.blocks_w = ((width_ * k.h + max_h_ - 1) / max_h_ + 7) / 8;
            k.blocks_h = ((height_ * k.v + max_v_ - 1) / max_v_ + 7) / 8;
            k.stride = mcus_w_ * k.h;
            k.rows = mcus_h_ * k.v;
            blocks += size_t(k.stride) * size_t(k.rows);
        }
        // A picture libjpeg would refuse as too large is left to it to refuse.
        if (blocks * 128 > max_bytes_)
            return false;
        // The planes are allocated only after that check, zeroed so that refinement scans can OR
        // bits into them.
        for (component& k : comps_)
            k.dc.assign(size_t(k.stride) * size_t(k.rows), 0);
        return true;
    }

    // A segment may hold several tables one after another, each a class and slot byte, sixteen
    // code-length counts and then as many symbols as the counts add up to. AC tables (kind 1) are
    // checked and skipped, since no AC data is decoded.
    bool huffman_tables(const unsigned char* s, size_t n)
    {
        while (n > 0) {
            if (n < 17)
                return false;
            const int kind = s[0] >> 4, slot = s[0] & 15;
            size_t total = 0;
            for (int i = 1; i <= 16; ++i)
                total += s[i];
            if (kind > 1 || slot > 3 || total > 256 || n < 17 + total)
                return false;
            if (kind == 0) {
                huffman& h = dc_tables_[size_t(slot)];
                int code = 0, k = 0;
                // Each length's codes continue from the previous length's next code, doubled; more
                // codes than a length has bit patterns is refused. Example: counts 1 and 1 at
                // lengths 1 and 2 give code 0 for values[0], then mincode[2] = 2, so code 10 gives
                // values[1].
                for (int length = 1; length <= 16; ++length) {
                    const int count = s[length];
                    h.valptr[size_t(length)] = k;
                    h.mincode[size_t(length)] = code;
                    code += count;
                    k += count;
                    h.maxcode[size_t(length)] = count ? code - 1 : -1;
                    if (code > (1 << length))
                        return false;
                    code <<= 1;
                }
                std::copy(s + 17, s + 17 + total, h.values.begin());
                h.defined = true;
            }
            s += 17 + total;
            n -= 17 + total;
        }
        return true;
    }

    // Keeps only the first, DC, entry of each table: one byte in an 8-bit table of 1 + 64 bytes,
    // two big-endian bytes in a 16-bit one of 1 + 128. A later table in the same slot replaces it
    // here, but a component keeps what it latched at its first scan.
    bool quant_tables(const unsigned char* s, size_t n)
    {
        while (n > 0) {
            const int precision = s[0] >> 4, slot = s[0] & 15;
            const size_t size = precision ? 129 : 65;
            if (precision > 1 || slot > 3 || n < size)
                return false;
            quant_dc_[size_t(slot)] = precision ? int(s[1]) << 8 | s[2] : s[1];
            have_quant_[size_t(slot)] = true;
            s += size;
            n -= size;
        }
        return true;
    }

    // Needs the frame first. The header lists count components with a selector and a table byte
    // each, then spectral start, spectral end and a successive-approximation byte whose high
    // nibble is the bit position of an earlier scan (0 for a first scan) and whose low nibble is
    // the bit this scan supplies.
    bool scan(const unsigned char* s, size_t n, const unsigned char*& p)
    {
        if (comps_.empty() || n < 1)
            return false;
        const size_t count = s[0];
        if (count < 1 || count > 4 || n < 1 + 2 * count + 3)
            return false;
        std::vector<component*> in_scan;
        for (size_t i = 0; i < count; ++i) {
            component* k = find(s[1 + 2 * i]);
            if (!k)
                return false;
            // Only the high nibble, the DC table, is kept; the AC table is never used.
            k->dc_table = s[2 + 2 * i] >> 4;
            in_scan.push_back(k);
        }
        const int spectral_start = s[1 + 2 * count];
        const int high = s[3 + 2 * count] >> 4, low = s[3 + 2 * count] & 15;
        bit_reader in(p, end_);
        if (spectral_start != 0) {
            // An AC scan: the eighth does without it.
            p = in.after_scan();
            return true;
        }
        if (low > 13)
            return false;
        for (component* k : in_scan) {
            // A first DC scan may come once per component and needs its Huffman and quantisation
            // tables already defined; a refinement needs the first scan to have happened.
            if (high == 0) {
                if (k->started || k->dc_table > 3 || !dc_tables_[size_t(k->dc_table)].defined ||
                    !have_quant_[size_t(k->table)])
                    return false;
                k->started = true;
                k->quant_dc = quant_dc_[size_t(k->table)];
            } else if (!k->started) {
                return false;
            }
            k->pred = 0;
        }
        // A lone component is coded block by block, several together in MCU order.
        if (!(count == 1 ? one_component(in, *in_scan[0], high, low) : interleaved(in, in_scan, high, low)))
            return false;
        // A scan that consumed made-up bits is refused even if every symbol decoded.
        if (in.overrun())
            return false;
        p = in.after_scan();
        return true;
    }

    component* find(int id)
    {
        for (component& k : comps_)
            if (k.id == id)
                return &k;
        return nullptr;
    }

    // A refinement scan adds one bit, at position low, to a value set earlier. A first scan
    // decodes the size category (at most 11), reads that many bits as the signed difference, adds
    // it to the prediction and shifts the sum left by low. Example: pred 10, size 3 and bits 010
    // give -5, so pred becomes 5, stored as 10 when low is 1.
    bool block(bit_reader& in, component& k, std::int16_t& coefficient, int high, int low)
    {
        if (high != 0) {
            if (in.bit())
                coefficient = std::int16_t(coefficient | (1 << low));
            return true;
        }
        const int size = decode_symbol(in, dc_tables_[size_t(k.dc_table)]);
        if (size < 0 || size > 11)
            return false;
        const int diff = size ? extend(in.bits(size), size) : 0;
        k.pred += diff;
        const int value = k.pred * (1 << low);
        if (value < -32768 || value > 32767)
            return false;
        coefficient = std::int16_t(value);
        return true;
    }

    // Every restart_interval units (blocks or MCUs) a restart marker and fresh predictions.
    bool next_unit(bit_reader& in, std::vector<component*>& in_scan, long& units, bool last)
    {
        // Example: with an interval of 10, RST0 is expected after unit 10, RST1 after 20, and RST0
        // again after 90; no marker follows the scan's last unit.
        ++units;
        if (restart_interval_ == 0 || last || units % restart_interval_ != 0)
            return true;
        if (!in.restart(int(units / restart_interval_ - 1)))
            return false;
        for (component* k : in_scan)
            k->pred = 0;
        return true;
    }

    bool one_component(bit_reader& in, component& k, int high, int low)
    {
        // In a scan of one component the units are blocks, and only blocks that hold picture are
        // coded, not the padding of whole MCUs; the row stride still spans the padding.
        std::vector<component*> in_scan{&k};
        long units = 0;
        const long total = long(k.blocks_w) * k.blocks_h;
        for (int y = 0; y < k.blocks_h; ++y) {
            // Cancellation is polled once per row of blocks.
            if (progress_ && progress_->cancelled())
                return false;
            std::int16_t* row = k.dc.data() + size_t(y) * size_t(k.stride);
            for (int x = 0; x < k.blocks_w; ++x) {
                if (!block(in, k, row[x], high, low) || !next_unit(in, in_scan, units, units + 1 == total))
                    return false;
            }
        }
        return true;
    }

    bool interleaved(bit_reader& in, std::vector<component*>& in_scan, int high, int low)
    {
        // Each MCU carries, for every component in scan order, its v rows of h blocks, padding
        // blocks included; the units here are MCUs.
        long units = 0;
        const long total = long(mcus_w_) * mcus_h_;
        for (int my = 0; my < mcus_h_; ++my) {
            if (progress_ && progress_->cancelled())
                return false;
            for (int mx = 0; mx < mcus_w_; ++mx) {
                for (component* k : in_scan)
                    for (int by = 0; by < k->v; ++by) {
                        std::int16_t* row = k->dc.data() + size_t(my * k->v + by) * size_t(k->stride);
                        for (int bx = 0; bx < k->h; ++bx)
                            if (!block(in, *k, row[mx * k->h + bx], high, low))
                                return false;
                    }
                if (!next_unit(in, in_scan, units, units + 1 == total))
                    return false;
            }
        }
        return true;
    }

    // One output pixel per 8×8 block of the full-size picture, rounded up: 4000×3000 gives
    // 500×375.
    int out_width() const { return (width_ + 7) / 8; }
    int out_height() const { return (height_ + 7) / 8; }

    // The samples of one component, a byte a block, as libjpeg's one-point
    // inverse DCT gives them.
    std::vector<unsigned char> samples(const component& k) const
    {
        std::vector<unsigned char> out(size_t(k.blocks_w) * size_t(k.blocks_h));
        for (int y = 0; y < k.blocks_h; ++y)
            for (int x = 0; x < k.blocks_w; ++x) {
                // One-point inverse DCT: the dequantised DC divided by 8 with rounding, plus 128.
                // Example: coefficient 50 with quantiser 16 is 800, and (800 + 4) >> 3 = 100 gives
                // the sample 228.
                const int dc = k.dc[size_t(y) * size_t(k.stride) + size_t(x)] * k.quant_dc;
                // libjpeg's range limit looks up ten bits of the value: far out
                // of range it wraps round before it is clamped.
                const int wrapped = ((((dc + 4) >> 3) + 512) & 1023) - 512;
                // Example of the wrap: 8000 gives 1000, which wraps to -24 and becomes 104 rather
                // than 255.
                out[size_t(y) * size_t(k.blocks_w) + size_t(x)] = static_cast<unsigned char>(
                    std::clamp(wrapped + 128, 0, 255));
            }
        return out;
    }

    // One component spread over the eighth-size picture: a component of
    // lower resolution is interpolated between its block centres.
    std::vector<unsigned char> plane(const component& k) const
    {
        std::vector<unsigned char> s = samples(k);
        const int w = out_width(), h = out_height();
        const int rx = max_h_ / k.h, ry = max_v_ / k.v;
        // A component at full resolution already has one sample per output pixel.
        if (rx == 1 && ry == 1 && k.blocks_w == w && k.blocks_h == h)
            return s;
        struct tap {
            int a, b, weight;   // weight of b in 1/256
        };
        // For each output pixel, the position of its centre in the component's block grid, in
        // 1/256 of a block from the first block's centre; a is the block at or before it, b the
        // next, weight how far toward b. With ratio 2, pixel 0 lies before the first centre and
        // takes block 0 alone, pixel 1 is 64/256 toward block 1, pixel 2 is 192/256, and pixel 3
        // is 64/256 from block 1 toward block 2. Both clamp to the last block.
        auto taps = [](int count, int ratio, int blocks) {
            std::vector<tap> t(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                const int pos = (2 * i + 1) * 128 / ratio - 128;   // in 1/256 of a block
                const int a = std::clamp(pos >> 8, 0, blocks - 1);
                const int b = std::min(a + 1, blocks - 1);
                t[size_t(i)] = {a, b, pos < 0 ? 0 : pos & 255};
            }
            return t;
        };
        const std::vector<tap> tx = taps(w, rx, k.blocks_w), ty = taps(h, ry, k.blocks_h);
        std::vector<unsigned char> out(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const unsigned char* top = s.data() + size_t(ty[size_t(y)].a) * size_t(k.blocks_w);
            const unsigned char* bottom = s.data() + size_t(ty[size_t(y)].b) * size_t(k.blocks_w);
            const int wy = ty[size_t(y)].weight;
            unsigned char* o = out.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const tap& t = tx[size_t(x)];
                const int upper = top[t.a] * (256 - t.weight) + top[t.b] * t.weight;
                const int lower = bottom[t.a] * (256 - t.weight) + bottom[t.b] * t.weight;
                // The four weights sum to 65536, so adding 32768 and shifting by 16 rounds to the
                // nearest byte.
                o[x] = static_cast<unsigned char>((upper * (256 - wy) + lower * wy + 32768) >> 16);
            }
        }
        return out;
    }

    // Three components are YCbCr unless an Adobe block or their ids say RGB,
    // as libjpeg decides.
    bool stored_as_rgb() const
    {
        // Called only with three components. A JFIF block decides YCbCr before anything else; then
        // an Adobe transform of 0 means RGB and any other value YCbCr; without either, ids 'R',
        // 'G', 'B' mean RGB.
        if (jfif_)
            return false;
        if (adobe_transform_ >= 0)
            return adobe_transform_ == 0;
        return comps_[0].id == 'R' && comps_[1].id == 'G' && comps_[2].id == 'B';
    }

    QImage picture() const
    {
        // A component never given a first DC scan has no data, so the whole picture is refused.
        for (const component& k : comps_)
            if (!k.started)
                return {};
        if (comps_.empty())
            return {};
        const int w = out_width(), h = out_height();
        if (comps_.size() == 1) {
            QImage image(w, h, QImage::Format_Grayscale8);
            // A null image means it could not be allocated.
            if (image.isNull())
                return {};
            const std::vector<unsigned char> g = plane(comps_[0]);
            for (int y = 0; y < h; ++y)
                std::memcpy(image.scanLine(y), g.data() + size_t(y) * size_t(w), size_t(w));
            return image;
        }
        QImage image(w, h, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        const std::vector<unsigned char> c0 = plane(comps_[0]), c1 = plane(comps_[1]), c2 = plane(comps_[2]);
        const bool rgb = stored_as_rgb();
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const size_t at = size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const int a = c0[at + size_t(x)], b = c1[at + size_t(x)], c = c2[at + size_t(x)];
                if (rgb) {
                    line[x] = qRgb(a, b, c);
                    continue;
                }
                // libjpeg's fixed-point YCbCr to RGB.
                const int cb = b - 128, cr = c - 128;
                const int r = a + ((91881 * cr + 32768) >> 16);
                const int g = a + ((-22554 * cb - 46802 * cr + 32768) >> 16);
                const int bl = a + ((116130 * cb + 32768) >> 16);
                line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(bl, 0, 255));
            }
        }
        return image;
    }

    const unsigned char* data_;
    const unsigned char* end_;
    decode_progress* progress_;
    size_t max_bytes_;
    std::vector<component> comps_;
    // DC tables only; AC tables are never stored.
    std::array<huffman, 4> dc_tables_{};
    // The first entry of each quantisation table, as last defined.
    std::array<int, 4> quant_dc_{};
    std::array<bool, 4> have_quant_{};
    int restart_interval_ = 0;
    int width_ = 0, height_ = 0;
    int max_h_ = 1, max_v_ = 1;
    int mcus_w_ = 0, mcus_h_ = 0;
    bool jfif_ = false;
    // -1 until an Adobe block is seen.
    int adobe_transform_ = -1;
};

} // namespace

// Each call builds its own reader, so no state passes between calls.
QImage eighth_from_dc_scans(const QByteArray& stream, decode_progress* progress, size_t max_bytes)
{
    return dc_reader(stream, progress, max_bytes).read();
}

} // namespace pictures::detail
