#pragma once
#include <QByteArray>
#include <QImage>

namespace pictures {
class decode_progress;
}

namespace pictures::detail {

// A progressive JPEG at an eighth of its size, read from its DC scans alone
// (as dc_stream keeps them), in stored orientation: one pixel a block, the
// colour of subsampled components spread between block centres. It needs two
// bytes a block where libjpeg keeps every coefficient (72 MB for 24
// megapixels). Null for what it does not read (arithmetic coding, 12-bit
// samples, four components, more than libjpeg's max_bytes) and at the first
// irregularity of the data, so that libjpeg decodes such files and reports
// what is wrong with them; null too when `progress` says stop.
QImage eighth_from_dc_scans(const QByteArray& stream, decode_progress* progress, size_t max_bytes);

} // namespace pictures::detail
