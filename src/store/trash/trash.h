#pragma once
#include "store/files/data_files.h"
#include "store/table/state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The trash: deleted memos are moved, not removed. The folder gomi/ holds each
// deleted memo's text and image list files under their own names and
// gomi/gomi.dat, the deleted records: the seven index lines and the time of
// deletion, eight lines a memo, oldest deletion first.
//
// Moving memos in or out changes two indexes, which cannot be replaced
// together. gomi/tochu.dat, written before and removed after each move, says
// what was under way. The notebook's index decides which side a memo is on,
// and its files follow: moved out of memo/ only after the index stops naming
// the memo, moved into memo/ before the index names it again. recover_trash,
// run before every trash operation, completes or rolls back a move that was
// cut, so that each memo is in exactly one place, notebook or trash, with its
// files. Start-up needs none of this: whatever the index names has its files
// in memo/ at every instant.
namespace store {

inline const QString trash_folder = QStringLiteral("gomi");
inline const QString trash_index_file = QStringLiteral("gomi.dat");
inline const QString trash_journal_file = QStringLiteral("tochu.dat");
constexpr int trash_record_lines = 8;

struct trashed_memo {
    memo_rec memo;     // as in the index; memo_no names its files in the trash
    QString deleted;   // yyyy/mm/dd hh:nn:ss
    // Not a record the program writes (cut short, bytes that are not code
    // page 932, a number that names no memo): listed, never put back.
    bool damaged = false;
};

QString trash_path(const QString& app_dir, const QString& name = QString());
QString trashed_text_path(const QString& app_dir, const vvalue& memo_no);
QString trashed_image_list_path(const QString& app_dir, const vvalue& memo_no);

struct trash_list {
    std::vector<trashed_memo> memos;   // oldest deletion first
    QString error;                     // gomi.dat exists but cannot be read
};
trash_list read_trash(const QString& app_dir);
// A file in gomi.dat's form elsewhere (a sync engine's copy of it).
trash_list read_trash_file(const QString& path);
// Adds records to gomi.dat after those it holds, files untouched: a merge
// takes the deletions another copy of the trash knew of.
result add_trash_records(const QString& app_dir, const std::vector<trashed_memo>& records);
// Pictures named by a trashed memo's image list.
int trashed_picture_count(const QString& app_dir, const vvalue& memo_no);

// Completes or rolls back a move into or out of the trash that was cut.
result recover_trash(const QString& app_dir);

// Moves the memos at these positions of memo_table (1-based) into the trash:
// their files, their records out of memo_table and the index file, into
// gomi.dat. All or nothing: on failure memo_table, both indexes and every
// file are as they were, and the message names the file that stood in the way.
result move_to_trash(shared_state& s, std::vector<int> positions,
                     const std::function<QDateTime()>& clock = now);

struct restore_result {
    result r;
    std::vector<vvalue> restored;   // their numbers in memo_table
    QStringList renumbered;         // "12 → 41" for a number taken meanwhile
    QString warning;                // restored, but the trash could not be tidied yet
};
// Puts chosen trashed memos (as read_trash gave them) back into memo_table at
// their places in its order, with their numbers and files, and rewrites the
// index. All or nothing, as move_to_trash. Damaged records stay in the trash.
restore_result restore_from_trash(shared_state& s, const std::vector<trashed_memo>& chosen);

// Removes every trashed memo and its files for good.
result empty_trash(const QString& app_dir);

// Numbers are never given twice: the trash's numbers count as given.
void raise_counter_from_trash(shared_state& s);

// For tests: called with a step's name between the steps of every move into
// or out of the trash, of emptying and of recovery; a hook that throws stops
// the operation there with the disk as a kill would leave it.
void set_trash_step_hook(std::function<void(const char* step)> hook);

// Added to the deletion's warnings, which say a deleted memo is gone for good:
// it is, once the trash is emptied.
inline const QString can_restore_hint = QStringLiteral("ただし、ごみ箱を空にするまでは、［ﾌｧｲﾙ］の［ごみ箱］から元に戻せます。");

} // namespace store
