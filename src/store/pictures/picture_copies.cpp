/*
 * Copies a picture into the notebook's month folder, or reuses a file there with the same content.
 * copy_into_notebook first keeps a source that already lies inside the notebook. Otherwise it
 * works out the month folder and looks for a same-size file with a matching SHA-256. Failing that,
 * it writes a temporary ".part" file and renames it to the first free numbered name. The rename
 * never replaces an existing file, so copies racing for one name end with distinct names. A
 * one-line setting file turns copying on or off.
 */
#include "store/pictures/picture_copies.h"

#include "store/files/system_reason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

QString cannot_copy(const QString& source, const QString& why)
{
    return QStringLiteral("画像「%1」をメモ帳のフォルダにコピーできませんでした。\n%2").arg(native(source), why);
}

// Returns an empty hash when the file cannot be opened or read; same_content then treats the file
// as no match.
QByteArray content_hash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

// A temporary file of a copy cut short: never taken for a picture.
bool is_temporary(const QString& name)
{
    // Matches the names write_temporary creates: a dot, six letters or digits, then ".part".
    static const QRegularExpression temp(QStringLiteral("\\.[A-Za-z0-9]{6}\\.part$"));
    return temp.match(name).hasMatch();
}

// A file of folder with the content of source, found by size first.
QString same_content(const QString& folder, const QString& source, qint64 size)
{
    // The source is hashed lazily: only when a candidate of equal size turns up, and at most once.
    // Hidden files are candidates too. Files are tried in name order and the first match is
    // returned.
    QByteArray source_hash;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.size() != size || is_temporary(f.fileName()))
            continue;
        if (source_hash.isEmpty())
            source_hash = content_hash(source);
        if (!source_hash.isEmpty() && content_hash(f.filePath()) == source_hash)
            return f.filePath();
    }
    return {};
}

// "name.jpg", then "name (2).jpg", "name (3).jpg" ...
QString numbered(const QString& name, int n)
{
    if (n < 2)
        return name;
    // A dot at position 0 is not an extension: ".jpg" with 3 gives ".jpg (3)", while "a.b.jpg"
    // with 2 gives "a.b (2).jpg".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("%1 (%2)").arg(name).arg(n);
    return QStringLiteral("%1 (%2)%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

QString random_letters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // Six characters drawn from the 62 letters and digits, the shape is_temporary recognizes.
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return out;
}

// Copies source into a new temporary file of folder; its path, or the errno.
int write_temporary(const QString& source, const QString& folder, const QString& name, QString& temp)
{
    // Returns 0 on success, with temp naming the finished file. After the temporary exists, any
    // error unlinks it. temp may be set even when the return value is nonzero.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st;
    ::fstat(in, &st);
    int out = -1;
    // O_EXCL fails on a name that is taken. Only EEXIST retries with new letters, up to 20 times;
    // any other error ends the loop.
    for (int tries = 0; out < 0 && tries < 20; ++tries) {
        temp = folder + name + QLatin1Char('.') + random_letters() + QStringLiteral(".part");
        out = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int err = 0;
    char buf[1 << 16];
    // Reads until end of file, retrying reads and writes interrupted by a signal. A short write
    // resumes where it stopped.
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                err = errno;
            else if (w > 0)
                done += w;
        }
        if (err)
            break;
    }
    // The copy keeps the photo's time: imports read a date from it.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    // fsync puts the content on disk before the file gets its final name. A failed close also
    // counts as an error.
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);
    if (err)
        ::unlink(QFile::encodeName(temp).constData());
    return err;
}

// Renames temp to path unless path exists; EEXIST when it does.
int place_without_replacing(const QString& temp, const QString& path)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(path);
    // RENAME_NOREPLACE refuses a taken name atomically with EEXIST. EINVAL or ENOSYS mean the flag
    // is unsupported, so the hard-link route below is used.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link fails on a taken name, as the rename would.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // When link fails for another reason, an existing target still gives EEXIST; otherwise a plain
    // rename is tried.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

bool load_copy_setting(const QString& app_dir)
{
    const lines_read l = read_line_file(path_of(app_dir, copy_setting_file));
    // The first line is trimmed, so " 1 " as written by save_copy_setting reads as on. A read
    // error or an empty file reads as off.
    return l.error.isEmpty() && !l.lines.isEmpty() && l.lines.first().trimmed() == QLatin1String("1");
}

result save_copy_setting(const QString& app_dir, bool on)
{
    return write_line_file(path_of(app_dir, copy_setting_file), {on ? QStringLiteral(" 1 ") : QStringLiteral(" 0 ")});
}

QString month_folder(const QString& app_dir, const QString& memo_date, const QDate& today)
{
    // Month 4 is padded to "04". A month outside 1..12 falls back to today's year and month. The
    // day is matched only by its shape.
    static const QRegularExpression written(QStringLiteral("^\\s*(\\d{4})/(\\d{1,2})/\\d{1,2}\\s*$"));
    const QRegularExpressionMatch m = written.match(memo_date);
    const bool dated = m.hasMatch() && m.captured(2).toInt() >= 1 && m.captured(2).toInt() <= 12;
    const QString year = dated ? m.captured(1) : QString::number(today.year());
    const int month = dated ? m.captured(2).toInt() : today.month();
    return path_of(app_dir, QStringLiteral("pictures/%1/%2/").arg(year).arg(month, 2, 10, QLatin1Char('0')));
}

copied_picture copy_into_notebook(const QString& app_dir, const QString& source, const QString& memo_date,
                                  const QDate& today)
{
    const QFileInfo info(source);
    const QString notebook = QFileInfo(app_dir).canonicalFilePath();
    // Canonical paths resolve symlinks, so a source reached through a link into the notebook stays
    // where it is. The added "/" stops a sibling folder whose name merely starts with the
    // notebook's from matching. When the notebook folder does not exist, its canonical path is
    // empty and this check is skipped.
    if (!notebook.isEmpty() && info.canonicalFilePath().startsWith(notebook + QLatin1Char('/')))
        return {source, {}};
    if (!info.isFile())
        return {{}, cannot_copy(source, QStringLiteral("ファイルが見つかりません。"))};
    const QString folder = month_folder(app_dir, memo_date, today);
    if (!QDir().mkpath(folder))
        return {{}, cannot_copy(source, QStringLiteral("フォルダ「%1」を作れません。").arg(native(folder)))};
    const QString same = same_content(folder, source, info.size());
    if (!same.isEmpty())
        return {same, {}, true};
    QString temp;
    if (const int err = write_temporary(source, folder, info.fileName(), temp))
        return {{}, cannot_copy(source, system_reason(err))};
    // Tries the name, then "name (2)", and so on. EEXIST moves to the next number; any other
    // error, or a name beyond 9999, gives up and removes the temporary.
    for (int n = 1;; ++n) {
        const QString path = folder + numbered(info.fileName(), n);
        const int err = place_without_replacing(temp, path);
        if (err == 0)
            return {path, {}};
        if (err != EEXIST || n > 9999) {
            ::unlink(QFile::encodeName(temp).constData());
            return {{}, cannot_copy(source, system_reason(err))};
        }
    }
}

} // namespace store
