// The safe write as the system sees it: the calls it makes, recorded in
// order by definitions of fsync and the renames in this program, which the
// store's code links to instead of the C library's (other libraries keep
// theirs). The new file reaches the disk before it takes the old one's
// place, and it keeps the old file's permission bits.
#include "common/files.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct call {
    QByteArray what;   // "fsync" or "rename"
    QByteArray path;   // the file synced, or the one renamed
    QByteArray to;
};
QList<call> calls;

QByteArray path_of_fd(int fd)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buffer,
                                 sizeof buffer - 1);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

} // namespace

extern "C" int fsync(int fd)
{
    calls.append({"fsync", path_of_fd(fd), {}});
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept
{
    calls.append({"rename", from, to});
    return int(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    calls.append({"rename", from, to});
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

class safe_write_test : public QObject {
    Q_OBJECT

private slots:
    void a_rewrite_is_flushed_before_it_replaces_the_file_and_keeps_its_mode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("read_before");   // the index known to this run: swapped in
        QTest::addColumn<int>("mode");
        QTest::newRow("the index, swapped in") << store::index_file << true << 0640;
        QTest::newRow("the index, renamed over") << store::index_file << false << 0600;
        QTest::newRow("the path map") << QStringLiteral("pathmap.dat") << false << 0660;
    }
    void a_rewrite_is_flushed_before_it_replaces_the_file_and_keeps_its_mode()
    {
        QFETCH(QString, name);
        QFETCH(bool, read_before);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + name;
        testfiles::put(path, testfiles::lines({"old"}));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        store::file_guard::forget_all();
        if (read_before) {
            shared_state tables;
            QVERIFY(store::load_index(path, tables).error.isEmpty());
        }

        calls.clear();
        const store::result r = store::write_line_file(path, {"new"});
        const QList<call> made = calls;
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(testfiles::bytes(path), testfiles::lines({"new"}));

        // The temporary file's rename onto the path, and its flush before it.
        const QByteArray target = QFile::encodeName(path);
        qsizetype renamed = -1;
        for (qsizetype i = 0; i < made.size() && renamed < 0; ++i)
            if (made[i].what == "rename" && made[i].to == target && made[i].path.startsWith(target + '.'))
                renamed = i;
        QVERIFY(renamed >= 0);
        const QByteArray temp = made[renamed].path;
        qsizetype flushed = -1;
        for (qsizetype i = 0; i < made.size() && flushed < 0; ++i)
            if (made[i].what == "fsync" && (made[i].path == temp || made[i].path == target))
                flushed = i;
        QVERIFY2(flushed >= 0, "the new file was never flushed to the disk");
        QVERIFY2(flushed < renamed, "the new file took the old one's place before it was on the disk");

        struct stat st {};
        QCOMPARE(::stat(target.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }
};

QTEST_GUILESS_MAIN(safe_write_test)
#include "safe_write_test.moc"
