#pragma once
#include "store/vvalue.h"

#include <QString>
#include <QStringList>
#include <vector>

// What the export and the print read of one memo besides its index record.
namespace export_source {

struct picture_entry {
    QString path;
    QString title;
};
using image_list = std::vector<picture_entry>;

struct memo_content {
    QString text;
    image_list pictures;
    QStringList warnings;   // files that exist but could not be read whole
};

// The memo's text and pictures from the notebook folder. A missing file is an
// empty text or an empty list, as in the main window.
memo_content load_memo(const QString& app_dir, const vvalue& memo_no);

} // namespace export_source
