#pragma once
#include "store/notebook/save_memo.h"
#include "store/table/state.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// Photos made into memos, one memo a day: the proposals an import shows and
// what each becomes when it is registered.
namespace store::import {

struct photo {
    QString path;             // full path
    QDateTime taken;          // local time
    bool exif_date = false;   // else the file's last modification
    qint64 size = 0;
    bool known = false;       // the notebook holds it already
    bool ticked = true;       // goes into the memo
};

struct proposal {
    QString date;             // yyyy/mm/dd
    QString title;
    QString bunrui1;
    QString bunrui2;
    std::vector<photo> photos;   // in the order they were taken
    bool ticked = true;
    int ticked_photos() const;
    bool registers() const { return ticked && ticked_photos() > 0; }
};

// An EXIF date "yyyy:mm:dd hh:mm:ss" as a local time; invalid when it is
// malformed or the camera left it blank.
QDateTime exif_time(const QByteArray& text);
// A picture's title in the memo: its file name without the extension.
QString picture_title(const QString& path);
// A memo's title: the name of the folder the photos came from, else
// "yyyy/mm/dd の写真". Folders a camera names (DCIM, 100CANON) say nothing
// of the day and are passed over for the folder above them, up to `chosen`.
QString proposal_title(const QString& photos_folder, const QString& chosen, const QString& date);

// One proposal a day, newest day first, the photos of each in the order they
// were taken; a day of more than image_capacity photos becomes several
// proposals. Photos the notebook holds are unticked; a day of nothing else too.
std::vector<proposal> propose(std::vector<photo> photos, const QString& chosen_folder);

inline const QString merge_too_large = QStringLiteral("一つのメモに入る画像は100枚までです。");
// Proposal k takes the photos of proposal k + 1 and its older date; its title
// and categories stay. Empty when done, else why not.
QString merge_with_next(std::vector<proposal>& proposals, int k);

// The memo a proposal becomes: its ticked photos in order, titled by their names.
memo_fields fields_of(const proposal& p);
// Registers it as the editor's 登録 of a new memo does: whole, or not at all.
save_result register_proposal(shared_state& s, const proposal& p,
                              const std::function<QDateTime()>& clock = now);

} // namespace store::import
