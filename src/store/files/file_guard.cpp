#include "store/files/file_guard.h"

#include "store/files/backups.h"
#include "store/files/file_signature.h"
#include "store/files/system_reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

using signature = file_signature;

struct known_file {
    signature sig;
    bool has_hash = false;
    size_t hash = 0;
};

size_t hash_of(const QByteArray& bytes) { return qHashBits(bytes.constData(), size_t(bytes.size()), 0x70656c69u); }

struct registry {
    QMutex lock;
    QHash<QString, known_file> files;
    std::vector<file_notice> notices;
};

registry& the_registry()
{
    static registry r;
    return r;
}

QString key_of(const QString& path) { return QDir::cleanPath(path); }

const QStringList& watched_names()
{
    static const QStringList names = {index_file, settings_file, bunrui1_file, bunrui2_file};
    return names;
}

QString changed_message(const QString& path, const QString& copy)
{
    return QStringLiteral("ファイル「%1」は、ペリオの起動中に他のプログラムによって変更されていました。\n"
                          "変更された内容は「%2」に残し、ペリオの内容を「%1」に書き込みました。")
        .arg(native(path), native(copy));
}

QString deleted_message(const QString& path)
{
    return QStringLiteral("ファイル「%1」は、ペリオの起動中に他のプログラムによって削除されていました。\n"
                          "ペリオの内容で「%1」を作り直しました。")
        .arg(native(path));
}

void add_notice(file_notice n)
{
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    r.notices.push_back(std::move(n));
}

// The dated name, with -2, -3 ... when several copies fall in one second.
QString dated_name(const QString& path, const QDateTime& when, int attempt)
{
    QString name = conflict_copy_name(path, when);
    if (attempt > 1) {
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        name.insert(dot > slash ? dot : name.size(), QStringLiteral("-%1").arg(attempt));
    }
    return name;
}

// Moves the file at `from` to a new dated name beside `path` without ever
// replacing a file; returns the name, or `from` when no name could be taken.
QString keep_under_dated_name(const QString& path, const QByteArray& from)
{
    const QDateTime when = file_clock_now();
    for (int attempt = 1; attempt <= 99; ++attempt) {
        const QString name = dated_name(path, when, attempt);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                        RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // No atomic no-replace here: a link never replaces either.
            if (::link(from.constData(), QFile::encodeName(name).constData()) == 0) {
                ::unlink(from.constData());
                return name;
            }
        }
        if (errno != EEXIST)
            break;
    }
    return QFile::decodeName(from);
}

bool same_content(const QByteArray& path, const known_file& k)
{
    if (!k.has_hash)
        return false;
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    return f.error() == QFileDevice::NoError && hash_of(bytes) == k.hash;
}

void remember(const QString& key, const QByteArray& target, const struct stat& ours, size_t hash)
{
    known_file k;
    struct stat now {};
    // Replaced again within this instant: remember our own file, so that the
    // next write finds the difference.
    k.sig = ::stat(target.constData(), &now) == 0 && now.st_ino == ours.st_ino && now.st_dev == ours.st_dev
                ? signature_of(now)
                : signature_of(ours);
    k.has_hash = true;
    k.hash = hash;
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    r.files.insert(key, k);
}


std::optional<known_file> known_of(const QString& key)
{
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    const auto it = r.files.constFind(key);
    if (it == r.files.constEnd())
        return std::nullopt;
    return *it;
}

