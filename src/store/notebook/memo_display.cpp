/*
 * Reads one memo's text file and image list file for display. Each read's error, existence and
 * damage flags are copied into memo_display, and the text is kept only when its read reported no
 * error.
 */
#include "store/notebook/memo_display.h"

#include "store/table/table_files.h"

namespace store {

memo_display load_memo_for_display(const QString& app_dir, const vvalue& memo_no)
{
    memo_display d;
    const text_read text = read_memo_text(memo_text_path(app_dir, memo_no));
    d.text_error = text.error;
    if (text.error.isEmpty())
        d.text = text.text;
    d.list_path = image_list_path(app_dir, memo_no);
    image_list_read list = read_image_list(d.list_path);
    d.list_exists = list.exists;
    d.list_error = list.error;
    d.list_damaged = list.damaged;
    d.list_dropped = list.dropped;
    d.pictures = std::move(list.pictures);
    return d;
}

} // namespace store
