/*
 * Backs the picture picker. It builds a drive list from the file-system root, the mounted volumes
 * a user browses and the home folder, and maps a folder to the drive that holds it by the longest
 * matching root. It also walks folders, lists their entries, and checks a chosen file before it is
 * registered or deleted. Paths use "/" and are compared after trailing slashes are stripped, so
 * "/media/x/" and "/media/x" meet. The picker's run-wide values live in one function-local static,
 * which reset_picker_run overwrites with defaults.
 */
#include "store/pictures/picker.h"

#include "store/files/cp932.h"
#include "store/pictures/picture_names.h"
#include "store/table/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace store {

// Built on first call and shared by the whole process; callers change it in place through the
// returned reference.
picker_values& picker_run()
{
    static picker_values values;
    return values;
}

void reset_picker_run() { picker_run() = picker_values{}; }

namespace {

// Strips every trailing "/" but keeps a lone "/": "/a//" becomes "/a", and "/" stays "/".
QString without_trailing_separator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Compares whole components: with root "/a", "/a/b" is under it but "/ab" is not. Root "/" holds
// every absolute path. Both arguments must already be free of trailing slashes.
bool under(const QString& folder, const QString& root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool is_user_volume(const QString& root, const QByteArray& fs_type)
{
    static const QList<QByteArray> pseudo = {
        "proc",    "sysfs",      "devtmpfs", "devpts",  "tmpfs",    "ramfs",   "cgroup",     "cgroup2",
        "securityfs", "pstore",  "debugfs",  "tracefs", "configfs", "fusectl", "mqueue",     "hugetlbfs",
        "bpf",     "autofs",     "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "squashfs",
        "overlay_internal", "fuse.portal", "fuse.gvfsd-fuse", "nfsd", "sunrpc"};
    // The root is accepted before the type list is consulted, so "/" is offered even when it sits
    // on tmpfs or an overlay.
    if (root == QLatin1String("/"))
        return true;
    if (pseudo.contains(fs_type))
        return false;
    static const QStringList system_places = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                              QStringLiteral("/dev"),  QStringLiteral("/run"),
                                              QStringLiteral("/boot"), QStringLiteral("/snap"),
                                              QStringLiteral("/var"),  QStringLiteral("/etc"),
                                              QStringLiteral("/usr"),  QStringLiteral("/tmp")};
    // Removable media mount under /run/media on some systems.
    if (under(root, QStringLiteral("/run/media")))
        return true;
    // Reached only after /run/media has been let through, so removable media survive the /run
    // exclusion. Any other mount under a listed system folder is dropped.
    for (const QString& place : system_places)
        if (under(root, place))
            return false;
    return true;
}

std::vector<drive> list_drives()
{
    // "/" is placed first, so position 0 is always the file-system root, and a later volume
    // mounted at "/" is skipped as already known.
    std::vector<drive> drives{{QStringLiteral("/"), QStringLiteral("/")}};
    auto known = [&](const QString& root) {
        for (const drive& d : drives)
            if (d.root == root)
                return true;
        return false;
    };
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = without_trailing_separator(v.rootPath());
        // Skips invalid volumes, roots already listed (such as bind mounts of one root), roots
        // that are not folders here, and pseudo or system volumes.
        if (!v.isValid() || known(root) || !QFileInfo(root).isDir() || !is_user_volume(root, v.fileSystemType()))
            continue;
        const QString label = v.displayName();
        // Shows the label with its root, as "USB (/media/u/USB)", or just the root when the label
        // is empty or equals the root.
        drives.push_back({label.isEmpty() || label == root ? root : label + QStringLiteral(" (") + root + QLatin1Char(')'),
                          root});
    }
    const QString home = without_trailing_separator(QDir::homePath());
    // Home is appended last, and only when no volume already has it as its root.
    if (!known(home))
        drives.push_back({QStringLiteral("ホーム (") + home + QLatin1Char(')'), home});
    return drives;
}

