// The notebook generator and the benchmark, run on a tiny notebook so that both
// keep building and running. Nothing here is timed.
#include "common/files.h"
#include "common/tables.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/pictures/image_list.h"
#include "store/table/memo_ops.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/path_map.h"
#include "store/search/search.h"
#include "store/table/state.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <iconv.h>

namespace {

// Result of one child process. exit_code stays -1 when the process does not finish within the wait
// or does not exit normally, so a check against 0, 1 or 2 fails in both cases; out and err stay
// empty on a timeout.
struct run_result {
    int exit_code = -1;
    QString out;
    QString err;
};

// Runs a tool to completion and collects its exit code and both output streams as UTF-8. It waits
// at most 120 seconds.
run_result run(const QString& program, const QStringList& args)
{
    QProcess p;
    // Starts from the caller's environment and overrides only QT_QPA_PLATFORM, so a tool that
    // builds windows or images runs with the offscreen platform and needs no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    run_result r;
    // On a timeout the default result is returned: exit code -1 and no output.
    if (!p.waitForFinished(120000))
        return r;
    // A crash reports -1 rather than whatever exitCode() holds, so a crashed tool is never read as
    // a success.
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the generator on a folder with a memo count and a seed, always with --small-pictures. Extra
// arguments go after these; for example generate(app, 500, 2, {"--text-kb", "3"}) runs
// PELIO_GENERATE app --memos 500 --seed 2 --small-pictures --text-kb 3.
run_result generate(const QString& folder, int memos, int seed, const QStringList& more = {})
{
    return run(QStringLiteral(PELIO_GENERATE), QStringList{folder, QStringLiteral("--memos"), QString::number(memos),
                                                           QStringLiteral("--seed"), QString::number(seed),
                                                           QStringLiteral("--small-pictures")} +
                                                   more);
}

// The keywords the generator wrote beside a folder: kind, keyword, memos.
QList<QStringList> keywords_of(const QString& app)
{
    QList<QStringList> out;
    // cleanPath drops the trailing slash, so ".../notebook/" gives ".../notebook.keywords.txt", a
    // file beside the folder rather than inside it. Each non-empty line is split on tabs into its
    // fields.
    for (const QString& line : QString::fromUtf8(testfiles::bytes(QDir::cleanPath(app) + ".keywords.txt"))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.split(QLatin1Char('\t'));
    return out;
}

// The search as the reference fold has it, memo by memo in table order: title,
// picture titles, then the whole memo text file decoded and folded as one.
std::vector<int> reference_hits(shared_state& s, const QString& keyword)
{
    // The keyword is folded once and compared with folded text, so both sides go through the same
    // fold.
    const QString k = store::search_fold(keyword);
    std::vector<int> hits;
    // The memo table is indexed from 1 to memo_total inclusive. Hits are table positions, not memo
    // numbers, which is the form run_to_end() returns.
    for (int i = 1; i <= s.memo_total; ++i) {
        const memo_rec& m = s.memo_table[size_t(i)];
        bool hit = store::search_fold(m.title).contains(k);
        // The checks run in turn: the picture list is read only when the title misses, and the
        // text file only when the pictures miss as well.
        if (!hit)
            for (const store::picture_entry& p :
                 store::read_image_list(store::image_list_path(s.app_dir, m.memo_no)).pictures)
                hit = hit || store::search_fold(p.title).contains(k);
        if (!hit)
            hit = store::search_fold(cp932::decode(testfiles::bytes(store::memo_text_path(s.app_dir, m.memo_no))))
                      .contains(k);
        if (hit)
            hits.push_back(i);
    }
    return hits;
}

// The converter's own result, one call for the whole text: invalid or cut
// bytes are kept as U+F700 + byte.
QString reference_decode(const QByteArray& bytes)
{
    // The descriptor is opened once and reused by every call. UTF-16LE output is written straight
    // into the QString storage as char16_t units.
    static iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // Resets any state left by an earlier call or an earlier error.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Each input byte yields at most one UTF-16 unit: a single-byte character, a double-byte
    // character or a raw byte each give one. One unit is left spare.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t in_left = size_t(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    // The space left is counted in bytes, two for each unit.
    size_t dst_left = size_t(out.size()) * 2;
    while (in_left > 0) {
        // A call that does not return -1 has converted everything left, so the loop ends. On -1
        // the input pointer stops at the byte that could not be converted.
        if (iconv(cd, &in, &in_left, &dst, &dst_left) != size_t(-1))
            break;
        *reinterpret_cast<char16_t*>(dst) = char16_t(0xF700 + uchar(*in));
        dst += 2;
        dst_left -= 2;
        ++in;
        --in_left;
        // A duplicate character right after a raw byte is kept raw as well, so
        // that writing it back cannot pair its bytes with the raw one.
        if (in_left >= 2) {
            // These descriptors are separate from cd: one decodes just the next two bytes, the
            // other encodes the result back.
            static iconv_t one = iconv_open("UTF-16LE", "CP932");
            static iconv_t back = iconv_open("CP932", "UTF-16LE");
            char16_t u[2] = {};
            char* i1 = in;
            size_t l1 = 2;
            char* o1 = reinterpret_cast<char*>(u);
            size_t r1 = sizeof u;
            iconv(one, nullptr, nullptr, nullptr, nullptr);
            // r1 falls from 4 to 2 only when the two bytes decode to exactly one unit, meaning one
            // double-byte character. Two single-byte characters would leave r1 at 0 and skip the
            // check.
            if (iconv(one, &i1, &l1, &o1, &r1) != size_t(-1) && r1 == 2) {
                char b[4] = {};
                char* i2 = reinterpret_cast<char*>(u);
                size_t l2 = 2;
                char* o2 = b;
                size_t r2 = sizeof b;
                iconv(back, nullptr, nullptr, nullptr, nullptr);
                // same holds only when the character encodes back to exactly the two bytes it came
                // from. A character that several byte pairs decode to encodes back to some other
                // pair, and so fails here.
                const bool same = iconv(back, &i2, &l2, &o2, &r2) != size_t(-1) && r2 == 2 && b[0] == in[0] &&
                                  b[1] == in[1];
                // Both bytes of such a character are written raw, as two U+F700 units, and
                // conversion resumes after them.
                if (!same) {
                    for (int k = 0; k < 2; ++k) {
                        *reinterpret_cast<char16_t*>(dst) = char16_t(0xF700 + uchar(*in));
                        dst += 2;
                        dst_left -= 2;
                        ++in;
                        --in_left;
                    }
                }
            }
        }
        // Resets cd before the next try, because the failed call may have left it mid-sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Cuts the string to the units actually written: the byte distance from the start, divided by
    // two.
    out.truncate((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

// A folder inside the temporary one: the generator writes its keywords beside
// the notebook's folder, and they must go with it.
QString app_dir_of(const QTemporaryDir& d) { return QDir(d.path()).absolutePath() + QStringLiteral("/notebook/"); }

} // namespace

// Each test loads notebooks into its own shared_state, which init replaces before every test, so
// no table carries over from one test to the next.
class tools_test : public QObject {
    Q_OBJECT
    std::unique_ptr<shared_state> state = testtables::fresh();
    // Returns a reference into the current state. It is valid only until state is assigned again.
    shared_state& tables() { return *state; }

private slots:
    // QtTest calls init before each test function, so every test starts from fresh tables.
    void init() { state = testtables::fresh(); }

    void the_generated_notebook_is_in_the_program_formats()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        // 200 memos with seed 7. The checks below load them with the program's own readers.
        const run_result g = generate(app, 200, 7);
        QVERIFY2(g.exit_code == 0, qPrintable(g.err));

        shared_state& s = tables();
        s.app_dir = app;
        // The settings are read before the index, so the counter can be recorded first and then
        // checked against what loading the index leaves.
        const store::settings_read settings = store::load_settings(app + store::settings_file, s);
        QVERIFY(settings.complete);
        const double counter = s.last_memo_no.numeric();
        const store::index_read index = store::load_index(app + store::index_file, s);
        QVERIFY(index.exists && index.error.isEmpty());
        QCOMPARE(s.memo_total, 200);
        // The counter in the settings file is never behind the numbers in use.
        QCOMPARE(s.last_memo_no.numeric(), counter);
        // Seven lines a memo, CR LF after each.
        QCOMPARE(testfiles::bytes(app + store::index_file).count("\r\n"), 7 * 200);

        // Both category files must exist, and each must hold at least 20 entries.
        QVERIFY(store::load_category_file(app + store::bunrui1_file, s.bunrui1_list, s.bunrui1_count).exists);
        QVERIFY(store::load_category_file(app + store::bunrui2_file, s.bunrui2_list, s.bunrui2_count).exists);
        QVERIFY(s.bunrui1_count >= 20 && s.bunrui2_count >= 20);

        // Already in the program's order: a sort moves nothing.
        QStringList before;
        // Memo numbers are taken in table order before and after sort_memo_table. The two lists
        // must be equal, so the generator already wrote the program's order.
        for (int i = 1; i <= s.memo_total; ++i)
            before << s.memo_table[size_t(i)].memo_no.text;
        store::sort_memo_table(s);
        QStringList after;
        for (int i = 1; i <= s.memo_total; ++i)
            after << s.memo_table[size_t(i)].memo_no.text;
        QCOMPARE(after, before);

        QSet<QString> numbers, dates;
        int texts = 0, empty_texts = 0, lists = 0, missing = 0, present = 0;
        for (int i = 1; i <= s.memo_total; ++i) {
            const memo_rec& m = s.memo_table[size_t(i)];
            QVERIFY(!m.title.isEmpty());
            QVERIFY(!store::has_tab(m.title));
            // Memo number text is stored with one space on each side.
            QVERIFY(m.memo_no.text.startsWith(QLatin1Char(' ')) && m.memo_no.text.endsWith(QLatin1Char(' ')));
            // No memo number is above the counter read from the settings.
            QVERIFY(m.memo_no.numeric() <= counter);
            numbers.insert(m.memo_no.text);
            dates.insert(m.date);
            // The creation stamp is always 19 characters long.
            QCOMPARE(m.created.size(), 19);

            const store::text_read t = store::read_memo_text(store::memo_text_path(app, m.memo_no));
            // A memo may have no text file. Both cases must occur, and any file that exists must
            // decode to non-empty text.
            if (t.exists) {
                QVERIFY(!t.text.isEmpty());
                ++texts;
            } else {
                ++empty_texts;
            }
            const QString list = store::image_list_path(app, m.memo_no);
            const store::image_list_read l = store::read_image_list(list);
            // Memos without a picture list skip the picture checks.
            if (!l.exists)
                continue;
            ++lists;
            QVERIFY(!l.damaged);
            // Each list holds between 1 and 20 pictures, and each path must be absolute.
            QVERIFY(l.pictures.size() >= 1 && l.pictures.size() <= 20);
            for (const store::picture_entry& p : l.pictures) {
                QVERIFY(QFileInfo(p.path).isAbsolute());
                // Pictures that exist and pictures that are missing are counted apart; both counts
                // must be above zero.
                QFileInfo::exists(p.path) ? ++present : ++missing;
            }
        }
        // All 200 memo numbers are distinct.
        QCOMPARE(numbers.size(), 200);
        QVERIFY2(dates.size() < 200, "several memos share a day");
        QVERIFY(texts > 0 && empty_texts > 0);
        // Some memos, but not all, have a picture list.
        QVERIFY(lists > 0 && lists < 200);
        QVERIFY(present > 0 && missing > 0);

        // The pool holds both kinds of picture the program shows.
        const QDir pool(app + QStringLiteral("pictures"));
        // The pool must hold JPEG files, in either case of extension, and BMP files.
        QVERIFY(!pool.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}).isEmpty());
        QVERIFY(!pool.entryList({QStringLiteral("*.bmp")}).isEmpty());
    }

    // Memos of about the asked size, some dated after today, and keywords drawn
    // from the texts that the search finds as often as the generator counted.
    void the_generator_writes_long_texts_future_dates_and_keywords()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        // 500 memos with texts of about 3 KB.
        const run_result g = generate(app, 500, 2, {QStringLiteral("--text-kb"), QStringLiteral("3")});
        QVERIFY2(g.exit_code == 0, qPrintable(g.err));
        shared_state& s = tables();
        s.app_dir = app;
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        // Today in the same padded yyyy/MM/dd form, so comparing strings orders the dates
        // correctly.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        int after_today = 0;
        for (int i = 1; i <= s.memo_total; ++i) {
            after_today += QString::compare(s.memo_table[size_t(i)].date, today) > 0 ? 1 : 0;
            const qsizetype size = testfiles::bytes(store::memo_text_path(app, s.memo_table[size_t(i)].memo_no)).size();
            // Integer bounds: 3*1024*9/10 = 2764 and 3*1024*12/10 = 3686 bytes, so a text may be
            // 10% shorter or 20% longer than 3 KB.
            QVERIFY2(size >= 3 * 1024 * 9 / 10 && size <= 3 * 1024 * 12 / 10, qPrintable(QString::number(size)));
        }
        QVERIFY(after_today > 0);
        // Not in the program's folder, which holds only the program's files.
        QVERIFY(!QFileInfo::exists(app + QStringLiteral("keywords.txt")));

        // Four keyword lines are expected, each with kind, keyword and count.
        const QList<QStringList> keywords = keywords_of(app);
        QCOMPARE(keywords.size(), 4);
        QStringList kinds;
        for (const QStringList& k : keywords) {
            QCOMPARE(k.size(), 3);
            kinds << k.at(0);
            store::full_text_search search(s, k.at(1));
            const int hits = int(search.run_to_end().size());
            // Keywords of a kind ending in "-none" must find nothing. The others must find at
            // least the count in the third field, at least 2 memos, and at most 15.
            if (k.at(0).endsWith(QLatin1String("-none")))
                QCOMPARE(hits, 0);
            else
                QVERIFY2(hits >= k.at(2).toInt() && hits >= 2 && hits <= 15, qPrintable(k.join(' ')));
        }
        // The kinds come in this fixed order, so keywords.at(2) is the ASCII keyword that occurs.
        QCOMPARE(kinds, (QStringList{"ja-1%", "ja-none", "ascii-1%", "ascii-none"}));
        // The ASCII keyword that occurs is already lower-case.
        QVERIFY(keywords.at(2).at(1) == keywords.at(2).at(1).toLower());
    }

    // Worker threads, each reading in blocks that cut characters and keywords,
    // list exactly the memos one thread lists, in the same order, and both
    // agree with the reference fold over the whole decoded files.
    void the_threaded_search_lists_what_one_thread_and_the_reference_list()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        // 400 memos with seed 9, using the generator's keywords and the extra ones below.
        QCOMPARE(generate(app, 400, 9).exit_code, 0);
        shared_state& s = tables();
        s.app_dir = app;
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        QStringList keywords;
        for (const QStringList& k : keywords_of(app))
            keywords << k.at(1);
        // Common words, a half-width form of a full-width word and the reverse,
        // a picture title word, letters of either case.
        keywords << QStringLiteral("の") << QStringLiteral("ﾊﾟｿｺﾝ") << QStringLiteral("ケーブルカー")
                 << QStringLiteral("にて") << QStringLiteral("img_1") << QStringLiteral("ＩＳＯ");
        for (const QString& k : std::as_const(keywords)) {
            // The reference gives the expected positions. Both the run with 1 and the run with 4
            // and 997 must equal it, in the same order.
            const std::vector<int> expected = reference_hits(s, k);
            store::full_text_search one(s, k, 1);
            QCOMPARE(one.run_to_end(), expected);
            store::full_text_search many(s, k, 4, 997);
            QCOMPARE(many.run_to_end(), expected);
        }
    }

    void the_same_seed_writes_the_same_notebook()
    {
        // a and b get the same seed, and c gets a different one.
        QTemporaryDir a, b, c;
        QCOMPARE(generate(app_dir_of(a), 30, 3).exit_code, 0);
        QCOMPARE(generate(app_dir_of(b), 30, 3).exit_code, 0);
        QCOMPARE(generate(app_dir_of(c), 30, 4).exit_code, 0);
        const QString index = store::index_file;
        // The same seed writes a byte-identical index, and the other seed writes a different one.
        QCOMPARE(testfiles::bytes(app_dir_of(a) + index), testfiles::bytes(app_dir_of(b) + index));
        QVERIFY(testfiles::bytes(app_dir_of(a) + index) != testfiles::bytes(app_dir_of(c) + index));
        const QDir memo_a(app_dir_of(a) + store::memo_folder);
        // The names are sorted, so the two lists compare in order.
        const QStringList files = memo_a.entryList(QDir::Files, QDir::Name);
        QCOMPARE(QDir(app_dir_of(b) + store::memo_folder).entryList(QDir::Files, QDir::Name), files);
        // Picture paths name each notebook's own folder.
        for (const QString& f : files)
            QCOMPARE(testfiles::bytes(memo_a.filePath(f)).replace(app_dir_of(a).toUtf8(), "@"),
                     testfiles::bytes(app_dir_of(b) + store::memo_folder + QLatin1Char('/') + f)
                         .replace(app_dir_of(b).toUtf8(), "@"));
    }

    // The save's sort moves a few new records into an ordered table instead of
    // sorting it whole; both ways must give the design's two stable sweeps.
    void sorting_agrees_with_two_stable_sorts_data()
    {
        // ordered is the length of the already sorted part, and added is the number of unsorted
        // records after it. "nine new memos" gives 3009 records, of which the first 3000 are in
        // order.
        QTest::addColumn<int>("ordered");
        QTest::addColumn<int>("added");
        QTest::newRow("one new memo") << 3000 << 1;
        QTest::newRow("eight new memos") << 3000 << 8;
        QTest::newRow("nine new memos") << 3000 << 9;
        QTest::newRow("no order at all") << 0 << 3000;
        QTest::newRow("empty table") << 0 << 0;
    }
    void sorting_agrees_with_two_stable_sorts()
    {
        QFETCH(int, ordered);
        QFETCH(int, added);
        shared_state& s = tables();
        // Few distinct keys, so that ties in date and in both keys are common.
        std::uint32_t x = 12345;
        // A fixed linear congruential generator that keeps the high bits. The same table is built
        // on every run.
        auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
        auto record = [&](int i) {
            memo_rec m;
            // Days 00 to 19 in padded form, 20 distinct dates.
            m.date = QStringLiteral("2000/01/%1").arg(int(next() % 20), 2, 10, QLatin1Char('0'));
            // About one record in fifty gets the unpadded "2000/1/5". As a string it compares
            // above every "2000/01/.." date, because '1' > '0', so the descending sort puts it
            // first.
            if (next() % 50 == 0)
                m.date = QStringLiteral("2000/1/5");
            // Only five creation stamps, so ties in both keys are frequent.
            m.created = QStringLiteral("2000/02/01 10:00:%1").arg(int(next() % 5), 2, 10, QLatin1Char('0'));
            // Each memo number equals the record's position, so the result is checked through memo
            // numbers alone.
            m.memo_no = vvalue::from_number(i);
            return m;
        };
        s.memo_total = ordered + added;
        std::vector<memo_rec> records;
        for (int i = 1; i <= s.memo_total; ++i)
            records.push_back(record(i));
        // Descending order: the greater string comes first.
        auto by_date = [](const memo_rec& a, const memo_rec& b) { return QString::compare(a.date, b.date) > 0; };
        auto by_created = [](const memo_rec& a, const memo_rec& b) {
            return QString::compare(a.created, b.created) > 0;
        };
        // A stable sort by creation and then by date orders the prefix by date, with the creation
        // stamp breaking ties and the input order breaking the rest.
        std::stable_sort(records.begin(), records.begin() + ordered, by_created);
        std::stable_sort(records.begin(), records.begin() + ordered, by_date);
        // Table positions start at 1 and vector indices at 0.
        for (int i = 1; i <= s.memo_total; ++i)
            s.memo_table.set(size_t(i), records[size_t(i - 1)]);
        // The expected order is the same two stable sweeps over the whole vector.
        std::vector<memo_rec> expected = records;
        std::stable_sort(expected.begin(), expected.end(), by_created);
        std::stable_sort(expected.begin(), expected.end(), by_date);

        store::sort_memo_table(s);
        for (int i = 1; i <= s.memo_total; ++i)
            QCOMPARE(s.memo_table[size_t(i)].memo_no.joined(), expected[size_t(i - 1)].memo_no.joined());
    }

    // The search and the index reader decode through tables learnt from the
    // converter; they must give exactly what the converter gives.
    void decoding_matches_the_converter_for_every_byte_pair()
    {
        // Every lead byte is tried with every following byte, 65536 pairs, and each byte on its
        // own.
        for (int b = 0; b < 256; ++b) {
            for (int t = 0; t < 256; ++t) {
                const char two[2] = {char(b), char(t)};
                const QByteArray bytes(two, 2);
                // On the first mismatch the test fails and names the pair in hex.
                if (cp932::decode(bytes) != reference_decode(bytes))
                    QFAIL(qPrintable(QStringLiteral("bytes %1 %2").arg(b, 2, 16).arg(t, 2, 16)));
            }
            // A lone byte covers a lead byte cut off at the end of the input.
            const QByteArray lone(1, char(b));
            QCOMPARE(cp932::decode(lone), reference_decode(lone));
        }
        // 20000 bytes taken from the top byte of a linear congruential generator.
        std::uint32_t x = 99;
        QByteArray noise(20000, 0);
        for (char& c : noise)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        QCOMPARE(cp932::decode(noise), reference_decode(noise));
        // Mostly ASCII, as an index is, with other bytes at every offset of the
        // sixteen-byte runs that are copied whole.
        for (qsizetype i = 0; i < noise.size(); ++i)
            if (i % 23 != 0 && i % 37 != 1)
                noise[i] = char(noise[i] & 0x7f);
        QCOMPARE(cp932::decode(noise), reference_decode(noise));
        // Half-width, full-width and other characters must encode and decode back unchanged.
        const QString text = QStringLiteral("ﾍﾟﾝｷﾞﾝ、ペンギン、ＡＢＣ abc ①㈱髙");
        QCOMPARE(cp932::decode(cp932::encode(text).bytes), text);
    }

    void the_generator_refuses_a_bad_command_line()
    {
        QTemporaryDir dir;
        // No arguments and a memo count of 30001 must both end with exit code 2.
        QCOMPARE(run(QStringLiteral(PELIO_GENERATE), {}).exit_code, 2);
        QCOMPARE(run(QStringLiteral(PELIO_GENERATE), {dir.path(), QStringLiteral("--memos"), QStringLiteral("30001")})
                     .exit_code,
                 2);
        // The refused run must write no index.
        QVERIFY(!QFileInfo::exists(app_dir_of(dir) + store::index_file));
    }

    void the_benchmark_prints_every_figure_and_changes_no_file()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        // Small camera photos, so that the picture engine's figures run quickly.
        QCOMPARE(run(QStringLiteral(PELIO_GENERATE), {app, QStringLiteral("--memos"), QStringLiteral("20"),
                                                      QStringLiteral("--seed"), QStringLiteral("11"),
                                                      QStringLiteral("--small-pictures"),
                                                      QStringLiteral("--camera-photos")})
                     .exit_code,
                 0);
        // The notebook's files are kept before the benchmark runs, so they can be compared
        // afterwards.
        const QByteArray index = testfiles::bytes(app + store::index_file);
        const QByteArray settings = testfiles::bytes(app + store::settings_file);
        const QStringList memo_files = QDir(app + store::memo_folder).entryList(QDir::Files);

        // One run of each figure, and one of each memory figure.
        const run_result b = run(QStringLiteral(PELIO_BENCH),
                                 {app, QStringLiteral("--runs"), QStringLiteral("1"),
                                  QStringLiteral("--memory-runs"), QStringLiteral("1")});
        QVERIFY2(b.exit_code == 0, qPrintable(b.err));
        // Table rows start with "| ". A row's name is the text between its first two bars; "| Grid
        // refill | 3 |" gives "Grid refill".
        const QStringList rows = b.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\| ")));
        // The number of names counted below depends on the keyword count. With four keywords it is
        // 19 + 18 + 4 + 4 + 1 + 6 + 1 = 53.
        QStringList names;
        for (const QString& r : rows)
            names << r.section(QLatin1Char('|'), 1, 1).trimmed();
        // Header, rule, seventeen figures, nine for each camera photo, the
        // calendar's three, the Down arrow, ripgrep for each keyword and AND,
        // six of the import, and the merge of a conflict copy.
        QCOMPARE(names.size(), 19 + 2 * 9 + 4 + int(keywords_of(app).size()) + 1 + 6 + 1);
        // filter() matches substrings, so a prefix such as "Memo table (" is enough to find each
        // figure's row.
        for (const char* figure : {"Start-up, exec to 20 rows painted", "Memo table (", "Memo table and grid",
                                   "Grid refill", "Save of a new newest memo, 20 memos", "Picture",
                                   "Restore of 10 memos from the trash, 20 memos", "Daily backup",
                                   "Missing-picture scan, 20 memos", "Peak memory, 20 memos, no picture", "Peak memory, 20 memos and",
                                   "Peak memory, 20 memos, 24 MP progressive photo fitted",
                                   "Viewer 次 to a prefetched", "Import window opened → the notebook's pictures gathered",
                                   "Import scan of 1000 camera-like photos",
                                   "Registering 30 memos of 5 photos", "Merge of a conflict copy with 20 changes",
                                   "Peak memory, 20 memos, 24 MP progressive photo in the viewer",
                                   "24 MP progressive (4:2:0, q95, orientation 6, thumbnail): first picture, fitted",
                                   "24 MP baseline (4:2:0, q95, orientation 6, thumbnail): final picture, fitted"})
            QVERIFY2(!names.filter(QString::fromUtf8(figure)).isEmpty(), figure);
        // No output may report a failed decode.
        QVERIFY2(!b.out.contains(QStringLiteral("decode failed")), qPrintable(b.out));
        // Each keyword needs its own ripgrep row, labelled with the keyword and its kind.
        for (const QStringList& k : keywords_of(app))
            QVERIFY2(!names.filter(QStringLiteral("Search vs ripgrep 「%1」 (%2,").arg(k.at(1), k.at(0))).isEmpty(),
                     qPrintable(k.join(' ')));
        for (const char* figure : {"Calendar: open", "Calendar: PageDown", "Calendar: a day chosen", "Down arrow",
                                   "AND search"})
            QVERIFY2(!names.filter(QString::fromUtf8(figure)).isEmpty(), figure);
        // The keywords drawn from the notebook, each against grep.
        for (const QStringList& k : keywords_of(app))
            QVERIFY2(!names.filter(QStringLiteral("Full-text search 「%1」 (%2,").arg(k.at(1), k.at(0))).isEmpty(),
                     qPrintable(k.join(' ')));

        // After the benchmark, the index and the settings are unchanged byte for byte, and the
        // memo folder has the same file names.
        QCOMPARE(testfiles::bytes(app + store::index_file), index);
        QCOMPARE(testfiles::bytes(app + store::settings_file), settings);
        QCOMPARE(QDir(app + store::memo_folder).entryList(QDir::Files), memo_files);
    }

