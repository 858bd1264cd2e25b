/*
 * Decides whether a chosen export folder may receive an album, builds the new album in a hidden
 * staging folder beside it, and swaps the finished folder into place. Folder contents are judged
 * by name alone: top_files, sub_folders and pattern_for define every entry the writer may leave,
 * and only_album_entries, is_album_entry and remove_album all read those same lists. The expected
 * order is check_folder, then make_staging (which first clears crash leftovers), then writing into
 * the staging folder, then swap_in. swap_in checks the target again and clears any old album it
 * displaces with remove_album.
 */
#include "album_folder.h"

#include "store/files/data_files.h"
#include "store/files/system_reason.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace album_folder {
namespace {

// The only plain files allowed at an album's top; remove_album deletes exactly these names, so a
// name added here becomes both accepted and removable.
const QStringList top_files = {QStringLiteral("index.html"), QStringLiteral("style.css"), marker_name,
                               build_mark_name};

// Maps a sub-folder name to the file names allowed inside it. memo accepts 0000012.html and
// 0000012_2.html; bunrui1 and bunrui2 accept 001.html or 1234.html but not 01.html; pictures
// accepts 0000012-001.jpg; originals accepts 0000012-001.png, with an extension of one to five
// lowercase letters or digits; thumbs accepts 0000012.jpg.
const QRegularExpression& pattern_for(const QString& sub)
{
    static const QRegularExpression memo(QStringLiteral("^-?\\d+(_\\d+)?\\.html$"));
    static const QRegularExpression category(QStringLiteral("^\\d{3,}\\.html$"));
    static const QRegularExpression picture(QStringLiteral("^-?\\d+(_\\d+)?-\\d{3}\\.jpg$"));
    static const QRegularExpression original(QStringLiteral("^-?\\d+(_\\d+)?-\\d{3}\\.[a-z0-9]{1,5}$"));
    static const QRegularExpression thumb(QStringLiteral("^-?\\d+(_\\d+)?\\.jpg$"));
    // Never matches, so a sub-folder not listed below accepts no file at all.
    static const QRegularExpression none(QStringLiteral("(?!)"));
    if (sub == QLatin1String("memo"))
        return memo;
    if (sub == QLatin1String("bunrui1") || sub == QLatin1String("bunrui2"))
        return category;
    if (sub == QLatin1String("pictures"))
        return picture;
    if (sub == QLatin1String("originals"))
        return original;
    if (sub == QLatin1String("thumbs"))
        return thumb;
    return none;
}

const QStringList sub_folders = {QStringLiteral("memo"),     QStringLiteral("bunrui1"),
                                 QStringLiteral("bunrui2"),  QStringLiteral("pictures"),
                                 QStringLiteral("originals"), QStringLiteral("thumbs")};

QString errno_text(int e) { return store::system_reason(e); }

// Every entry of an album folder is one the writer makes, and no sub-folder
// holds a folder or link of its own.
bool only_album_entries(const QString& dir)
{
    const QDir d(dir);
    const auto entries = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Links are rejected before isDir or isFile are asked, because those would follow a link to
    // its target.
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            return false;
        if (e.isDir()) {
            if (!sub_folders.contains(e.fileName()))
                return false;
            // Only one level is read: a directory inside a sub-folder fails the isFile test, so
            // deeper trees are never accepted.
            QDirIterator it(e.filePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                const QFileInfo f = it.fileInfo();
                // Each file must match the pattern of the sub-folder it sits in, so 0000012.jpg is
                // accepted in thumbs but rejected in pictures.
                if (f.isSymLink() || !f.isFile() || !pattern_for(e.fileName()).match(f.fileName()).hasMatch())
                    return false;
            }
        } else if (!e.isFile() || !top_files.contains(e.fileName())) {
            return false;
        }
    }
    return true;
}

// The build folders of albums at target that a crash left behind: named as
// make_staging names them, marked as this program's (a cut build, or an old
// album swapped out and not yet removed), holding nothing else.
void remove_stale_builds(const QString& parent, const QString& name)
{
    // For a target named Album the pattern accepts .Album.new-aB3xY9, a build folder from
    // make_staging's mkdtemp, and .Album.new-aB3xY9.old, an old album set aside by swap_in's
    // two-rename path. The name is escaped so that dots or brackets in it match literally.
    const QRegularExpression build(QStringLiteral("^\\.%1\\.new-[A-Za-z0-9]{6}(\\.old)?$")
                                       .arg(QRegularExpression::escape(name)));
    const QDir d(parent);
    for (const QFileInfo& e : d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (e.isSymLink() || !build.match(e.fileName()).hasMatch())
            continue;
        const QDir b(e.filePath());
        // Either mark counts: a build in progress carries build_mark_name, while a folder set
        // aside by swap_in passed check_folder as an album and so holds marker_name.
        const bool marked =
            QFileInfo(b.filePath(build_mark_name)).isFile() || QFileInfo(b.filePath(marker_name)).isFile();
        // An unmarked or mixed folder is only passed to rmdir, which succeeds just when it is
        // empty, so foreign content beside the target is never deleted.
        if (marked && only_album_entries(e.filePath()))
            remove_album(e.filePath());
        else
            QDir().rmdir(e.filePath());   // made, and cut before its mark
    }
}

} // namespace