int drive_of(const QString& folder, const std::vector<drive>& drives)
{
    const QString f = without_trailing_separator(folder);
    int best = -1;
    // The longest root wins, so "/media/u/USB/pics" goes to the drive at /media/u/USB rather than
    // to "/" at position 0, which matches every absolute path.
    for (size_t i = 0; i < drives.size(); ++i)
        if (under(f, drives[i].root) && (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    return best;
}

QString drive_folder(int position, const std::vector<drive>& drives, const QString& current_folder)
{
    if (position < 0 || size_t(position) >= drives.size())
        return {};
    // With drives "/" and "/media/u/USB" and current folder "/media/u/USB/pics/", position 1 gives
    // "/media/u/USB/pics" and position 0 gives "/".
    if (drive_of(current_folder, drives) == position)
        return without_trailing_separator(current_folder);
    return drives[size_t(position)].root;
}

QString with_separator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QStringList folder_chain(const QString& root, const QString& folder)
{
    const QString r = without_trailing_separator(root);
    const QString f = without_trailing_separator(folder);
    // A folder outside root yields a one-element chain holding only the stripped folder.
    if (!under(f, r))
        return {f};
    QStringList chain{r};
    const QString rest = f.mid(r.size());
    QString at = r;
    // For root "/home/u" and folder "/home/u/a/b/", rest is "/a/b" and the chain is "/home/u",
    // "/home/u/a", "/home/u/a/b". For root "/", with_separator avoids a doubled slash.
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = with_separator(at) + part;
        chain.append(at);
    }
    return chain;
}

QStringList sub_folders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QStringList folder_files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Climbs one component at a time: "/a/b/c", then "/a/b", "/a", "/". A relative name without a
// slash jumps straight to "/". An empty input returns empty.
QString nearest_existing_folder(const QString& folder)
{
    QString at = without_trailing_separator(folder);
    while (!at.isEmpty()) {
        if (QFileInfo(at).isDir())
            return at;
        if (at == QLatin1String("/"))
            break;
        const int slash = at.lastIndexOf(QLatin1Char('/'));
        at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
    }
    return {};
}

bool folder_can_be_opened(const QString& folder)
{
    const QFileInfo info(folder);
    // Listing a folder needs read permission and entering it needs execute permission, so both are
    // required.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString general_date_time(const QDateTime& t)
{
    // Written as a Japanese desktop writes it, whatever the locale.
    return t.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

// The checks run in a fixed order and the first failure is returned, so an empty title is reported
// before any file problem. folder is joined to the name as is, so it must already end in "/".
register_check check_register(const QString& title, const QString& folder, const QString& chosen_name, int listed,
                              const std::function<bool(const QString&)>& readable)
{
    const QString path = folder + chosen_name;
    if (title.isEmpty())
        return {register_refusal::no_title, {}};
    if (!is_picture_name(chosen_name))
        return {register_refusal::no_picture, {}};
    // A count equal to image_capacity is already refused.
    if (listed >= image_capacity)
        return {register_refusal::list_full, {}};
    if (!QFileInfo(path).isFile())
        return {register_refusal::missing, {}};
    // A file that only carries a picture's name would leave an empty picture in the memo.
    if (!readable(path))
        return {register_refusal::not_a_picture, {}};
    // A line break in the path would shift every later picture of the memo by one line.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return {register_refusal::line_break, {}};
    // A path or title code page 932 cannot hold would keep the memo from being saved.
    if (const QString bad = cp932::unmappable_chars(path); !bad.isEmpty())
        return {register_refusal::unmappable_path, bad};
    if (const QString bad = cp932::unmappable_chars(title); !bad.isEmpty())
        return {register_refusal::unmappable_title, bad};
    return {};
}

delete_outcome delete_picture_file(const QString& path)
{
    const QFileInfo info(path);
    // A dangling symlink does not exist for QFileInfo but can still be removed, which is why
    // isSymLink is tested as well.
    if (!info.exists() && !info.isSymLink())
        return delete_outcome::failed;
    // A file without its owner's write permission is read-only: it is kept,
    // also for a user whom the system would let delete it.
    if (!info.isSymLink() && !(info.permissions() & QFileDevice::WriteOwner))
        return delete_outcome::refused;
    QFile file(path);
    // Any removal the system rejects is reported as refused, not failed.
    if (!file.remove())
        return delete_outcome::refused;
    return delete_outcome::deleted;
}

} // namespace store