    void a_windows_notebook_is_found_through_its_path_map()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        const run_result g = run(QStringLiteral(PELIO_GENERATE),
                                 {app, QStringLiteral("--memos"), QStringLiteral("40"), QStringLiteral("--seed"),
                                  QStringLiteral("3"), QStringLiteral("--small-pictures"),
                                  QStringLiteral("--windows-pictures")});
        QVERIFY2(g.exit_code == 0, qPrintable(g.err));
        state = testtables::fresh();
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        // The path map is loaded from the notebook folder and must load without error.
        const store::path_map_read map = store::load_path_map(app);
        QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
        store::work_control control;
        // The scan covers every memo number in the loaded table and maps Windows-style paths
        // through the map.
        const store::picture_scan scan =
            store::scan_pictures(app, store::memo_numbers(tables()), map.map, control);
        // The scan must list 400 picture entries for the 40 memos.
        QCOMPARE(scan.entries, 400);
        int made = 0;
        // Counts the files the generator put under "windows", in all subfolders.
        for (QDirIterator it(app + QStringLiteral("windows"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++made;
        // Each file that was made must be found and located through the map.
        QCOMPARE(scan.found, made);
        QCOMPARE(scan.located, made);
        QVERIFY(made > 360);
        // Any folder reported missing keeps its backslash form.
        for (const store::missing_folder& f : scan.missing)
            QVERIFY2(f.folder.contains(QLatin1Char('\\')), qPrintable(f.folder));
    }

    // What the picture engine is measured on: the kinds of JPEG cameras and
    // photo tools write.
    void camera_photos_cover_what_cameras_write()
    {
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        // No memos, only the camera photos.
        QCOMPARE(run(QStringLiteral(PELIO_GENERATE), {app, QStringLiteral("--memos"), QStringLiteral("0"),
                                                      QStringLiteral("--small-pictures"),
                                                      QStringLiteral("--camera-photos")})
                     .exit_code,
                 0);
        const QDir photos(app + QStringLiteral("pictures/camera"));
        QSet<int> turns;
        int progressive = 0, with_thumbnail = 0, files = 0;
        for (const QString& name : photos.entryList(QDir::Files)) {
            const QByteArray bytes = testfiles::bytes(photos.filePath(name));
            QImageReader reader(photos.filePath(name));
            QVERIFY2(reader.canRead(), qPrintable(name));
            // The transformation reflects each photo's EXIF orientation.
            turns.insert(int(reader.transformation()));
            // FF C2 is the JPEG marker for a progressive frame.
            progressive += bytes.contains("\xFF\xC2") ? 1 : 0;
            // A second SOI inside the EXIF block is its thumbnail.
            with_thumbnail += bytes.indexOf("\xFF\xD8", 2) > 0 && bytes.indexOf("\xFF\xD8", 2) < 65536 ? 1 : 0;
            ++files;
        }
        // Exactly 8 photos: 3 to 5 progressive, and at least 6 with a thumbnail.
        QCOMPARE(files, 8);
        QVERIFY(progressive >= 3 && progressive <= 5);
        QVERIFY(with_thumbnail >= 6);
        // Orientations 1, 3, 6 and 8.
        QCOMPARE(turns, (QSet<int>{int(QImageIOHandler::TransformationNone),
                                   int(QImageIOHandler::TransformationRotate180),
                                   int(QImageIOHandler::TransformationRotate90),
                                   int(QImageIOHandler::TransformationRotate270)}));
    }

    // Real notebooks hold memos dated after today; the save's new memo must
    // still become the newest, whatever form the newest date has.
    void the_benchmark_runs_on_memos_dated_after_today_data()
    {
        // Each row is a date written into the first memo of the table before the benchmark runs.
        QTest::addColumn<QString>("newest");
        QTest::newRow("planned, unpadded") << "2204/5/1";
        QTest::newRow("no date") << "9999/99/99 予定";
    }
    void the_benchmark_runs_on_memos_dated_after_today()
    {
        QFETCH(QString, newest);
        QTemporaryDir dir;
        const QString app = app_dir_of(dir);
        QCOMPARE(generate(app, 12, 5).exit_code, 0);
        shared_state& s = tables();
        s.app_dir = app;
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        // Position 1 gets the row's date, and the change is saved through the program's own save.
        s.memo_table.change(1, [&](memo_rec& m) { m.date = newest; });
        QVERIFY(store::save_index(s).ok);

        const run_result b = run(QStringLiteral(PELIO_BENCH),
                                 {app, QStringLiteral("--runs"), QStringLiteral("1"),
                                  QStringLiteral("--memory-runs"), QStringLiteral("1")});
        QVERIFY2(b.exit_code == 0, qPrintable(b.err));
        // The save figure must still be printed for the 12 memos.
        QVERIFY(b.out.contains(QStringLiteral("Save of a new newest memo, 12 memos")));
    }

    void the_benchmark_refuses_a_folder_without_a_notebook()
    {
        QTemporaryDir dir;
        // A bare temporary folder holds no notebook.
        const run_result b = run(QStringLiteral(PELIO_BENCH), {dir.path()});
        // The benchmark must exit with 1, name pelio_generate in its error, and leave the folder
        // empty.
        QCOMPARE(b.exit_code, 1);
        QVERIFY(b.err.contains(QStringLiteral("pelio_generate")));
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tools_test)
#include "tools_test.moc"
