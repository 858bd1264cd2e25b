#pragma once
#include "store/files/data_files.h"

#include <QDate>
#include <QString>

// Pictures copied into the notebook folder, so that they travel with it.
// The original is only read, never changed, moved or removed.
namespace store {

inline const QString copy_setting_file = QStringLiteral("gazou.ini");
inline const QString copy_setting_caption = QStringLiteral("画像をメモ帳のフォルダにコピーする");

// Off when the file is missing or holds anything but the number 1.
bool load_copy_setting(const QString& app_dir);
result save_copy_setting(const QString& app_dir, bool on);

// The folder a memo's pictures are copied to: pictures/yyyy/mm/ of the
// memo's date, or of today when the date is not written as yyyy/mm/dd.
QString month_folder(const QString& app_dir, const QString& memo_date, const QDate& today);

struct copied_picture {
    QString path;    // the copy (or a file of the same content already there); empty on failure
    QString error;   // for the user, naming the picture and the reason
    bool reused = false;   // a file of the same content was there already
    bool ok() const { return !path.isEmpty(); }
};
// A picture already inside the notebook folder is kept where it is. Otherwise
// a file of the month folder with the same content is used; else the picture
// is copied there under its own name, "name (2).jpg" and on when that name is
// taken. The copy is written to a temporary file and renamed, whole or not at all.
copied_picture copy_into_notebook(const QString& app_dir, const QString& source, const QString& memo_date,
                                  const QDate& today = QDate::currentDate());

} // namespace store
