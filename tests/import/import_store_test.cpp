// Photos made into memos by day, on the store's side: dates read from the
// files' heads, the proposals, the photos the notebook holds, and the memos
// registered, checked on the notebook's files.
#include "photo_fixture.h"

#include "pictures/photo_head.h"
#include "store/files/cp932.h"
#include "store/import/photo_days.h"
#include "store/import/photo_scan.h"
#include "store/notebook/notebook.h"
#include "store/pictures/missing_pictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace store::import;

namespace {

// Adapts pictures::read_photo_head to the reader that scan_photos takes. Only two facts reach the
// scan: whether the head could be read, and the taken timestamp.
head_facts read_head(const QString& path)
{
    const pictures::photo_head h = pictures::read_photo_head(path);
    return {h.readable, h.taken};
}

// Reads the raw bytes, decodes them from CP932 and splits them on CRLF. An empty read gives an
// empty list. A trailing CRLF leaves an empty last part, which is dropped, so "a\r\nb\r\n" gives
// {"a", "b"}.
QStringList file_lines(const QString& path)
{
    QByteArray bytes = testfiles::bytes(path);
    if (bytes.isEmpty())
        return {};
    QStringList lines = cp932::decode(bytes).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A notebook folder opened as start-up opens it, and the trip beside it.
struct trip_notebook {
    QTemporaryDir dir;
    // The notebook's shared tables, which every store call below reads and changes.
    std::unique_ptr<shared_state> s = std::make_unique<shared_state>();
    fixture::trip trip;
    // The number the first memo registered by a test will get. It is one past the memo saved in
    // the constructor.
    int first_number = 0;

    // The notebook folder is created and the trip made before the notebook is opened. One memo is
    // then saved as a new memo (edit_mode::sinki) holding trip.known_copy, so later scans find
    // KNOWN.JPG already held. Any failure here stops the whole run through qFatal.
    trip_notebook()
    {
        const QString app = dir.path() + QStringLiteral("/notebook/");
        QDir().mkpath(app);
        trip = fixture::make_trip(dir.path());
        const store::notebook_report r = store::open_notebook(*s, app, {});
        if (!r.usable)
            qFatal("notebook not opened");
        store::memo_fields held;
        held.date = QStringLiteral("2024/01/01");
        held.bunrui1 = s->bunrui1_list[1];
        held.bunrui2 = s->bunrui2_list[1];
        held.title = QStringLiteral("前の旅行");
        held.pictures = {{trip.known_copy, QStringLiteral("写し")}};
        s->edit_mode = edit_mode::sinki;
        if (!store::save_memo(*s, held, 0).ok)
            qFatal("memo not saved");
        // If the held memo got number 1, the first imported memo is numbered 2, and the
        // new_records and pictures_of lookups start there.
        first_number = int(s->last_memo_no.numeric()) + 1;
    }
    QString app() const { return s->app_dir; }
    QString memo_file(char kind, int no) const
    {
        // Builds memo/<kind><number padded to seven digits>.txt, so kind 'g' with number 12 gives
        // memo/g0000012.txt.
        return app() + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
    }
    // The known set is rebuilt from the notebook's files on every call. After a registration it
    // therefore already includes the new memos, which a second import relies on.
    known_pictures known() const { return known_pictures::of_notebook(app(), store::memo_numbers(*s)); }
    scan_result scan()
    {
        known_pictures k = known();
        // Each call scans the trip folder afresh against the current known set, so repeated calls
        // reflect what was registered in between.
        return scan_photos(photo_files(trip.folder, true), read_head, k);
    }
    std::vector<proposal> proposals()
    {
        // Every proposal's categories are overwritten with bunrui1_list[1] and bunrui2_list[2].
        // The tests can then expect exactly those values in the index records.
        std::vector<proposal> ps = propose(scan().photos, trip.folder);
        for (proposal& p : ps) {
            p.bunrui1 = s->bunrui1_list[1];
            p.bunrui2 = s->bunrui2_list[2];
        }
        return ps;
    }
    // Skips proposals whose registers() is false. Any failed save ends the run with the store's
    // message. Returns how many memos were written.
    int register_all(const std::vector<proposal>& ps)
    {
        int n = 0;
        for (const proposal& p : ps) {
            if (!p.registers())
                continue;
            const store::save_result r = register_proposal(*s, p);
            if (!r.ok)
                qFatal("%s", qPrintable(r.message));
            ++n;
        }
        return n;
    }
    // The index records of the memos numbered from first_number on: date, title, categories.
    QStringList new_records() const
    {
        const QStringList lines = file_lines(app() + QStringLiteral("pelio.dat"));
        QStringList out;
        // pelio.dat is read as records of seven lines, and index 4 of each holds the memo number.
        // The i + 6 bound keeps only whole records, so a short tail is ignored.
        for (int i = 0; i + 6 < lines.size(); i += 7)
            if (lines[i + 4].trimmed().toInt() >= first_number)
                out << lines.mid(i, 4).join(QLatin1Char('|'));
        return out;
    }
    // The image list of a memo as "path title" pairs, paths by file name.
    QStringList pictures_of(int no) const
    {
        // The g-file alternates path and title lines. A pair such as "/tmp/x/trip/scan.bmp" and
        // "scan" becomes "scan.bmp scan". An odd last line is ignored.
        const QStringList lines = file_lines(memo_file('g', no));
        QStringList out;
        for (int i = 0; i + 1 < lines.size(); i += 2)
            out << QFileInfo(lines[i]).fileName() + QLatin1Char(' ') + lines[i + 1];
        return out;
    }
};

// Lists photo file names in proposal order. Unticked photos carry "(外)", so tick state can be
// compared in one list.
QStringList names_of(const proposal& p)
{
    QStringList out;
    for (const photo& x : p.photos)
        out << QFileInfo(x.path).fileName() + (x.ticked ? QString() : QStringLiteral("(外)"));
    return out;
}

// A photo with only a path under /photos and a taken time set. It lets propose be driven without
// any files on disk.
photo dated(const QString& name, const QDateTime& t)
{
    photo p;
    p.path = QStringLiteral("/photos/") + name;
    p.taken = t;
    return p;
}

} // namespace

class import_store_test : public QObject {
    Q_OBJECT

private slots:
    void the_head_of_a_photo_tells_its_date_and_whether_it_is_a_picture_data()
    {
        // BMP rows and JPEG rows without EXIF are readable but undated. Rows cut short or not a
        // picture at all are unreadable. In the first row DateTimeOriginal wins over DateTime.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QByteArray>("taken");
        QTest::newRow("DateTimeOriginal over DateTime")
            << fixture::camera_jpeg(fixture::at(3, 10, 5), Qt::red) << true << QByteArray("2024:05:03 10:05:00");
        QTest::newRow("DateTime alone")
            << fixture::camera_jpeg(fixture::at(4, 8), Qt::red, true) << true << QByteArray("2024:05:04 08:00:00");
        QTest::newRow("no EXIF block") << fixture::plain_jpeg(Qt::red) << true << QByteArray();
        QTest::newRow("BMP") << fixture::bmp(Qt::red) << true << QByteArray();
        QTest::newRow("scan before any frame") << QByteArray("\xFF\xD8\xFF\xDA\x00\x04xx", 8) << false << QByteArray();
        QTest::newRow("cut after the start marker") << QByteArray("\xFF\xD8\xFF", 3) << false << QByteArray();
        QTest::newRow("a text file") << QByteArray("not a picture at all") << false << QByteArray();
        QTest::newRow("EXIF block cut short")
            << fixture::camera_jpeg(fixture::at(3, 10), Qt::red).left(40) << false << QByteArray();
    }
    void the_head_of_a_photo_tells_its_date_and_whether_it_is_a_picture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QByteArray, taken);
        QTemporaryDir dir;
        // Every row is written under the name photo.jpg, so a BMP row is recognised by its content
        // rather than its extension.
        const QString path = fixture::put(dir.path(), QStringLiteral("photo.jpg"), bytes);
        const pictures::photo_head h = pictures::read_photo_head(path);
        QCOMPARE(h.readable, readable);
        QCOMPARE(h.taken, taken);
    }

    void a_trip_folder_becomes_one_proposal_a_day_newest_first()
    {
        trip_notebook n;
        const scan_result scan = n.scan();
        // BROKEN.JPG is the only damaged file; the remaining photos form the three proposals
        // below.
        QCOMPARE(scan.damaged, QStringList{n.trip.folder + QStringLiteral("/BROKEN.JPG")});
        QVERIFY(damaged_message(scan.damaged).contains(QStringLiteral("BROKEN.JPG")));
        const std::vector<proposal> ps = propose(scan.photos, n.trip.folder);
        QCOMPARE(int(ps.size()), 3);
        QCOMPARE(ps[0].date, QStringLiteral("2024/05/05"));
        // Days come newest first. Within a day the names appear in the order propose leaves them,
        // which for 2024/05/03 is not name order.
        QCOMPARE(names_of(ps[0]), (QStringList{QStringLiteral("NOEXIF.JPG"), QStringLiteral("scan.bmp")}));
        QCOMPARE(ps[1].date, QStringLiteral("2024/05/04"));
        // KNOWN.JPG is unticked because the notebook already holds a copy of it. Its day stays
        // ticked because IMG_0003.JPG is new.
        QCOMPARE(names_of(ps[1]), (QStringList{QStringLiteral("IMG_0003.JPG"), QStringLiteral("KNOWN.JPG(外)")}));
        QCOMPARE(ps[2].date, QStringLiteral("2024/05/03"));
        QCOMPARE(names_of(ps[2]), (QStringList{QStringLiteral("IMG_0002.JPG"), QStringLiteral("IMG_0001.JPG")}));
        for (const proposal& p : ps) {
            QCOMPARE(p.title, QStringLiteral("旅行"));
            QVERIFY(p.ticked);
        }
        QVERIFY(ps[1].photos[1].known);
        // NOEXIF.JPG still gets a day, but exif_date records that the day did not come from EXIF.
        QVERIFY(!ps[0].photos[0].exif_date);
        QVERIFY(ps[2].photos[0].exif_date);
    }

    void registering_the_trip_writes_three_whole_memos_and_a_second_import_proposes_nothing()
    {
        trip_notebook n;
        const std::vector<proposal> ps = n.proposals();
        QCOMPARE(n.register_all(ps), 3);
        const QString b1 = n.s->bunrui1_list[1], b2 = n.s->bunrui2_list[2];
        const QString kind = QLatin1Char('|') + b1 + QLatin1Char('|') + b2 + QLatin1Char('|');
        // Records appear in registering order, newest day first. The memo numbered first_number is
        // 2024/05/05, and first_number + 2 is 2024/05/03.
        QCOMPARE(n.new_records(), (QStringList{QStringLiteral("2024/05/05") + kind + QStringLiteral("旅行"),
                                               QStringLiteral("2024/05/04") + kind + QStringLiteral("旅行"),
                                               QStringLiteral("2024/05/03") + kind + QStringLiteral("旅行")}));
        const int no = n.first_number;
        QCOMPARE(n.pictures_of(no), (QStringList{QStringLiteral("NOEXIF.JPG NOEXIF"), QStringLiteral("scan.bmp scan")}));
        // KNOWN.JPG was unticked, so the 2024/05/04 memo holds only IMG_0003.JPG.
        QCOMPARE(n.pictures_of(no + 1), QStringList{QStringLiteral("IMG_0003.JPG IMG_0003")});
        QCOMPARE(n.pictures_of(no + 2),
                 (QStringList{QStringLiteral("IMG_0002.JPG IMG_0002"), QStringLiteral("IMG_0001.JPG IMG_0001")}));
        QVERIFY(!QFile::exists(n.memo_file('m', no)));
        // The image list stores the photo's path inside the trip folder.
        QCOMPARE(file_lines(n.memo_file('g', no)).first(), n.trip.folder + QStringLiteral("/NOEXIF.JPG"));

        // The second scan sees the three new memos through known(). Every photo is then known and
        // unticked, no proposal is ticked, nothing registers, and the index still has three new
        // records.
        for (const proposal& p : n.proposals()) {
            QVERIFY2(!p.ticked, qPrintable(p.date));
            for (const photo& x : p.photos)
                QVERIFY(x.known && !x.ticked);
        }
        QCOMPARE(n.register_all(n.proposals()), 0);
        QCOMPARE(n.new_records().size(), 3);
    }

    void unticked_and_merged_proposals_register_only_whole_memos_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("first_pictures");
        // Unticking NOEXIF.JPG leaves the top memo with scan.bmp alone. Unticking the top day
        // drops 2024/05/05 entirely.
        QTest::newRow("a photo unticked")
            << "photo" << QStringList{"2024/05/05", "2024/05/04", "2024/05/03"}
            << QStringList{QStringLiteral("scan.bmp scan")};
        QTest::newRow("a day unticked") << "day" << QStringList{"2024/05/04", "2024/05/03"}
                                        << QStringList{QStringLiteral("IMG_0003.JPG IMG_0003")};
        // Merging proposal 0 into the next keeps the next one's date, 2024/05/04, and puts its
        // photos ahead of the merged ones. The unticked KNOWN.JPG is not written.
        QTest::newRow("two days merged")
            << "merge" << QStringList{"2024/05/04", "2024/05/03"}
            << QStringList{QStringLiteral("IMG_0003.JPG IMG_0003"), QStringLiteral("NOEXIF.JPG NOEXIF"),
                           QStringLiteral("scan.bmp scan")};
    }
    void unticked_and_merged_proposals_register_only_whole_memos()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, records);
        QFETCH(QStringList, first_pictures);
        trip_notebook n;
        std::vector<proposal> ps = n.proposals();
        if (change == QLatin1String("photo"))
            ps[0].photos[0].ticked = false;
        else if (change == QLatin1String("day"))
            ps[0].ticked = false;
        else
            QCOMPARE(merge_with_next(ps, 0), QString());
        const int registered = n.register_all(ps);
        QCOMPARE(registered, records.size());
        QStringList dates;
        for (const QString& r : n.new_records())
            dates << r.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(dates, records);
        // Memo numbers are given in the order of registering: the first is the proposal on top.
        QCOMPARE(n.pictures_of(n.first_number), first_pictures);
        // Image lists exist for exactly the registered numbers, and none for the number after
        // them.
        for (int no = n.first_number; no < n.first_number + registered; ++no)
            QVERIFY(QFile::exists(n.memo_file('g', no)));
        QVERIFY(!QFile::exists(n.memo_file('g', n.first_number + registered)));
    }

    void a_day_of_more_than_a_hundred_photos_becomes_several_memos_and_merging_keeps_the_limit()
    {
        std::vector<photo> photos;
        // 205 photos on day 3, one second apart. Together with one photo on day 4, propose gives
        // four proposals: day 4 first, then day 3 split in time order into 100, 100 and 5 photos.
        for (int i = 0; i < 205; ++i)
            photos.push_back(dated(QStringLiteral("a%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                                   fixture::at(3, 8).addSecs(i)));
        photos.push_back(dated(QStringLiteral("late.jpg"), fixture::at(4, 8)));
        std::vector<proposal> ps = propose(photos, QStringLiteral("/photos"));
        QCOMPARE(int(ps.size()), 4);
        QCOMPARE(int(ps[1].photos.size()), 100);
        QCOMPARE(int(ps[3].photos.size()), 5);
        QCOMPARE(ps[1].photos.front().path, QStringLiteral("/photos/a000.jpg"));
        QCOMPARE(ps[3].photos.back().path, QStringLiteral("/photos/a204.jpg"));
        // Merging 0 into 1 would make 101 photos, and merging 2 into 3 would make 105. Both are
        // refused with merge_too_large and the list keeps four proposals.
        QCOMPARE(merge_with_next(ps, 0), merge_too_large);
        QCOMPARE(int(ps.size()), 4);
        QCOMPARE(merge_with_next(ps, 2), merge_too_large);
        QVERIFY(!merge_with_next(ps, 3).isEmpty());   // no neighbour below the last
        QCOMPARE(int(ps.size()), 4);
    }

    void a_proposal_is_titled_by_its_folder_unless_the_camera_named_it_data()
    {
        QTest::addColumn<QString>("photos");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("title");
        // The title is the name of the folder holding the photos. Camera folders (DCIM and below)
        // climb to the folder above them. If no named folder lies within the chosen one, or the
        // photos are at the root, the title falls back to "<date> の写真".
        QTest::newRow("the chosen folder") << "/home/u/京都" << "/home/u/京都" << "京都";
        QTest::newRow("a sub-folder") << "/home/u/旅/奈良" << "/home/u/旅" << "奈良";
        QTest::newRow("camera folders under a named one") << "/media/u/旅/DCIM/100CANON" << "/media/u/旅" << "旅";
        QTest::newRow("a camera card") << "/media/u/DCIM/100CANON" << "/media/u/DCIM" << "2024/05/03 の写真";
        QTest::newRow("the root") << "/" << "/" << "2024/05/03 の写真";
    }
    void a_proposal_is_titled_by_its_folder_unless_the_camera_named_it()
    {
        QFETCH(QString, photos);
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QCOMPARE(proposal_title(photos, chosen, QStringLiteral("2024/05/03")), title);
    }

    void the_notebook_holds_a_photo_by_its_path_or_by_its_size_and_content()
    {
        trip_notebook n;
        known_pictures k = n.known();
        const QString img1 = n.trip.folder + QStringLiteral("/IMG_0001.JPG");
        // A photo is held either by its own path or by matching a held file in both size and
        // content. KNOWN.JPG matches the copy from another path.
        QVERIFY(k.holds(n.trip.known_copy, QFileInfo(n.trip.known_copy).size()));
        QVERIFY(k.holds(n.trip.folder + QStringLiteral("/KNOWN.JPG"), QFileInfo(n.trip.known_copy).size()));
        QVERIFY(!k.holds(img1, QFileInfo(img1).size()));
        // The same size with other bytes is another photo.
        const QByteArray other = testfiles::bytes(n.trip.known_copy).replace(300, 1, "\x01");
        const QString lookalike = fixture::put(n.dir.path(), QStringLiteral("lookalike.jpg"), other);
        QVERIFY(!k.holds(lookalike, QFileInfo(lookalike).size()));
        // add makes a path held immediately, without rebuilding the set.
        k.add(img1);
        QVERIFY(k.holds(img1, QFileInfo(img1).size()));
    }

    void a_stopped_scan_keeps_what_it_read()
    {
        trip_notebook n;
        // An empty known set, so nothing is skipped as already held.
        known_pictures k;
        const QStringList files = photo_files(n.trip.folder, false);
        QCOMPARE(files.size(), 7);
        // The callback returns false once two files are done, so the scan stops there. Each file
        // read lands either in photos or in damaged, so the two lists together hold 2.
        const scan_result r = scan_photos(files, read_head, k, [](int done, int) { return done < 2; });
        QVERIFY(r.stopped);
        QCOMPARE(int(r.photos.size()) + r.damaged.size(), 2);
    }
};

QTEST_MAIN(import_store_test)
#include "import_store_test.moc"