// Splits on '/' and accepts one or two parts only. index.html and pictures pass as one part, and
// pictures/0000012-001.jpg passes as two because its name fits that sub-folder's pattern.
// memo/a/b.html is refused, and so is /index.html, whose leading slash yields an empty first part.
bool is_album_entry(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() == 1)
        return top_files.contains(parts.at(0)) || sub_folders.contains(parts.at(0));
    if (parts.size() == 2)
        return sub_folders.contains(parts.at(0)) && pattern_for(parts.at(0)).match(parts.at(1)).hasMatch();
    return false;
}

// Cases are tried in order: blank path, missing, not a folder, a mount point, empty, a marked
// album made only of writer names, and otherwise foreign. An empty error in the result means the
// caller may proceed.
check check_folder(const QString& folder)
{
    check c;
    // A blank path returns with kind still missing but with an error set; that error is what
    // separates it from a truly missing folder, whose error stays empty.
    if (folder.trimmed().isEmpty()) {
        c.error = QStringLiteral("書き出し先のフォルダを指定して下さい。");
        return c;
    }
    QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    c.folder = info.absoluteFilePath();
    // A dangling link exists as a link but not as a target, so it falls through to the not_folder
    // case instead of being treated as missing.
    if (!info.exists() && !info.isSymLink()) {
        c.kind = state::missing;
        return c;
    }
    if (!info.isDir()) {
        c.kind = state::not_folder;
        c.error = QStringLiteral("「%1」はフォルダではありません。").arg(store::native(c.folder));
        return c;
    }
    // The album replaces the folder itself, not a link to it.
    c.folder = info.canonicalFilePath();
    // The new album is made beside the folder and renamed over it, which a
    // mounted drive's top folder cannot take.
    struct stat own {}, parent {};
    // Comparing st_dev of the folder and its parent detects a mount point: for a drive mounted at
    // /media/usb the folder's device differs from that of /media, and a rename from /media onto it
    // would cross file systems. If either stat fails, this test is skipped.
    if (::stat(QFile::encodeName(c.folder).constData(), &own) == 0 &&
        ::stat(QFile::encodeName(QFileInfo(c.folder).absolutePath()).constData(), &parent) == 0 &&
        own.st_dev != parent.st_dev) {
        c.kind = state::foreign;
        c.error = QStringLiteral("「%1」はドライブの最上位のフォルダなので、アルバムを書き出せません。\n"
                                 "中に新しいフォルダを作って指定して下さい。")
                      .arg(store::native(c.folder));
        return c;
    }
    const QDir d(c.folder);
    // Hidden and system entries count, so a folder holding only a dotfile is not empty.
    if (d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
        c.kind = state::empty;
        return c;
    }
    // Both the marker and the names must agree; a marker in a folder with any other entry still
    // leaves it foreign.
    if (QFileInfo(d.filePath(marker_name)).isFile() && only_album_entries(c.folder)) {
        c.kind = state::album;
        return c;
    }
    c.kind = state::foreign;
    c.error = QStringLiteral("フォルダ「%1」には、ペリオが書き出したアルバムではないファイルがあります。\n"
                             "空のフォルダか、新しいフォルダを指定して下さい。")
                  .arg(store::native(c.folder));
    return c;
}

// Returns the path of a fresh staging folder, or an empty string with the reason in error when
// error is given. The parent is created first if needed, because staging lives beside target so
// that swap_in can rename it.
QString make_staging(const QString& target, QString* error)
{
    const QFileInfo t(target);
    const QString parent = t.absolutePath();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("フォルダ「%1」を作れませんでした。").arg(store::native(parent));
        return {};
    }
    // Leftovers are cleared before the new folder exists, so the scan cannot match and remove the
    // folder made below.
    remove_stale_builds(parent, t.fileName());
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.") + t.fileName() + QStringLiteral(".new-XXXXXX"));
    // mkdtemp replaces the six X characters in place, so pattern becomes the real path. made keeps
    // errno from either step, with 0 meaning success.
    int made = ::mkdtemp(pattern.data()) ? 0 : errno;
    if (made == 0) {
        // The build mark is made with O_EXCL right after the folder, so from then on a crash
        // leaves a folder that remove_stale_builds recognises. If the mark cannot be made, the
        // empty folder is removed and the open's errno is reported.
        const int fd = ::open((pattern + '/' + QFile::encodeName(build_mark_name)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            made = errno;
            ::rmdir(pattern.constData());
        } else {
            ::close(fd);
        }
    }
    if (made != 0) {
        if (error)
            *error = QStringLiteral("フォルダ「%1」に書き込めませんでした。\n%2")
                         .arg(store::native(parent), errno_text(made));
        return {};
    }
    return QFile::decodeName(pattern);
}

