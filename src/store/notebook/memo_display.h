#pragma once
#include "store/pictures/image_list.h"
#include "store/table/vvalue.h"

#include <QString>

namespace store {

// One memo read from its two files for showing: the text and the pictures,
// and what stood in the way. A missing file is no error.
struct memo_display {
    QString text;                 // empty when the file is missing or cannot be read
    QString text_error;           // the memo text file exists but cannot be read
    QString list_path;            // the image list file, for messages that name it
    bool list_exists = false;
    QString list_error;           // the image list file exists but cannot be read
    bool list_damaged = false;    // odd line count or more than image_capacity pictures
    int list_dropped = 0;         // pictures beyond image_capacity that were left out
    image_list pictures;          // empty unless the list file was read
};

memo_display load_memo_for_display(const QString& app_dir, const vvalue& memo_no);

} // namespace store
