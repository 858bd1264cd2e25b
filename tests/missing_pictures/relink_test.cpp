// Finding moved pictures by name and size over folder trees: the proposals,
// their counts, how a file of the same name elsewhere is told apart, that
// nothing on disk changes, and a stop.
#include "common/files.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/relink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using testfiles::put;

class relink_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString root;   // ends in "/"

    void file(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(root + path).path());
        put(root + path, content);
    }

    // Every file under root with its content hash and modification time.
    std::map<QString, QString> tree_state() const
    {
        std::map<QString, QString> out;
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            const QByteArray hash = QCryptographicHash::hash(testfiles::bytes(path), QCryptographicHash::Sha256);
            out[path] = QString::fromLatin1(hash.toHex()) + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        return out;
    }

    static const store::mapping_proposal* proposal_to(const store::tree_search& t, const QString& to)
    {
        for (const store::mapping_proposal& p : t.proposals)
            if (p.entry.to == to)
                return &p;
        return nullptr;
    }

    // Pictures of C:\Photos\2004\ and C:\Photos\2005\, gone from there.
    static std::vector<store::missing_folder> photos()
    {
        return {{QStringLiteral("C:\\Photos\\2004\\"),
                 {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, 3},
                {QStringLiteral("C:\\Photos\\2005\\"), {QStringLiteral("d.jpg"), QStringLiteral("e.jpg")}, 2}};
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        root = dir->path() + QStringLiteral("/");
    }

    void a_moved_tree_is_proposed_with_its_count_and_left_as_it_was()
    {
        file(QStringLiteral("disk/Photos/2004/A.JPG"), "aaa");   // another letter case
        file(QStringLiteral("disk/Photos/2004/b.jpg"), "bbbb");
        file(QStringLiteral("disk/Photos/2004/c.jpg"), "ccccc");
        file(QStringLiteral("disk/Photos/2005/d.jpg"), "dd");
        file(QStringLiteral("disk/Photos/2005/unrelated.jpg"), "u");
        file(QStringLiteral("disk/.hidden/e.jpg"), "e");   // a dot folder is not entered
        const auto before = tree_state();

        store::work_control control;
        const store::tree_search t =
            store::relink_by_name_and_size(photos(), {root + QStringLiteral("disk")}, control);
        QVERIFY(!t.stopped);
        QCOMPARE(int(t.proposals.size()), 1);
        QCOMPARE(t.proposals[0].entry.from, QStringLiteral("C:\\"));
        QCOMPARE(t.proposals[0].entry.to, root + QStringLiteral("disk/"));
        QCOMPARE(t.proposals[0].pictures, 4);
        QCOMPARE(control.done.load(), t.folders);

        // The proposal finds as many through the path map's own lookup.
        const store::mapping_count c = store::count_found(photos(), {}, t.proposals[0].entry);
        QCOMPARE(c.found, 4);
        QCOMPARE(c.pictures, 5);
        QVERIFY(tree_state() == before);
    }

    void a_file_of_the_same_name_elsewhere_counts_only_with_the_same_content_data()
    {
        QTest::addColumn<QByteArray>("a_there");   // a.jpg and b.jpg in the other folder
        QTest::addColumn<QByteArray>("b_there");
        QTest::addColumn<int>("other_count");      // 0: not proposed
        // The right folder holds a, b and c: "aaa", "bbbb", "ccccc".
        QTest::newRow("another size") << QByteArray("aaaa") << QByteArray("b") << 0;
        QTest::newRow("the same size, other content") << QByteArray("xyz") << QByteArray("wxyz") << 0;
        QTest::newRow("a copy of the same pictures") << QByteArray("aaa") << QByteArray("bbbb") << 2;
        QTest::newRow("one copy, one other") << QByteArray("aaa") << QByteArray("bbbX") << 1;
    }
    void a_file_of_the_same_name_elsewhere_counts_only_with_the_same_content()
    {
        QFETCH(QByteArray, a_there);
        QFETCH(QByteArray, b_there);
        QFETCH(int, other_count);
        file(QStringLiteral("new/2004/a.jpg"), "aaa");
        file(QStringLiteral("new/2004/b.jpg"), "bbbb");
        file(QStringLiteral("new/2004/c.jpg"), "ccccc");
        file(QStringLiteral("old/2004/a.jpg"), a_there);
        file(QStringLiteral("old/2004/b.jpg"), b_there);

        store::work_control control;
        const store::tree_search t = store::relink_by_name_and_size(
            photos(), {root + QStringLiteral("new"), root + QStringLiteral("old")}, control);
        QVERIFY(!t.proposals.empty());
        QCOMPARE(t.proposals[0].entry.from, QStringLiteral("C:\\Photos\\"));
        QCOMPARE(t.proposals[0].entry.to, root + QStringLiteral("new/"));
        QCOMPARE(t.proposals[0].pictures, 3);
        const store::mapping_proposal* other = proposal_to(t, root + QStringLiteral("old/"));
        QCOMPARE(other ? other->pictures : 0, other_count);
    }

    // A link, whose entry does not say what it names, is read in the walk as
    // that file: one to the right folder's picture counts as a copy, one to
    // another picture of the same size does not, one to nothing is passed over.
    void links_elsewhere_count_as_the_files_they_name()
    {
        file(QStringLiteral("new/2004/a.jpg"), "aaa");
        file(QStringLiteral("new/2004/b.jpg"), "bbbb");
        file(QStringLiteral("new/2004/c.jpg"), "ccccc");
        file(QStringLiteral("other/b.jpg"), "bbbX");
        QVERIFY(QDir().mkpath(root + QStringLiteral("old/2004")));
        QVERIFY(QFile::link(root + QStringLiteral("new/2004/a.jpg"), root + QStringLiteral("old/2004/a.jpg")));
        QVERIFY(QFile::link(root + QStringLiteral("other/b.jpg"), root + QStringLiteral("old/2004/b.jpg")));
        QVERIFY(QFile::link(root + QStringLiteral("gone.jpg"), root + QStringLiteral("old/2004/c.jpg")));

        store::work_control control;
        const store::tree_search t = store::relink_by_name_and_size(
            photos(), {root + QStringLiteral("new"), root + QStringLiteral("old")}, control);
        QVERIFY(!t.proposals.empty());
        QCOMPARE(t.proposals[0].entry.to, root + QStringLiteral("new/"));
        QCOMPARE(t.proposals[0].pictures, 3);
        const store::mapping_proposal* old = proposal_to(t, root + QStringLiteral("old/"));
        QVERIFY(old);
        QCOMPARE(old->pictures, 1);
    }

    // Folders holding as many of the names: the one whose folder names agree
    // with the stored folder's stands for it; where they agree as far,
    // copies that differ cannot be told apart and both are proposed.
    void folders_holding_as_many_are_told_apart_by_their_names()
    {
        file(QStringLiteral("x/2005/d.jpg"), "1");
        file(QStringLiteral("x/2005/e.jpg"), "22");
        file(QStringLiteral("y/2005/d.jpg"), "333");
        file(QStringLiteral("y/2005/e.jpg"), "4444");
        file(QStringLiteral("z/Photos/2004/a.jpg"), "a");
        file(QStringLiteral("z/Photos/2004/b.jpg"), "b");
        file(QStringLiteral("z/2009-05/a.jpg"), "other a");   // a camera's counter come round
        file(QStringLiteral("z/2009-05/b.jpg"), "other b");
        store::work_control control;
        const store::tree_search t = store::relink_by_name_and_size(photos(), {root}, control);
        QCOMPARE(int(t.proposals.size()), 3);
        for (const store::mapping_proposal& p : t.proposals)
            QCOMPARE(p.pictures, 2);
        QVERIFY(proposal_to(t, root + QStringLiteral("x/")));
        QVERIFY(proposal_to(t, root + QStringLiteral("y/")));
        QVERIFY(proposal_to(t, root + QStringLiteral("z/")));
    }

    void roots_are_walked_once_and_a_stop_ends_the_walk()
    {
        file(QStringLiteral("disk/Photos/2004/a.jpg"), "a");
        file(QStringLiteral("disk/Photos/2005/d.jpg"), "d");
        QVERIFY(QFile::link(root + QStringLiteral("disk"), root + QStringLiteral("disk/Photos/loop")));
        store::work_control control;
        const store::tree_search t = store::relink_by_name_and_size(
            photos(), {root + QStringLiteral("disk/"), root + QStringLiteral("disk/Photos"), root + QStringLiteral("gone")},
            control);
        QCOMPARE(t.folders, 4);   // disk, Photos, 2004, 2005
        QCOMPARE(int(t.proposals.size()), 1);
        QCOMPARE(t.proposals[0].pictures, 2);

        store::work_control stopped;
        stopped.stop = true;
        const store::tree_search none = store::relink_by_name_and_size(photos(), {root}, stopped);
        QVERIFY(none.stopped);
        QVERIFY(none.proposals.empty());
        QCOMPARE(none.folders, 0);
    }
};

QTEST_GUILESS_MAIN(relink_test)
#include "relink_test.moc"