// Deletes only names the writer makes. In each sub-folder that is not a link, it removes the
// regular files matching that sub-folder's pattern and then the sub-folder itself with rmdir. It
// then removes the top_files and finally dir; rmdir fails on anything left. A stray notes.txt in
// pictures keeps both pictures and dir, and the result is false, while every other album file is
// gone.
bool remove_album(const QString& dir)
{
    bool clean = true;
    const QDir d(dir);
    for (const QString& sub : sub_folders) {
        const QString path = d.filePath(sub);
        const QFileInfo info(path);
        // A sub-folder that is a link is skipped, not unlinked, so the final rmdir of dir fails
        // and the result is false.
        if (!info.exists() || info.isSymLink() || !info.isDir())
            continue;
        QDir s(path);
        const auto files = s.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& f : files) {
            if (f.isFile() && !f.isSymLink() && pattern_for(sub).match(f.fileName()).hasMatch())
                QFile::remove(f.filePath());
        }
        if (!d.rmdir(sub))
            clean = false;
    }
    for (const QString& name : top_files) {
        const QFileInfo f(d.filePath(name));
        if (f.isFile() && !f.isSymLink())
            QFile::remove(f.filePath());
    }
    if (!QDir().rmdir(dir))
        clean = false;
    return clean;
}

// Expects a complete staging folder from make_staging. There are three routes: a plain rename onto
// a missing or empty target; an atomic exchange with an old album; or, when the exchange is
// refused, moving the old album aside to staging plus .old and then renaming. A displaced old
// album is then cleared with remove_album, and anything left behind only sets warning, never the
// returned error.
QString swap_in(const QString& staging, const QString& target, QString* warning)
{
    // Finished: the album's own marker says so from here on.
    ::unlink(QFile::encodeName(QDir(staging).filePath(build_mark_name)).constData());
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    // A missing or empty folder is replaced by a plain rename.
    if (::rename(from.constData(), to.constData()) == 0)
        return {};
    // rename reports a non-empty target directory as ENOTEMPTY or EEXIST, depending on the system;
    // any other errno ends the swap.
    const int first = errno;
    if (first != ENOTEMPTY && first != EEXIST)
        return QStringLiteral("フォルダ「%1」を作れませんでした。\n%2").arg(store::native(target), errno_text(first));

    // Only an album this program wrote is ever moved aside.
    const check now = check_folder(target);
    if (now.kind != state::album)
        return now.error.isEmpty()
                   ? QStringLiteral("フォルダ「%1」を置き換えられませんでした。").arg(store::native(target))
                   : now.error;
    // An old album: exchange the two folders at once, so a browser sees the
    // old album or the new one and never a mixture.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        // File systems without the exchange: two renames, with a moment when
        // the folder is missing but never half written.
        const QByteArray aside = from + ".old";
        if (::rename(to.constData(), aside.constData()) != 0)
            return QStringLiteral("フォルダ「%1」を置き換えられませんでした。\n%2")
                .arg(store::native(target), errno_text(errno));
        // If the second rename fails, the old album is moved back to target so that the folder is
        // not left missing. e keeps the first errno, since the restoring rename may overwrite
        // errno.
        if (::rename(from.constData(), to.constData()) != 0) {
            const int e = errno;
            ::rename(aside.constData(), to.constData());
            return QStringLiteral("フォルダ「%1」を置き換えられませんでした。\n%2")
                .arg(store::native(target), errno_text(e));
        }
        // The .old name matches remove_stale_builds' pattern, so if something stays behind here, a
        // later export beside the same target tries again.
        if (!remove_album(QFile::decodeName(aside)) && warning)
            *warning = QStringLiteral("前のアルバムの一部が「%1」に残っています。").arg(store::native(QFile::decodeName(aside)));
        return {};
    }
    // After a successful exchange the old album sits at the staging path, so that path is the one
    // removed.
    if (!remove_album(staging) && warning)
        *warning = QStringLiteral("前のアルバムの一部が「%1」に残っています。").arg(store::native(staging));
    return {};
}

} // namespace album_folder
