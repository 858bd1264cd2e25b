// Damaged files, failing writes and the single-instance lock, through the
// program's own start-up, windows and store readers.
#include "app/platform.h"
#include "categories/f_basyo.h"
#include "common/controls.h"
#include "common/failing_writes.h"
#include "common/files.h"
#include "fuzz/targets.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "store/notebook/category_ops.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/pictures/image_list.h"
#include "store/table/state.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;
using failing::folder_bytes;
using failing::full_disk;
using failing::set_unwritable;

namespace {

// Builds one index record of seven fields for memo `no`, with the memo number as the fifth field,
// padded with a space on each side. For example, 12 gives " 12 ".
QStringList memo_record(int no)
{
    return {"2001/02/03", "旅行", "その他", QStringLiteral("メモ%1").arg(no), QStringLiteral(" %1 ").arg(no),
            "2001/02/03 10:00:00", "2001/02/03 10:00:00"};
}

// Concatenates records 1 to `memos`, so the result has 7 × memos lines. For example, index_of(3)
// gives 21 lines for memos 1, 2 and 3.
QByteArray index_of(int memos)
{
    QStringList l;
    for (int i = 1; i <= memos; ++i)
        l += memo_record(i);
    return lines(l);
}

// Category names 分類1 to 分類count, one per line, used to test the boundary of the category files.
QByteArray names(int count)
{
    QStringList l;
    for (int i = 1; i <= count; ++i)
        l << QStringLiteral("分類%1").arg(i);
    return lines(l);
}

// Gives the same bytes for the same seed, so each garbage row fails or passes the same way on
// every run. Every byte is drawn from 0 to 255.
QByteArray garbage(int size, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}

} // namespace

// Each slot gets a fresh temporary program folder from init(). cleanup() restores write permission
// and releases the single-instance lock, so no test's state reaches the next.
class reliability_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The program folder, ending in '/', so that `app + file` is a path.
    QString app;
    pictures::picture_caches caches;   // the run's, outliving its windows
    // Paths made unwritable during the test, so that cleanup() can give their permission back even
    // when a check fails midway.
    QStringList unwritable;

    // Returns nullptr when Form_Load() refuses the start, which the tests read as a refused start.
    // The file guard is reset first so that this start does not carry over the guard's state from
    // an earlier start in this process.
    std::unique_ptr<Main_form> start()
    {
        store::file_guard::forget_all();
        auto form = std::make_unique<Main_form>(app, caches);
        if (!form->Form_Load())
            return nullptr;
        return form;
    }

    void make_unwritable(const QString& path)
    {
        // Skips rather than fails where permissions cannot take write access away, since the tests
        // that follow depend on it.
        if (!set_unwritable(path, true))
            QSKIP("this file system cannot make a file unwritable for this user");
        unwritable << path;
    }

    // Every message names a file or folder of the program's folder.
    void verify_messages_name_files(int at_least)
    {
        // `at_least` is a lower bound. Every message recorded so far, not just the new ones, must
        // hold the folder path in native separators and carry the program's title.
        QVERIFY(platform::shown_messages().size() >= at_least);
        for (const platform::shown_message& m : platform::shown_messages()) {
            QVERIFY2(m.text.contains(QDir::toNativeSeparators(app)), qPrintable(m.text));
            QCOMPARE(m.title, store::program_title);
        }
    }

