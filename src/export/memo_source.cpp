/*
 * Reads a memo's text file and its picture list file into one memo_content; a read error from
 * either file becomes a warning, and loading goes on with what was read.
 */
#include "memo_source.h"

#include "store/data_files.h"
#include "store/state.h"

namespace export_source {

memo_content load_memo(const QString& app_dir, const vvalue& memo_no)
{
    memo_content out;
    const store::text_read t = store::read_memo_text(store::memo_text_path(app_dir, memo_no));
    if (!t.error.isEmpty())
        out.warnings.append(t.error);
    out.text = t.text;

    const store::lines_read l = store::read_line_file(store::image_list_path(app_dir, memo_no));
    if (!l.error.isEmpty())
        out.warnings.append(l.error);
    // Lines pair as a path, then a title. For example, 5 lines give (5+1)/2 = 3 pictures, and the
    // third has no title line. The count is capped at image_capacity.
    const qsizetype pictures = qMin<qsizetype>((l.lines.size() + 1) / 2, image_capacity);
    out.pictures.reserve(size_t(pictures));
    for (qsizetype p = 0; p < pictures; ++p) {
        const qsizetype title_line = 2 * p + 1;
        out.pictures.push_back({l.lines.at(2 * p), title_line < l.lines.size() ? l.lines.at(title_line) : QString()});
    }
    return out;
}

} // namespace export_source
