#include "store/files/backups.h"

#include "store/files/system_reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

std::function<QDateTime()>& clock_override()
{
    static std::function<QDateTime()> c;
    return c;
}

// The day each notebook was last backed up (or tried) in this run, so that
// later writes of the day cost one comparison. Writes come from any thread.
QHash<QString, QString>& done_days()
{
    static QHash<QString, QString> d;
    return d;
}
std::mutex done_days_mutex;

QString why(int error) { return system_reason(error); }

QString cannot_write(const QString& path, int error)
{
    return QStringLiteral("バックアップ「%1」を作成できませんでした。\n%2").arg(native(path), why(error));
}

// Writes a copy flushed to the disk; returns 0 or an errno.
int copy_file(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return errno ? errno : EIO;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return EIO;
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    return write_flush_close(fd, bytes);
}

void remove_folder(const QString& path) { QDir(path).removeRecursively(); }

const QStringList& backed_up_names()
{
    static const QStringList names = {index_file, bunrui1_file, bunrui2_file};
    return names;
}

// Room for today first: the oldest days beyond the kept ones go, and
// folders left by a cut backup or removal. A day is renamed away before it
// is emptied, so no half backup ever carries a day's name, and a kill
// anywhere never leaves more than the kept days.
void make_room(const QString& folder)
{
    static const QRegularExpression day_name(QStringLiteral("^\\d{8}$"));
    static const QRegularExpression left_over(QStringLiteral("^\\d{8}\\.[A-Za-z0-9]{6}$"));
    QStringList days;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (day_name.match(name).hasMatch())
            days.append(name);
        else if (left_over.match(name).hasMatch())
            remove_folder(folder + QLatin1Char('/') + name);
    }
    while (days.size() > backup_days_kept - 1) {
        const QByteArray old = QFile::encodeName(folder + QLatin1Char('/') + days.takeFirst());
        QByteArray away = old + ".XXXXXX";
        if (!::mkdtemp(away.data()))
            break;
        if (::rename(old.constData(), away.constData()) != 0) {
            ::rmdir(away.constData());
            break;
        }
        remove_folder(QFile::decodeName(away));
    }
}

// The day's folder, built under a temporary name and renamed when whole, so
// that it appears at once with every file in it.
result copy_day(const QString& app_dir, const QString& final_path)
{
    QByteArray temp = QFile::encodeName(final_path) + ".XXXXXX";
    if (!::mkdtemp(temp.data()))
        return result::failure(cannot_write(final_path, errno));
    const QString temp_path = QFile::decodeName(temp);
    ::chmod(temp.constData(), 0755);
    for (const QString& name : backed_up_names()) {
        if (!QFileInfo::exists(app_dir + name))
            continue;
        const int error = copy_file(app_dir + name, temp_path + QLatin1Char('/') + name);
        if (error != 0) {
            remove_folder(temp_path);
            return result::failure(cannot_write(final_path + QLatin1Char('/') + name, error));
        }
    }
    if (::rename(temp.constData(), QFile::encodeName(final_path).constData()) != 0) {
        const int error = errno;
        remove_folder(temp_path);
        if (error != EEXIST && error != ENOTEMPTY)
            return result::failure(cannot_write(final_path, error));
    }
    return {};
}

} // namespace

QDateTime file_clock_now() { return clock_override() ? clock_override()() : now(); }

void set_file_clock(std::function<QDateTime()> clock)
{
    clock_override() = std::move(clock);
    std::lock_guard<std::mutex> lock(done_days_mutex);
    done_days().clear();
}

bool backup_tried_today(const QString& app_dir)
{
    const QString day = file_clock_now().toString(QStringLiteral("yyyyMMdd"));
    std::lock_guard<std::mutex> lock(done_days_mutex);
    return done_days().value(app_dir) == day;
}

void try_backup_again(const QString& app_dir)
{
    std::lock_guard<std::mutex> lock(done_days_mutex);
    done_days().remove(app_dir);
}

bool is_backed_up_file(const QString& path) { return backed_up_names().contains(QFileInfo(path).fileName()); }

QString backup_path(const QString& app_dir, const QString& day)
{
    return app_dir + backup_folder + QLatin1Char('/') + day;
}

result make_daily_backup(const QString& app_dir)
{
    const QString day = file_clock_now().toString(QStringLiteral("yyyyMMdd"));
    {
        std::lock_guard<std::mutex> lock(done_days_mutex);
        if (done_days().value(app_dir) == day)
            return {};
        // Tried once a day: a folder that cannot be written is reported once, not at every save.
        done_days().insert(app_dir, day);
    }

    const QString folder = app_dir + backup_folder;
    const QString final_path = backup_path(app_dir, day);
    if (QFileInfo::exists(final_path))
        return {};
    bool any = false;
    for (const QString& name : backed_up_names())
        any = any || QFileInfo::exists(app_dir + name);
    if (!any)
        return {};
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
        return result::failure(cannot_write(folder, errno));
    make_room(folder);
    return copy_day(app_dir, final_path);
}

} // namespace store