private slots:
    void initTestCase()
    {
        platform::install_fonts();
        // Every message box is answered OK at once, so no test waits on a dialog, and each shown
        // message stays recorded in shown_messages().
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QLatin1Char('/');
        // Messages from an earlier test must not count toward this test's expected totals.
        platform::shown_messages().clear();
    }

    void cleanup()
    {
        for (const QString& p : unwritable)
            set_unwritable(p, false);
        unwritable.clear();
        // Without this release, the next test's start would be refused as a second instance.
        platform::release_single_instance();
    }

    // Files the program never writes itself, at start-up: no crash, no memo
    // dropped without a word, and what cannot be taken whole is refused with a
    // message naming it and left as it is.
    void damaged_files_at_start_up_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        // -2 means the expected count is worked out in the test body from how many records the
        // garbage begins.
        QTest::addColumn<int>("memos");        // -1: the start is refused
        QTest::addColumn<bool>("unchanged");   // exit writes the index back byte for byte

        const QByteArray one = index_of(1);
        // One full record plus a single line of a second one, giving 8 lines. The second memo is
        // expected and is completed with six empty lines, so 14 lines come back.
        QTest::newRow("index: 8 lines") << "pelio.dat" << index_of(1) + lines({"2002/01/01"}) << 2 << false;
        // Only the first six fields of memo 1, so the record is one line short and is completed
        // rather than dropped.
        QTest::newRow("index: 6 lines") << "pelio.dat" << lines(memo_record(1).mid(0, 6)) << 1 << false;
        // chopped(2) removes the final line end, the last two bytes.
        QTest::newRow("index: no line end at the end") << "pelio.dat" << one.chopped(2) << 1 << false;
        QTest::newRow("index: lone CR and LF line ends")
            << "pelio.dat" << QByteArray(one).replace("\r\n", "\n").replace(0, 1, "2") << 1 << false;
        // 30000 memos are taken and written back byte for byte, while 30001 refuse the start.
        // These two rows mark the boundary.
        QTest::newRow("index: 30000 memos") << "pelio.dat" << index_of(30000) << 30000 << true;
        QTest::newRow("index: 30001 memos") << "pelio.dat" << index_of(30001) << -1 << true;
        // Bytes that are invalid in code page 932 inside the date must survive the round trip
        // untouched (unchanged is true).
        QTest::newRow("index: bytes that are not code page 932")
            << "pelio.dat" << QByteArray(one).replace("2001", "\xff\x80\xa0\xfd") << 1 << true;
        QTest::newRow("index: a line of 4 MB") << "pelio.dat"
                                               << QByteArray(one).replace("メモ1", QByteArray(4 << 20, 'x')) << 1 << true;
        QTest::newRow("index: memo number not a number")
            << "pelio.dat" << QByteArray(one).replace(" 1 ", "abc") << 1 << true;
        QTest::newRow("index: memo number beyond every integer")
            << "pelio.dat" << QByteArray(one).replace(" 1 ", " 99999999999999999999999 ") << 1 << true;
        QTest::newRow("index: negative memo number") << "pelio.dat" << QByteArray(one).replace(" 1 ", "-5 ") << 1 << true;
        // The seed fixes the garbage, so the memo count derived from it stays the same from run to
        // run.
        QTest::newRow("index: binary garbage") << "pelio.dat" << garbage(5000, 1) << -2 << false;
        QTest::newRow("index: NUL bytes") << "pelio.dat" << QByteArray(700, '\0') << 1 << false;
        // 1000 names are taken, while 1001 in either category file refuse the start.
        QTest::newRow("category 1: 1000 names") << "bunrui1.dat" << names(1000) << 1 << false;
        QTest::newRow("category 1: 1001 names") << "bunrui1.dat" << names(1001) << -1 << false;
        QTest::newRow("category 2: 1001 names") << "bunrui2.dat" << names(1001) << -1 << false;
        QTest::newRow("category 2: binary garbage") << "bunrui2.dat" << garbage(3000, 2) << 1 << false;
        // A single line of one megabyte, made of one repeated byte, with no line end.
        QTest::newRow("category 1: a name of 1 MB") << "bunrui1.dat" << QByteArray(1 << 20, '\x82') << 1 << false;
        QTest::newRow("settings: empty") << "pelio.ini" << QByteArray() << 1 << false;
        QTest::newRow("settings: 3 lines") << "pelio.ini" << lines({" 4 ", " 0 ", " 300 "}) << 1 << false;
        QTest::newRow("settings: words for numbers")
            << "pelio.ini" << lines({" 4 ", "normal", "top", "left", "high", "wide", "grid"}) << 1 << false;
        QTest::newRow("settings: numbers beyond every screen")
            << "pelio.ini"
            << lines({" 99999999999999999999 ", " 0 ", " -99999999999999999999 ", " 99999999999999999999 ",
                      " 99999999999999999999 ", " 99999999999999999999 ", " 99999999999999999999 "})
            << 1 << false;
        QTest::newRow("settings: negative sizes")
            << "pelio.ini" << lines({" 4 ", " 0 ", " 0 ", " 0 ", "-5000 ", "-5000 ", "-5000 "}) << 1 << false;
        QTest::newRow("settings: window state 7") << "pelio.ini"
                                                  << lines({" 4 ", " 7 ", " 0 ", " 0 ", " 6975 ", " 9450 ", " 2295 "})
                                                  << 1 << false;
        QTest::newRow("settings: binary garbage") << "pelio.ini" << garbage(600, 3) << 1 << false;
    }
    // Writes the damaged file, plus a one-memo index when the file is another one. It starts the
    // program and checks either a refusal or the count, title, exit writes and a second silent
    // start.
    void damaged_files_at_start_up()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, memos);
        QFETCH(bool, unchanged);
        put(app + file, content);
        // Every row except the index rows still needs a valid index, so the refusals and counts
        // come only from the damaged file.
        if (file != store::index_file)
            put(app + store::index_file, index_of(1));
        if (memos == -2)   // as many memos as the garbage has started records
            memos = int((store::read_line_file(app + file).lines.size() + 6) / 7);
        QStringList first_read = store::read_line_file(app + file).lines;
        // Pads what was read up to whole records. For example, the 8-line row with 2 memos gets 6
        // empty lines, giving 14.
        if (file == store::index_file && memos >= 0)   // a record cut short is completed with empty lines
            first_read += QStringList(7 * memos - first_read.size(), QString());
        // Snapshot of every file's bytes, later compared with the state after a refusal or after
        // exit.
        const auto before = folder_bytes(app);

        auto f = start();
        if (memos < 0) {
            QVERIFY(!f);
            // Exactly one message, and it names the damaged file itself.
            QCOMPARE(platform::shown_messages().size(), 1);
            verify_messages_name_files(1);
            QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + file)));
            // Every file that was there is left as it was; only missing
            // first-run files may have been made.
            const auto after = folder_bytes(app);
            // Only files present before are compared, so first-run files created by the refused
            // start do not fail the check.
            for (auto i = before.begin(); i != before.end(); ++i)
                QVERIFY2(after.value(i.key()) == i.value(), qPrintable(i.key()));
            return;
        }
        QVERIFY(f);
        QCOMPARE(f->notebook().tables().memo_total, memos);
        QCOMPARE(f->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (%1件)").arg(memos));
        // No category table may hold more names than its capacity after loading, whatever the file
        // held.
        QVERIFY(f->notebook().tables().bunrui1_count <= category_capacity && f->notebook().tables().bunrui2_count <= category_capacity);
        // Closing the window writes the index and the settings. The checks that follow read what
        // the exit wrote.
        f->close();
        // For example, the 6-line row comes back as 7 lines and the 8-line row as 14.
        QCOMPARE(store::read_line_file(app + store::index_file).lines.size(), 7 * memos);
        QCOMPARE(store::read_line_file(app + store::settings_file).lines.size(), 7);
        // A file that already had its written form comes back byte for byte;
        // any other comes back with the same texts (line ends added, the code
        // page's duplicate forms written in one form).
        if (unchanged)
            QCOMPARE(bytes(app + store::index_file), before.value(store::index_file));
        // (The settings are written new from the window; their counter was
        // repaired from the index.)
        if (file != store::settings_file)
            QCOMPARE(store::read_line_file(app + file).lines, first_read);
        // The next start takes what this one wrote, without a word.
        platform::release_single_instance();
        // The next start must show nothing, so earlier messages are cleared and the lock from the
        // first start is released.
        platform::shown_messages().clear();
        f = start();
        QVERIFY(f);
        QCOMPARE(f->notebook().tables().memo_total, memos);
        QVERIFY(platform::shown_messages().isEmpty());
    }

    // Temporary files of writes a kill cut short are gone at the next start;
    // the version a cut swap replaced (older than its file, maybe another
    // program's) and files that only look alike stay.
    void what_cut_writes_left_is_removed_at_the_next_start()
    {
        QDir().mkpath(app + "memo");
        QDir().mkpath(app + "gomi");
        put(app + store::index_file, index_of(1));
        put(app + store::bunrui1_file, names(3));
        // Six-character suffixes on the program's own files, in the folder, memo/ and gomi/,
        // including a dated pelio-…dat name.
        const QStringList gone = {"pathmap.dat.Ab12Cd",        "pelio.dat.x9Y8z7",        "pelio.ini.Q1w2E3",
                                  "pelio-20240315-142233.dat.Qw3rTy", "memo/m0000001.txt.AAAAAA",
                                  "memo/g0000001.txt.b1b2b3", "gomi/gomi.dat.Zz9Zz9",   "gomi/tochu.dat.000000"};
        // Files that only look alike. One has a five-character suffix, one has a base the program
        // does not write, one sits in a folder where that name is not the program's, and one is
        // the backdated version below.
        const QStringList kept = {"bunrui1.dat.Ab12Cd", "pathmap.dat.Ab12C", "notes.txt.backup",
                                  "memo/x0000001.txt.Ab12Cd", "gomi/m0000001.txt.Ab12Cd"};
        for (const QString& f : gone + kept)
            put(app + f, "cut");
        QFile swapped(app + "bunrui1.dat.Ab12Cd");
        QVERIFY(swapped.open(QIODevice::ReadWrite));
        // Dated an hour earlier, so this copy is older than bunrui1.dat written just before it, as
        // the version replaced by a cut swap would be.
        QVERIFY(swapped.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        swapped.close();

        // The clean-up is expected to happen during start(), before any user action.
        auto f = start();
        QVERIFY(f);
        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(app + name), qPrintable(name));
        for (const QString& name : kept)
            QCOMPARE(bytes(app + name), QByteArray("cut"));
    }

    // The memo's own files, as the view pane, the editor and the search read them.
    void damaged_memo_files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pictures");   // image list: pictures taken
        QTest::addColumn<int>("dropped");    // image list: pictures reported as not taken
        QTest::addColumn<QString>("text");   // memo text

        // Each picture takes two lines, a path and a title. With `odd`, the last title is removed,
        // so 3 pictures give 5 lines.
        auto pictures = [](int n, bool odd) {
            QStringList l;
            for (int i = 1; i <= n; ++i)
                l << QStringLiteral("/写真/%1.jpg").arg(i) << QStringLiteral("題%1").arg(i);
            if (odd)
                l.removeLast();
            return lines(l);
        };
        QTest::newRow("image list: odd line count") << "g" << pictures(3, true) << 3 << 0 << QString();
        QTest::newRow("image list: 100 pictures") << "g" << pictures(100, false) << 100 << 0 << QString();
        // Pictures beyond 100 are counted in `dropped`, not taken: 150 gives 100 taken and 50
        // dropped.
        QTest::newRow("image list: 150 pictures") << "g" << pictures(150, false) << 100 << 50 << QString();
        QTest::newRow("image list: empty") << "g" << QByteArray() << 0 << 0 << QString();
        // -1 means the expected count is computed in the test body from the lines the garbage
        // splits into.
        QTest::newRow("image list: binary garbage") << "g" << garbage(4000, 4) << -1 << 0 << QString();
        // A 2 MB path with no title line still yields one picture and nothing dropped.
        QTest::newRow("image list: a path of 2 MB") << "g" << QByteArray(2 << 20, 'a') + "\r\n" << 1 << 0 << QString();
        QTest::newRow("memo text: empty") << "m" << QByteArray() << 0 << 0 << QString();
        QTest::newRow("memo text: one byte") << "m" << QByteArray("a") << 0 << 0 << "a";
        QTest::newRow("memo text: only CR") << "m" << QByteArray("\r") << 0 << 0 << QString();
        // A lone lead byte must come back as the single character given here, not be dropped, so
        // that writing it back keeps it.
        QTest::newRow("memo text: half a character") << "m" << QByteArray("\x82") << 0 << 0 << QString(QChar(0xF782));
        QTest::newRow("memo text: NEC form of a symbol")
            << "m" << QByteArray("\x87\x90\r\n") << 0 << 0 << QStringLiteral("≒");
        // "?" means the text is not compared. The test only checks that the read succeeds and that
        // the text round-trips.
        QTest::newRow("memo text: binary garbage") << "m" << garbage(9000, 5) << 0 << 0 << "?";
    }
    void damaged_memo_files()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, pictures);
        QFETCH(int, dropped);
        QFETCH(QString, text);
        store::file_guard::forget_all();
        QDir().mkpath(app + "memo");
        const QString path = app + "memo/" + file + "0000001.txt";
        put(path, content);
        if (file == QLatin1String("g")) {
            const store::image_list_read r = store::read_image_list(path);
            if (pictures < 0)
                pictures = int(std::min<qsizetype>((store::read_line_file(path).lines.size() + 1) / 2, 100));
            QCOMPARE(int(r.pictures.size()), pictures);
            QCOMPARE(r.dropped, dropped);
            // Damaged when pictures were dropped or the line count is odd.
            QCOMPARE(r.damaged, dropped > 0 || store::read_line_file(path).lines.size() % 2 != 0);
            // What was read writes back whole.
            QVERIFY(store::write_image_list(app + "copy", r.pictures).ok);
        } else {
            const store::text_read r = store::read_memo_text(path);
            QVERIFY(r.exists && r.error.isEmpty());
            if (text != QLatin1String("?"))
                QCOMPARE(r.text, text);
            // A correction can store it again as it was read.
            QVERIFY(store::write_memo_text(app + "copy", r.text).ok);
            // Reading the copy must give the same text, so nothing read is lost through
            // write_memo_text.
            QCOMPARE(store::read_memo_text(app + "copy").text, r.text);
        }
        // All three fuzz checks run on every row's bytes, whichever file the row describes.
        fuzz::check_image_list(reinterpret_cast<const uint8_t*>(content.constData()), size_t(content.size()));
        fuzz::check_memo_text(reinterpret_cast<const uint8_t*>(content.constData()), size_t(content.size()));
        fuzz::check_cp932(reinterpret_cast<const uint8_t*>(content.constData()), size_t(content.size()));
    }

    // Every input kept by the fuzzers, read again by its reader.
    void kept_fuzzing_cases()
    {
        int cases = 0;
        // Each fuzz target must have at least one seed, so a target cannot be added without a
        // case.
        for (const QString& target : fuzz::target_names())
            QVERIFY2(!QDir(QStringLiteral(FUZZ_DIR "/seeds/") + target).isEmpty(), qPrintable("no seeds for " + target));
        for (const char* kind : {"seeds", "regressions"}) {
            QDirIterator it(QStringLiteral(FUZZ_DIR) + "/" + kind, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // The target is the name of the folder holding the input, so seeds and regressions
                // sit in one subfolder per target.
                const QString target = QFileInfo(path).dir().dirName();
                const QByteArray b = bytes(path);
                const auto* d = reinterpret_cast<const uint8_t*>(b.constData());
                const size_t n = size_t(b.size());
                // A folder whose name has no registered reader yields an empty check and fails the
                // test before it is called.
                const fuzz::check_function check = fuzz::check_for(target);
                QVERIFY2(check, qPrintable("no reader for " + path));
                check(d, n);
                ++cases;
            }
        }
        // Guards against an empty or misplaced fuzz folder passing without reading anything.
        QVERIFY(cases >= 6);
    }

    void unwritable_program_folder_at_first_start()
    {
        // The folder is empty and unwritable, so the start's first-run writes all fail.
        make_unwritable(dir->path());
        auto f = start();
        QVERIFY(f);
        // The memo folder, the settings, the index with the welcome memo and
        // both category files: each named once.
        QCOMPARE(platform::shown_messages().size(), 5);
        // The start still succeeds, with its defaults in memory: nine names in category 1 and
        // seven entries in Combo2.
        verify_messages_name_files(5);
        QCOMPARE(f->notebook().tables().bunrui1_count, 9);
        QCOMPARE(ui(f).Combo2->count(), 7);
        f->close();
        // The exit's four failed writes add four more messages, making nine in total.
        QCOMPARE(platform::shown_messages().size(), 9);
        verify_messages_name_files(9);
        // Nothing at all, hidden files included, was left in the unwritable folder.
        QVERIFY(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    void full_disk_at_exit_keeps_every_old_file()
    {
        {
            // A first run creates the files. It is closed within its own scope before the second
            // start.
            auto f = start();
            QVERIFY(f);
            f->close();
        }
        platform::release_single_instance();
        // The files as the first run left them, so the exit under a full disk can be compared with
        // them.
        const auto before = folder_bytes(app);
        auto f = start();
        QVERIFY(f);
        // Changes in memory that the exit must write.
        shared_state& s = f->notebook().tables_for_fixtures();
        QVERIFY(store::add_category(s, 2, QStringLiteral("新しい分類")).ok);
        // Appends a 140-character name to category 1 in memory only, so bunrui1.dat has something
        // new to write at exit.
        s.bunrui1_list[size_t(++s.bunrui1_count)] = QStringLiteral("長い名前の分類").repeated(20);
        s.memo_table.change(1, [](memo_rec& m) { m.title = QStringLiteral("書き換えたタイトル"); });
        // Taken after add_category's write, so the exit can be compared with it.
        const auto changed = folder_bytes(app);
        {
            // The simulated full disk holds only during close() and ends with this scope.
            full_disk disk(64);
            f->close();
        }
        // The settings fit; the index and the category files do not.
        const auto after = folder_bytes(app);
        // The exit adds no file (the day's backup came with the category's write).
        QCOMPARE(after.keys(), changed.keys());
        // The failed writes left the old index and bunrui1.dat exactly as they were.
        QCOMPARE(after.value(store::index_file), before.value(store::index_file));
        QCOMPARE(after.value(store::bunrui1_file), before.value(store::bunrui1_file));
        QCOMPARE(after.value(store::bunrui2_file), changed.value(store::bunrui2_file));
        QCOMPARE(store::read_line_file(app + store::settings_file).lines.size(), 7);
        // Three messages, with the index first and bunrui1.dat second.
        QCOMPARE(platform::shown_messages().size(), 3);
        verify_messages_name_files(3);
        QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + store::index_file)));
        QVERIFY(platform::shown_messages().at(1).text.contains(QDir::toNativeSeparators(app + store::bunrui1_file)));
    }

    void unwritable_category_file_keeps_the_typed_name()
    {
        auto f = start();
        QVERIFY(f);
        const QByteArray old = bytes(app + store::bunrui1_file);
        // Made unwritable after the start, so loading succeeds and only the editor's save fails.
        make_unwritable(app + store::bunrui1_file);
        auto editor = f->new_category_editor(1);
        editor->Form_Load();
        const int listed = ui(editor).List1->count();
        ui(editor).Text1->setText(QStringLiteral("山歩き"));
        // The save fails on bunrui1.dat. The typed name stays in the box, the list keeps its
        // length and the count stays at 9.
        editor->Command6_Click();
        QCOMPARE(platform::shown_messages().size(), 1);
        QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + store::bunrui1_file)));
        QCOMPARE(ui(editor).Text1->text(), QStringLiteral("山歩き"));
        QCOMPARE(ui(editor).List1->count(), listed);
        QCOMPARE(f->notebook().tables().bunrui1_count, 9);
        QCOMPARE(bytes(app + store::bunrui1_file), old);
    }

    void unwritable_index_during_a_deletion_changes_nothing()
    {
        // Three memos, of which memo 2 is given a text file so that the deletion has a file to
        // move.
        put(app + store::index_file, index_of(3));
        QDir().mkpath(app + "memo");
        put(app + "memo/m0000002.txt", "text\r\n");
        auto f = start();
        QVERIFY(f);
        // Moves memo 2 into the category 園芸 in memory only, so the deletion below has one memo to
        // delete.
        f->notebook().tables_for_fixtures().memo_table.change(2, [](memo_rec& m) { m.bunrui1 = QStringLiteral("園芸"); });
        const auto before = folder_bytes(app);
        make_unwritable(app + store::index_file);
        // The index cannot be written, so the deletion reports the failure with the index path and
        // keeps all three memos.
        const store::category_memo_deletion d = f->notebook().delete_memos_of_category(1, QStringLiteral("園芸"));
        QVERIFY(!d.index.ok);
        QVERIFY(d.index.error.contains(QDir::toNativeSeparators(app + store::index_file)));
        QCOMPARE(f->notebook().tables().memo_total, 3);
        // The day's backup, made before the first write of the day, is all that is new.
        auto after = folder_bytes(app);
        // Entries under hikae/, where the day's backup goes, are the only ones the comparison
        // leaves out.
        after.removeIf([](const auto& f) { return f.key().startsWith(QLatin1String("hikae/")); });
        QCOMPARE(after, before);
    }

    // Each start has a temporary folder of its own, the first one where no
    // file can be made at all: the lock is the notebook folder's, whatever
    // the environment.
    void a_second_process_is_refused_while_the_first_runs()
    {
        QTemporaryDir own_temp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child processes get a TMPDIR that does not exist, so a lock placed in the temporary
        // folder could not be made.
        env.insert(QStringLiteral("TMPDIR"), own_temp.path() + QStringLiteral("/missing"));
        const bool had_temp = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray our_temp = qgetenv("TMPDIR");
        // This process uses a temporary folder of its own. The guard below puts the old value
        // back, or unsets it, when the test leaves.
        qputenv("TMPDIR", own_temp.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            if (had_temp)
                qputenv("TMPDIR", our_temp);
            else
                qunsetenv("TMPDIR");
        });
        QProcess holder;
        holder.setProcessEnvironment(env);
        // The helper is given the program folder. It prints "locked\n" once it holds the lock, and
        // the test waits up to 10 s for that line.
        holder.start(QStringLiteral(LOCK_HOLDER_PATH), {app});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));

        store::file_guard::forget_all();
        // Built directly rather than through start(), so its refused Form_Load() can be checked.
        Main_form second(app, caches);
        QVERIFY(!second.Form_Load());
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("【ペリオ】はすでに起動されています。"));
        // The refused start created no file in the folder.
        QVERIFY(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

        // Killed without a chance to clean up: its lock does not block the next start.
        holder.kill();
        // The killed helper had no chance to release its lock, and the start that follows must not
        // be refused.
        QVERIFY(holder.waitForFinished(10000));
        platform::shown_messages().clear();
        auto f = start();
        QVERIFY(f);
        QVERIFY(platform::shown_messages().isEmpty());

        // And now this process holds it against another.
        QProcess third;
        third.setProcessEnvironment(env);
        // With this process now holding the lock, a fresh helper exits at once with code 1 and
        // prints "refused\n".
        third.start(QStringLiteral(LOCK_HOLDER_PATH), {app});
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 1);
        QCOMPARE(third.readAllStandardOutput(), QByteArray("refused\n"));
    }
};

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(reliability_test)
#include "reliability_test.moc"