bool no_swap_here(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// One write of a watched file: the finished temporary file and its target.
struct write_job {
    QString path;
    QString key;
    QByteArray temp;
    QByteArray target;
    known_file known;
    struct stat ours {};
    size_t hash = 0;

    void done() const { remember(key, target, ours, hash); }
    void changed_elsewhere(const QString& copy) const
    {
        add_notice({file_notice::kind::changed_elsewhere, path, copy, changed_message(path, copy)});
    }
    void deleted_elsewhere() const
    {
        add_notice({file_notice::kind::deleted_elsewhere, path, QString(), deleted_message(path)});
    }
};

// After the swap the version that stood at the path is under the temporary
// name: dropped when it is the one this run knew, else kept under a dated name.
void settle_swapped(const write_job& j, const struct stat& before, bool there)
{
    struct stat old {};
    const bool old_ok = ::stat(j.temp.constData(), &old) == 0;
    bool same = there && old_ok && old.st_ino == before.st_ino && old.st_dev == before.st_dev &&
                old.st_size == before.st_size && same_time(old.st_mtim, before.st_mtim) &&
                unchanged(signature_of(before), j.known.sig);
    if (!same)
        same = j.known.sig.exists && same_content(j.temp, j.known);
    if (same) {
        ::unlink(j.temp.constData());
    } else {
        j.changed_elsewhere(keep_under_dated_name(j.path, j.temp));
    }
    j.done();
}

constexpr int try_again = -1;      // the file appeared meanwhile
constexpr int no_atomic_swap = -2; // this file system cannot swap

// Swapped, not renamed over: whatever stands at the path at this very
// instant ends up under the temporary name, and nothing is lost. Returns 0,
// an errno, try_again or no_atomic_swap.
int try_swap(const write_job& j)
{
    struct stat before {};
    const bool there = ::stat(j.target.constData(), &before) == 0;
    // A swap would take a folder standing in the way; a rename refuses it.
    if (there && S_ISDIR(before.st_mode))
        return EISDIR;
    if (::renameat2(AT_FDCWD, j.temp.constData(), AT_FDCWD, j.target.constData(), RENAME_EXCHANGE) == 0) {
        settle_swapped(j, before, there);
        return 0;
    }
    if (errno != ENOENT)
        return no_swap_here(errno) ? no_atomic_swap : errno;
    if (::renameat2(AT_FDCWD, j.temp.constData(), AT_FDCWD, j.target.constData(), RENAME_NOREPLACE) == 0) {
        if (j.known.sig.exists)
            j.deleted_elsewhere();
        j.done();
        return 0;
    }
    if (errno == EEXIST)
        return try_again;   // made meanwhile: swap with it
    return no_swap_here(errno) ? no_atomic_swap : errno;
}

// A second name for the file at `target` under a new dated name beside
// `path`; empty, with the errno, when none could be made.
QString link_under_dated_name(const QString& path, const QByteArray& target, int& error)
{
    const QDateTime when = file_clock_now();
    for (int n = 1; n <= 99; ++n) {
        const QString name = dated_name(path, when, n);
        if (::link(target.constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST) {
            error = errno;
            return QString();
        }
    }
    error = EEXIST;
    return QString();
}

// A file system without atomic swaps: keep a second name of the other
// version before renaming over it.
int replace_without_swap(const write_job& j)
{
    struct stat before {};
    const bool there = ::stat(j.target.constData(), &before) == 0;
    if (there && !unchanged(signature_of(before), j.known.sig) && !same_content(j.target, j.known)) {
        int error = 0;
        const QString copy = link_under_dated_name(j.path, j.target, error);
        if (copy.isEmpty())
            return error;
        j.changed_elsewhere(copy);
    } else if (!there && j.known.sig.exists) {
        j.deleted_elsewhere();
    }
    if (::rename(j.temp.constData(), j.target.constData()) != 0)
        return errno;
    j.done();
    return 0;
}

// Puts the finished temporary file at the path: renamed over it when this
// run knows nothing of the file, else swapped and what it replaced settled.
int put_in_place(write_job& j, const std::optional<known_file>& known)
{
    if (::stat(j.temp.constData(), &j.ours) != 0)
        return errno;
    if (!known) {
        // Never read nor written in this run: nothing to compare with.
        if (::rename(j.temp.constData(), j.target.constData()) != 0)
            return errno;
        j.done();
        return 0;
    }
    j.known = *known;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int r = try_swap(j);
        if (r == no_atomic_swap)
            return replace_without_swap(j);
        if (r != try_again)
            return r;
    }
    return EAGAIN;
}

} // namespace

QString conflict_copy_name(const QString& path, const QDateTime& when)
{
    const QFileInfo info(path);
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    return info.path() + QLatin1Char('/') + base + QLatin1Char('-') + stamp +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void tell_file_notice(file_notice n) { add_notice(std::move(n)); }

std::vector<file_notice> take_file_notices()
{
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    std::vector<file_notice> out;
    out.swap(r.notices);
    return out;
}

bool offers_reload(const file_notice& n)
{
    return n.what == file_notice::kind::changed_elsewhere && QFileInfo(n.path).fileName() == index_file;
}

QString reload_question(const file_notice& n)
{
    return n.message + QStringLiteral("\n\n他のプログラムが変更した内容でメモの一覧を読み込み直しますか？\n"
                                      "（どちらを選んでも、両方の内容がファイルに残ります。）");
}

namespace file_guard {

QString unused_dated_name(const QString& path)
{
    const QDateTime when = file_clock_now();
    QString name = dated_name(path, when, 1);
    for (int attempt = 2; QFileInfo::exists(name) && attempt <= 99; ++attempt)
        name = dated_name(path, when, attempt);
    return name;
}

bool unchanged_since_known(const QString& path)
{
    struct stat st {};
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    const auto it = r.files.constFind(key_of(path));
    return it != r.files.constEnd() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           unchanged(signature_of(st), it->sig);
}

bool rewrites_same(const QString& path, const QByteArray& bytes)
{
    const std::optional<known_file> known = known_of(key_of(path));
    if (!known || !known->sig.exists || !known->has_hash || known->hash != hash_of(bytes))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && unchanged(signature_of(st), known->sig);
}

bool watched(const QString& path) { return watched_names().contains(QFileInfo(path).fileName()); }

void note_read(const QString& path, int fd, const QByteArray& bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    known_file k;
    k.sig = signature_of(st);
    k.has_hash = true;
    k.hash = hash_of(bytes);
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    r.files.insert(key_of(path), k);
}

void note_missing(const QString& path)
{
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    r.files.insert(key_of(path), known_file{});
}

void forget_all()
{
    registry& r = the_registry();
    QMutexLocker l(&r.lock);
    r.files.clear();
    r.notices.clear();
}

int replace(const QString& path, const QByteArray& temp, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    if (!watched(path))
        return ::rename(temp.constData(), target.constData()) == 0 ? 0 : errno;

    write_job j;
    j.path = path;
    j.key = key_of(path);
    j.temp = temp;
    j.target = target;
    j.hash = hash_of(bytes);
    return put_in_place(j, known_of(j.key));
}

} // namespace file_guard
} // namespace store
