#include "store/notebook/write_leftovers.h"

#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/files/folder_names.h"
#include "store/trash/trash.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// A data file's name and the six letters or digits the safe write adds; a
// conflict copy is written the same way.
const QString notebook_temp =
    QStringLiteral("^((pelio|bunrui[12]|pathmap|basho|gazou)(-\\d{8}-\\d{6}(-\\d+)?)?\\.(dat|ini))\\.[A-Za-z0-9]{6}$");
const QString memo_temp = QStringLiteral("^([mg]\\d{7,}\\.txt)\\.[A-Za-z0-9]{6}$");
const QString trash_temp = QStringLiteral("^((gomi|tochu)\\.dat)\\.[A-Za-z0-9]{6}$");

bool older(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec < b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// A temporary file's name is its target's and a dot and six letters or
// digits: only names with a dot seven from the end can be one.
bool may_be_temporary(const char* name, size_t length)
{
    return length > 7 && name[length - 7] == '.';
}

void remove_in(const QString& folder, const QString& pattern)
{
    const QRegularExpression temp(pattern);
    for (const QString& name : names_in(folder, may_be_temporary)) {
        const QRegularExpressionMatch m = temp.match(name);
        if (!m.hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const QString target = folder + QLatin1Char('/') + m.captured(1);
        struct stat left {}, file {};
        if (::lstat(path.constData(), &left) != 0 || !S_ISREG(left.st_mode))
            continue;
        if (file_guard::watched(target) && ::stat(QFile::encodeName(target).constData(), &file) == 0 &&
            older(left, file))
            continue;
        ::unlink(path.constData());
    }
}

bool year_name(const char* name, size_t length)
{
    return length == 4 && std::strspn(name, "0123456789") == 4;
}

bool month_name(const char* name, size_t length)
{
    return length == 2 && std::strspn(name, "0123456789") == 2;
}

// A picture's copy cut short: "写真.jpg.Ab12Cd.part".
bool may_be_copy_temporary(const char* name, size_t length)
{
    return length > 12 && std::strcmp(name + length - 5, ".part") == 0 && name[length - 12] == '.';
}

// The copies into pictures/yyyy/mm/ that a crash cut short.
void remove_copy_leftovers(const QString& app_dir)
{
    static const QRegularExpression temp(QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.part$"));
    const QString pictures = path_of(app_dir, QStringLiteral("pictures"));
    for (const QString& year : names_in(pictures, year_name)) {
        for (const QString& month : names_in(pictures + QLatin1Char('/') + year, month_name)) {
            const QString folder = pictures + QLatin1Char('/') + year + QLatin1Char('/') + month + QLatin1Char('/');
            for (const QString& name : names_in(folder, may_be_copy_temporary)) {
                const QByteArray path = QFile::encodeName(folder + name);
                struct stat left {};
                if (temp.match(name).hasMatch() && ::lstat(path.constData(), &left) == 0 && S_ISREG(left.st_mode))
                    ::unlink(path.constData());
            }
        }
    }
}

} // namespace

void remove_write_leftovers(const QString& app_dir)
{
    remove_copy_leftovers(app_dir);
    remove_in(app_dir, notebook_temp);
    remove_in(path_of(app_dir, memo_folder), memo_temp);
    remove_in(trash_path(app_dir), trash_temp);
}

} // namespace store
