/*
 * Recognises files beside the notebook's data files as conflict copies of them, and moves settled
 * copies into the trash folder. A name must match one of the copy naming patterns, and the base
 * name plus extension it yields must be a known data file of that folder. find_conflict_copies
 * scans the notebook folder, its memo folder and its trash folder this way. move_copy_to_trash
 * renames a copy into the trash folder without ever replacing a file there.
 */
#include "store/merge/conflict_copies.h"

#include "store/files/folder_names.h"
#include "store/files/system_reason.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace store {
namespace {

// Each pattern captures the original's base name and, apart, its extension.
const std::vector<QRegularExpression>& copy_patterns()
{
    // Built once and reused; the group for the extension may be empty.
    // "m0000012-11112222-333444-2.txt" matches only the last pattern and yields "m0000012.txt".
    static const std::vector<QRegularExpression> patterns = {
        // Syncthing: pelio.sync-conflict-20261213-101010-ABCDEF7.dat
        QRegularExpression(QStringLiteral("^(.+)\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}(\\.[^.]+)?$")),
        // Nextcloud: pelio (conflicted copy 2026-12-13 101010).dat, newer ones with the user's name
        QRegularExpression(
            QStringLiteral("^(.+) \\(conflicted copy (?:.+ )?\\d{4}-\\d\\d-\\d\\d \\d{6}\\)(\\.[^.]+)?$")),
        // Dropbox: pelio (laptop's conflicted copy 2026-12-13).dat, a second one that day "(1)"
        QRegularExpression(
            QStringLiteral("^(.+) \\(.+'s conflicted copy \\d{4}-\\d\\d-\\d\\d(?: \\(\\d+\\))?\\)(\\.[^.]+)?$")),
        // ペリオ's own: pelio-20261213-101010.dat, pelio-20261213-101010-2.dat
        QRegularExpression(QStringLiteral("^(.+)-\\d{8}-\\d{6}(?:-\\d+)?(\\.[^.]+)?$")),
    };
    return patterns;
}

std::optional<conflict_copy> original_of(const QString& app_dir, const QString& folder, const QString& original)
{
    // A memo file is "m" or "g", at least seven digits and ".txt": "m" is a memo text, "g" its
    // image list, and "m0000012.txt" is memo 12's text.
    static const QRegularExpression memo_file(QStringLiteral("^([mg])(\\d{7,})\\.txt$"));
    conflict_copy c;
    if (folder.isEmpty()) {
        if (original == index_file)
            c.kind = copy_kind::index;
        else if (original == bunrui1_file)
            c.kind = copy_kind::bunrui1;
        else if (original == bunrui2_file)
            c.kind = copy_kind::bunrui2;
        else if (original == settings_file)
            c.kind = copy_kind::settings;
        else
            return std::nullopt;
        c.original = path_of(app_dir, original);
        return c;
    }
    // In the trash folder only copies of the trash index count.
    if (folder == trash_folder) {
        if (original != trash_index_file)
            return std::nullopt;
        c.kind = copy_kind::trash_index;
        c.original = trash_path(app_dir, original);
        return c;
    }
    const QRegularExpressionMatch m = memo_file.match(original);
    if (folder != memo_folder || !m.hasMatch())
        return std::nullopt;
    c.kind = m.captured(1) == QLatin1String("m") ? copy_kind::memo_text : copy_kind::image_list;
    c.memo_no = m.captured(2).toLongLong();
    c.original = app_dir + folder + QLatin1Char('/') + original;
    return c;
}

} // namespace

std::optional<conflict_copy> recognise_conflict_copy(const QString& app_dir, const QString& folder,
                                                     const QString& name)
{
    for (const QRegularExpression& p : copy_patterns()) {
        const QRegularExpressionMatch m = p.match(name);
        if (!m.hasMatch())
            continue;
        // An unknown original lets the next pattern try, so a name matching several patterns is
        // taken by the first that leads to a real data file.
        std::optional<conflict_copy> c = original_of(app_dir, folder, m.captured(1) + m.captured(2));
        if (c) {
            c->path = (folder.isEmpty() ? app_dir : app_dir + folder + QLatin1Char('/')) + name;
            return c;
        }
    }
    return std::nullopt;
}

std::vector<conflict_copy> find_conflict_copies(const QString& app_dir)
{
    // Only names with a sign of a copy are matched: the memo folder holds thousands.
    auto may_be_copy = [](const char* name, std::size_t) {
        // Every pattern's name holds a '-' or a '(', so this cheap test drops most names before
        // any regex runs.
        return std::strchr(name, '-') != nullptr || std::strchr(name, '(') != nullptr;
    };
    std::vector<conflict_copy> found;
    for (const QString& folder : {QString(), memo_folder, trash_folder}) {
        const QString path = folder.isEmpty() ? app_dir : app_dir + folder;
        QStringList names = names_in(path, may_be_copy);
        names.sort();
        for (const QString& name : names) {
            if (!QFileInfo(path + QLatin1Char('/') + name).isFile())
                continue;
            if (std::optional<conflict_copy> c = recognise_conflict_copy(app_dir, folder, name))
                found.push_back(*c);
        }
    }
    // Index copies move to the front, and stable_partition keeps the sorted name order within both
    // groups.
    std::stable_partition(found.begin(), found.end(),
                          [](const conflict_copy& c) { return c.kind == copy_kind::index; });
    return found;
}

kept_in_trash move_copy_to_trash(const QString& app_dir, const QString& path)
{
    kept_in_trash k;
    const QString folder = trash_path(app_dir);
    if (!QDir().mkpath(folder)) {
        k.r = result::failure(QStringLiteral("フォルダ「%1」を作れませんでした。").arg(native(folder)));
        return k;
    }
    const QFileInfo info(path);
    // A trash index copy already sits in the trash folder, so settled_prefix keeps its new name
    // apart from every copy pattern.
    const bool in_trash = QFileInfo(info.path()) == QFileInfo(folder);
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1; attempt <= 99; ++attempt) {
        QString name = in_trash ? settled_prefix + info.fileName() : info.fileName();
        if (attempt > 1) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // From the second attempt "-N" goes before the last dot, or at the end when there is
            // none or the name starts with it: "x.txt" becomes "x-2.txt".
            name.insert(dot > 0 ? dot : name.size(), QStringLiteral("-%1").arg(attempt));
        }
        const QString to = folder + QLatin1Char('/') + name;
        const QByteArray target = QFile::encodeName(to);
        // RENAME_NOREPLACE makes a clash fail with EEXIST instead of overwriting the file already
        // there.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            k.path = to;
            return k;
        }
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // No atomic no-replace here: a link never replaces either.
            if (::link(from.constData(), target.constData()) == 0) {
                ::unlink(from.constData());
                k.path = to;
                return k;
            }
        }
        // Only a clash moves on to the next numbered name; any other error ends the attempts, and
        // the failure reports the last errno's reason.
        if (errno != EEXIST)
            break;
    }
    k.r = result::failure(QStringLiteral("ファイル「%1」をごみ箱（「%2」）に移せませんでした。\n%3")
                              .arg(native(path), native(folder), system_reason(errno)));
    return k;
}

} // namespace store
