#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <ctime>
#include <optional>
#include <vector>

// A memo folder copied from a FAT disk or from Windows may name its files in
// another letter case ("MEMO/M0000012.TXT"). They are read under any case;
// the program still writes its own names.
namespace store {

// The memo files of a notebook spelt otherwise than the program spells them,
// as the folders held them when this was made. Looking one up touches no disk.
class memo_spellings {
public:
    explicit memo_spellings(const QString& app_dir);
    // Existing files that stand for the memo file at path (as memo_text_path
    // or image_list_path give it), other than path itself, in the order they
    // are tried: the program's memo folder first, then by name.
    QStringList others(const QString& path) const;
    bool none() const { return by_name_.isEmpty(); }
    // Whether the folders still look as they did when this was made.
    bool current() const;
    // The same spellings, the folders' state taken again.
    memo_spellings restamped() const;
    // The same spellings when of the folders only the notebook folder changed
    // and it holds the same memo folders; none otherwise.
    std::optional<memo_spellings> after_notebook_folder_change() const;

private:
    struct folder_state {
        QString path;
        dev_t dev = 0;
        ino_t ino = 0;
        timespec mtime{};
        timespec ctime{};
    };
    static bool unchanged(const folder_state& f);

    QString app_dir_;
    QStringList candidates_;   // entries of the notebook folder named like its memo folder
    std::vector<folder_state> folders_;
    QHash<QString, QStringList> by_name_;   // lower-case file name -> paths
};

// The file a memo file's path stands for: the path itself when it exists,
// else a file whose folder and name differ from it only in letter case, else
// the path unchanged. A missing file costs a few stats: the spellings are kept
// while the notebook folder and its memo folders stay unchanged.
QString memo_file_on_disk(const QString& path);
// Whether the notebook folder holds a memo folder spelt otherwise ("MEMO").
bool has_other_memo_folder(const QString& app_dir);
// The other spellings only: files a save or a deletion of the memo takes with
// it, or they would show again once the program's own file is gone.
QStringList other_memo_file_spellings(const QString& path);
// The program wrote or removed memo files of its own names, having looked up
// their other spellings just before: the kept spellings still hold (the
// program's own names are not among them), and the next lookup need not read
// a memo folder of tens of thousands of files again.
void own_memo_files_changed(const QString& app_dir);

} // namespace store
