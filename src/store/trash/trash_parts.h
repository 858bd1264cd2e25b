#pragma once
#include "store/files/memo_files.h"
#include "store/trash/trash.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

// What the trash's operations share: the journal of a move under way, the
// memo files on both sides and how they are moved, and the sweep of the
// trash folder. Only the trash's own sources include this.
namespace store::trash_parts {

// Calls the tests' step hook, if one is set.
void step(const char* name);

inline const QString kind_into_trash = QStringLiteral("gomi");
inline const QString kind_restore = QStringLiteral("modosu");
inline const QString kind_empty = QStringLiteral("kara");

inline const QString cannot_move_to_trash = QStringLiteral("ファイル「%1」をごみ箱（「%2」）に移せませんでした。\n%3");
inline const QString cannot_restore = QStringLiteral("ファイル「%1」を「%2」に戻せませんでした。\n%3");

QString why(int error);
bool exists(const QString& path);
bool same_file(const QString& a, const QString& b);

// A memo number's numeric value (the " 12 " form is read without the general parser).
inline double number_of(const vvalue& v) { return v.numeric(); }
inline bool has_files(const vvalue& memo_no) { return number_of(memo_no) != 0; }

// A memo is known across both indexes by its number and its creation time,
// which no correction changes.
QString identity(const vvalue& memo_no, const QString& created);

// The memo's two files in the notebook and in the trash.
struct file_pair {
    QString notebook;
    QString trash;
};
// spellings: given when the files leave the notebook; a restore writes the
// program's own names.
std::vector<file_pair> file_pairs(const QString& app, const vvalue& notebook_no, const vvalue& trash_no,
                                  const memo_spellings* spellings = nullptr);

result write_trash(const QString& app, const std::vector<trashed_memo>& memos);

// What a move under way writes first: its kind, then for each memo its
// number in the notebook, its number in the trash and its creation time.
struct journal_entry {
    vvalue notebook_no;
    vvalue trash_no;
    QString created;
};
result write_journal(const QString& app, const QString& kind, const std::vector<journal_entry>& entries);
// The memos of a move into or out of the trash; an emptying names none.
std::vector<journal_entry> journal_entries(const QStringList& lines);

// Moves memo files to their names on the other side; on failure puts back
// what it moved and says which file could not be moved.
struct mover {
    struct move {
        QByteArray from;
        QByteArray to;
        bool linked;
    };
    std::vector<move> made;

    // keep_source: give the file a second name instead.
    result move_file(const QString& from, const QString& to, const QString& failure_text, bool keep_source = false);
    // Puts every moved file back; false when one could not be.
    bool undo();
};

// The table takes this order of versions; the counter counts the highest number given.
void take_in_order(shared_state& s, const std::vector<memo_versions::id>& order);
void raise_counter(shared_state& s, double highest);

} // namespace store::trash_parts
