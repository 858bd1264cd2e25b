#pragma once
#include "store/merge/conflict_copies.h"
#include "store/pictures/image_list.h"
#include "store/table/state.h"

#include <QString>
#include <QStringList>
#include <vector>

// What a conflict copy of the index holds that the notebook does not, memo by
// memo. There is no common ancestor on disk, so what changed where is told
// from the update times: the newest time of the memos both versions hold
// alike is taken as the moment they parted, and a memo updated after it on
// both sides is changed on both. A deletion is told only by the trash, which
// the sync engine carries too; a memo missing from one side that the trash
// does not explain is kept.
namespace store {

// One version of a memo: its record and its two files.
struct memo_version {
    memo_rec rec;
    QString text;
    image_list pictures;
    QString text_file;   // the file the text was read from ("" for none)
    QString list_file;
};

enum class memo_change {
    added_there,     // only in the copy: taken over
    restored_there,  // deleted here, changed there afterwards: taken back
    changed_there,   // changed in the copy only: its version replaces ours
    deleted_there,   // deleted there (its record is in the trash as ours is): dropped
    only_here,       // missing there, not explained by the trash: kept
    same_number,     // two memos under one number: the copy's gets a new one
    changed_both,    // changed on both sides: the user chooses
    trashed_there,   // in a copy of the trash only: its record added to the trash
};

struct merge_item {
    memo_change what = memo_change::added_there;
    qint64 memo_no = 0;
    memo_version here;    // the notebook's version (empty for added_there)
    memo_version there;   // the copy's version (empty for deleted_there, only_here)
    QString deleted;      // trashed_there: when it was deleted there
};

// What the user chose for a memo changed on both sides. leave keeps this
// version; the other stays in the copy in the trash folder, and copies of the
// memo's own files stay where they are, to be offered again.
enum class merge_choice { leave, keep_here, keep_there, keep_both };

struct merge_plan {
    QString index_copy;                   // "" when the notebook's index is compared with itself
    std::vector<conflict_copy> copies;    // the copies this merge settles
    std::vector<merge_item> items;
    QStringList new_bunrui1;              // names in the copies missing from the lists
    QStringList new_bunrui2;
    std::vector<qint64> kept_before;      // memos a merge cut short took under a new number: their files' copies are settled
    qint64 highest_number = 0;            // the highest memo number the copies give
    QStringList refused;                  // damaged copies, left in place: why, for the user
    bool empty() const;
    // Nothing the notebook lacks: the copies can go to the trash folder unasked.
    bool nothing_to_take() const;
};

// Compares the notebook with the conflict copies found in its folder: the
// first copy of the index and every copy of the other data files. A copy of
// the trash's index tells deletions made there, and its records the trash
// lacks are added to it; nothing is taken out of the trash.
merge_plan plan_merge(const shared_state& s, const std::vector<conflict_copy>& found);

struct merge_outcome {
    result r;
    int taken = 0;                 // memos added, changed or brought back
    int dropped = 0;               // memos deleted there, dropped here
    QStringList renumbered;        // "12 → 41"
    QStringList left;              // numbers of the memos left as they are
};

// Applies a plan: every change that does not collide, and for each memo
// changed on both sides the choice at its place among the changed_both items.
// Memo files first, then the category files and the index, each through the
// safe write and the day's backup; then the settled copies go to the trash
// folder. On a failed write the notebook is as it was.
merge_outcome apply_merge(shared_state& s, const merge_plan& p, const std::vector<merge_choice>& choices);

} // namespace store
