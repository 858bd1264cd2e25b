/*
 * Finds picture files, dates them, and marks the ones the notebook already holds. known_pictures
 * gathers the stored paths from each memo's image list and indexes the files they resolve to by
 * size. holds matches the path first, then compares SHA-256 hashes of files of the same size,
 * keeping each hash it works out. scan_photos reads each file's head through the reader it is
 * given, uses the EXIF time or else the modification time, and asks known_pictures.
 */
#include "store/import/photo_scan.h"

#include "store/table/table_files.h"
#include "store/files/memo_files.h"
#include "store/pictures/image_list.h"
#include "store/pictures/picture_names.h"
#include "store/pictures/picture_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace store::import {

QStringList photo_files(const QString& folder, bool subfolders)
{
    QStringList out;
    // Without QDir::Hidden the iterator skips hidden entries. The sort below orders whole paths.
    QDirIterator it(folder, QDir::Files, subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (is_picture_name(it.fileName()))
            out.append(path);
    }
    out.sort();
    return out;
}

known_pictures known_pictures::of_notebook(const QString& app_dir, const QStringList& memo_numbers,
                                           const std::function<bool()>& stop)
{
    known_pictures k;
    for (const QString& number : memo_numbers) {
        // Checked before each memo; stopping returns what was gathered so far.
        if (stop && stop())
            break;
        // Reads the list file under whichever spelling of its name exists on disk.
        const QString list = memo_file_on_disk(image_list_path(app_dir, vvalue::from_text(number)));
        for (const picture_entry& p : read_image_list(list).pictures)
            k.add(p.path);
    }
    return k;
}

void known_pictures::add(const QString& stored_path)
{
    // A stored path met again is skipped before it is located, so each one is resolved once.
    if (paths_.contains(stored_path))
        return;
    paths_.insert(stored_path);
    const located_picture at = locate_picture(stored_path);
    // A path that cannot be found on disk still counts as held by name but is never compared by
    // content.
    if (!at.found())
        return;
    const QFileInfo info(at.path);
    if (info.isFile())
        by_size_.insert(info.size(), at.path);
}

void known_pictures::merge(const known_pictures& other)
{
    paths_.unite(other.paths_);
    // The contains check keeps a file seen by both readings from being listed twice under its
    // size.
    for (auto it = other.by_size_.cbegin(); it != other.by_size_.cend(); ++it)
        if (!by_size_.contains(it.key(), it.value()))
            by_size_.insert(it.key(), it.value());
}

namespace {

QByteArray content_hash(const QString& path)
{
    QFile f(path);
    // An unreadable file hashes to empty. Empty never counts as a match, below.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

} // namespace

bool known_pictures::holds(const QString& path, qint64 size)
{
    // Stored paths may use native separators, so both spellings are tried.
    if (paths_.contains(path) || paths_.contains(QDir::toNativeSeparators(path)))
        return true;
    // Only files of the same size are hashed, and a size with no held files settles the answer
    // without reading anything.
    const QList<QString> same_size = by_size_.values(size);
    if (same_size.isEmpty())
        return false;
    auto hash_of = [this](const QString& p) {
        auto it = hashes_.find(p);
        if (it == hashes_.end())
            it = hashes_.insert(p, content_hash(p));
        return it.value();
    };
    const QByteArray mine = hash_of(path);
    if (mine.isEmpty())
        return false;
    for (const QString& other : same_size)
        if (hash_of(other) == mine)
            return true;
    return false;
}

scan_result scan_photos(const QStringList& files, const head_reader& read_head, known_pictures& known,
                        const std::function<bool(int, int)>& progress)
{
    scan_result out;
    const int total = int(files.size());
    for (int i = 0; i < total; ++i) {
        const QString& path = files[i];
        const QFileInfo info(path);
        const head_facts head = read_head(path);
        if (!head.readable) {
            out.damaged.append(path);
        } else {
            photo p;
            p.path = path;
            p.size = info.size();
            p.taken = exif_time(head.taken);
            p.exif_date = p.taken.isValid();
            // The file's modification time stands in when the EXIF date is missing or invalid, and
            // exif_date records which one was used.
            if (!p.exif_date)
                p.taken = info.lastModified();
            p.known = known.holds(path, p.size);
            out.photos.push_back(std::move(p));
        }
        // Damaged files are counted too. Refusing stops after this file, keeping the photos
        // already read.
        if (progress && !progress(i + 1, total)) {
            out.stopped = true;
            break;
        }
    }
    return out;
}

QString damaged_message(const QStringList& damaged)
{
    QStringList names;
    for (const QString& p : damaged)
        names.append(QDir::toNativeSeparators(p));
    return QStringLiteral("次のファイルは画像として読めないので、取り込みません。\n") + names.join(QLatin1Char('\n'));
}

} // namespace store::import
