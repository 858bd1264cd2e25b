/*
 * Tests the full-text search, the memo deletion window and the search window of the main form
 * against notebooks built on disk in temporary folders. Matching is checked at three levels: the
 * fold functions and byte filter on raw code page 932 bytes, the store's search over memo text and
 * image list files read in blocks of many sizes, and the windows driven by simulated clicks and
 * keys. The notebook helper writes an index file and memo files, opens a Main_form on them and
 * answers every message with OK, so tests read platform::shown_messages() afterwards instead of
 * waiting on a box. Tests that must act while a search runs queue work onto the dialog's event
 * loop, which runs at the search's pauses for the window system.
 */
#include "app/platform.h"
#include "common/files.h"
#include "common/controls.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/search/search.h"
#include "store/search/search_marks.h"
#include "store/table/state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

// One memo of a test notebook; an empty text or picture list means no file.
struct memo {
    QString bunrui1;
    QString title;
    // Written into the index with a space on each side, e.g. 7 becomes " 7 ", and turned into a
    // vvalue to name the memo's files.
    int no;
    QString text;
    QStringList image_lines;   // path, title, path, title ...
};

// A program folder with the given memos in index order, started in a main window.
struct notebook {
    // Holds the program folder; QTemporaryDir removes it with its contents when the notebook is
    // destroyed.
    QTemporaryDir dir;
    // Declared before main, and members are destroyed in reverse order of declaration, so the
    // window goes first.
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;

    // Every file is put on disk before Main_form is made, because Form_Load reads the index file
    // and the memo folder as it finds them.
    explicit notebook(const QList<memo>& memos)
    {
        store::file_guard::forget_all();
        // Every message the program shows is answered OK at once, so no box waits for a click;
        // what was shown is read back from platform::shown_messages().
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        QDir(dir.path()).mkpath(QStringLiteral("memo"));
        const QString app = dir.path() + QLatin1Char('/');
        QStringList index;
        // Dates count down one day per memo from the 28th, so the first memo in index order is the
        // newest; the date-range rows rely on this.
        int day = 28;
        for (const memo& m : memos) {
            const QString date = QStringLiteral("2001/02/%1").arg(day--);
            // Seven lines per memo: date, bunrui1, a fixed second class, title, the number padded
            // with a space on each side, and two date-time stamps.
            index << date << m.bunrui1 << QStringLiteral("その他") << m.title
                  << QStringLiteral(" %1 ").arg(m.no) << date + QStringLiteral(" 10:00:00")
                  << date + QStringLiteral(" 10:00:00");
            const vvalue no = vvalue::from_number(m.no);
            // An empty text or picture list writes no file, which gives memos with both files, one
            // file or none.
            if (!m.text.isEmpty())
                QVERIFY(store::write_memo_text(store::memo_text_path(app, no), m.text).ok);
            if (!m.image_lines.isEmpty())
                QVERIFY(store::write_line_file(store::image_list_path(app, no), m.image_lines).ok);
        }
        // Written last, after every memo file, as one line per field.
        QVERIFY(store::write_line_file(app + QStringLiteral("pelio.dat"), index).ok);
        main = std::make_unique<Main_form>(dir.path(), caches);
        // A failed check returns from the constructor early and the window is never shown; the
        // test is already marked failed.
        QVERIFY(main->Form_Load());
        main->show();
    }
    // Called for each notebook, so the next test's window starts with the single instance
    // released.
    ~notebook() { platform::release_single_instance(); }

    QString app() const { return dir.path() + QLatin1Char('/'); }
    // Path of memo no's text file for kind 'm' and of its image list for any other kind, both
    // built from the number as a vvalue.
    QString memo_file(char kind, int no) const
    {
        const vvalue v = vvalue::from_number(no);
        return kind == 'm' ? store::memo_text_path(app(), v) : store::image_list_path(app(), v);
    }
    QByteArray index_bytes() const
    {
        QFile f(app() + QStringLiteral("pelio.dat"));
        // A missing or unreadable index gives a marker that no expected byte string equals, so a
        // check for empty content also proves the file is there.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    QStringList grid_titles() const
    {
        QStringList t;
        // Grid rows count from 1, and column 3 holds the title.
        for (int r = 1; r <= ui(main).grid->rows(); ++r)
            t << ui(main).grid->cell(r, 3);
        return t;
    }
    QStringList table_titles() const
    {
        QStringList t;
        // Table slots also count from 1 up to memo_total, in index order.
        for (int i = 1; i <= main->notebook().tables().memo_total; ++i)
            t << main->notebook().tables().memo_table[size_t(i)].title;
        return t;
    }
    void select_memo(int no)
    {
        // Column 4 holds the number as written in the index, e.g. " 7 ", so it is trimmed before
        // comparing; Grid1 takes a model row from 0, hence r - 1.
        for (int r = 1; r <= ui(main).grid->rows(); ++r)
            if (ui(main).grid->cell(r, 4).trimmed() == QString::number(no)) {
                ui(main).Grid1->setCurrentIndex(ui(main).grid->index(r - 1, 0));
                return;
            }
        // QFAIL returns only from this helper; the calling test goes on, already marked failed.
        QFAIL("memo not in the grid");
    }
};

// An absolute path that no test creates; memos naming it have an image list but no picture that
// exists.
const QString picture_path = QStringLiteral("/pictures/hello.jpg");

// Four memos: every file, text only, pictures only, no file.
QList<memo> four_memos()
{
    // Numbers 1 to 4 in index order; A, C and D share one class and B has another, which the
    // filtered deletion row uses.
    return {
        {QStringLiteral("旅行"), QStringLiteral("A"), 1, QStringLiteral("text a"), {picture_path, QStringLiteral("pa")}},
        {QStringLiteral("園芸"), QStringLiteral("B"), 2, QStringLiteral("text b"), {}},
        {QStringLiteral("旅行"), QStringLiteral("C"), 3, QString(), {picture_path, QStringLiteral("pc")}},
        {QStringLiteral("旅行"), QStringLiteral("D"), 4, QString(), {}},
    };
}

// Memos for the search: where each one holds the word hello.
QList<memo> search_memos()
{
    // hello is in memo 1's title, memo 2's text and two of its three picture titles, only the
    // picture path of memo 3, and memo 4's full-width text; memo 5 has no file and a katakana
    // title.
    return {
        {QStringLiteral("旅行"), QStringLiteral("Hello title"), 1, QString(), {}},
        {QStringLiteral("旅行"), QStringLiteral("two pictures"), 2, QStringLiteral("hello in the text too"),
         {QStringLiteral("/p/1.jpg"), QStringLiteral("sunset"), QStringLiteral("/p/2.jpg"),
          QStringLiteral("HELLO again"), QStringLiteral("/p/3.jpg"), QStringLiteral("hello thrice")}},
        {QStringLiteral("園芸"), QStringLiteral("path only"), 3, QStringLiteral("nothing here"),
         {picture_path, QStringLiteral("a rose")}},
        {QStringLiteral("園芸"), QStringLiteral("wide text"), 4,
         QStringLiteral("写真\nＨｅｌｌｏ　ｗｏｒｌｄ\nかめらの話"), {}},
        {QStringLiteral("旅行"), QStringLiteral("カメラ日記"), 5, QString(), {}},
    };
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data fills the rows that X is then
// run once for each.
class search_test : public QObject {
    Q_OBJECT

private slots:
    // Run once before any test, so the fonts are in place before any window is built.
    void initTestCase() { platform::install_fonts(); }

    void matching_ignores_case_and_width_data();
    void matching_ignores_case_and_width();

    // Reuses the matching rows, so marks are checked against the same keywords and bytes the
    // search is.
    void marks_fall_where_the_search_finds_data() { matching_ignores_case_and_width_data(); }
    void marks_fall_where_the_search_finds();
    void file_bytes_fold_as_normalisation_does();
    void the_byte_filter_never_turns_away_a_text_that_holds_the_keyword();
    void stopping_keeps_exactly_the_hits_handed_over();
    void memo_files_are_found_under_every_form_of_number_data();
    void memo_files_are_found_under_every_form_of_number();
    void memo_files_in_other_letters_are_searched_data();
    void memo_files_in_other_letters_are_searched();

    void deletion_window_shows_its_texts();
    void deleting_the_only_memo_empties_the_index_file();
    void deleting_a_memo_removes_it_everywhere_data();
    void deleting_a_memo_removes_it_everywhere();
    void cancel_and_escape_change_nothing_data();
    void cancel_and_escape_change_nothing();
    void a_failed_deletion_leaves_the_memo_everywhere_data();
    void a_failed_deletion_leaves_the_memo_everywhere();

    void search_window_shows_its_texts();
    void search_lists_each_hit_once_in_table_order_data();
    void search_lists_each_hit_once_in_table_order();
    void search_of_an_empty_notebook_leaves_the_grid_empty();
    void a_found_memo_with_a_tab_in_its_title_is_shown_and_deleted();
    void a_memo_file_that_is_no_regular_file_never_blocks();
    void searching_again_and_quitting_keep_the_last_result_data();
    void searching_again_and_quitting_keep_the_last_result();
    void a_running_search_shows_progress_and_stops_on_quit();
    void quitting_later_keeps_the_rows_found_so_far();
    void a_date_range_and_every_word_narrow_the_search_data();
    void a_date_range_and_every_word_narrow_the_search();
    void a_found_memo_shows_its_words_marked_until_the_grid_is_listed_again();
};

void search_test::matching_ignores_case_and_width_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("text");   // code page 932 bytes, as a file holds them
    QTest::addColumn<bool>("found");
    // Rows given as text are encoded to code page 932 here; bytes_row passes its bytes exactly as
    // written.
    auto row = [](const char* name, const QString& keyword, const QString& text, bool found) {
        QTest::newRow(name) << keyword << cp932::encode(text).bytes << found;
    };
    auto bytes_row = [](const char* name, const QString& keyword, const QByteArray& bytes, bool found) {
        QTest::newRow(name) << keyword << bytes << found;
    };
    row("small finds capitals", "abc", "xxABCxx", true);
    row("capitals find small", "ABC", "xxabcxx", true);
    row("half width finds full width", "abc", "ＡＢＣ", true);
    row("full width finds half width", "ＡＢＣ", "xabcx", true);
    row("full width small finds capitals", "ａｂｃ", "ＡＢＣ", true);
    row("half-width kana finds katakana", "ｶﾒﾗ", "新しいカメラ", true);
    row("katakana finds half-width kana", "カメラ", "ｶﾒﾗ", true);
    row("voiced half-width kana", "ガラス", "ｶﾞﾗｽ", true);
    row("voiced and semi-voiced half-width kana", "ペンギン", "水族館のﾍﾟﾝｷﾞﾝ", true);
    // Expected false: the voiced half-width kana folds to one voiced character, so the plain kana
    // is no unit of the folded text.
    row("a voiced kana is not its plain kana", "カ", "ｶﾞ", false);
    row("a half-width mark joins hiragana", "が", "かﾞ", true);
    row("a mark that joins nothing stays", "ア", "ｱﾞ", true);
    row("two marks after a kana", "ガ", "ｶﾞﾞ", true);
    row("a mark after a mark", "ｱﾞﾟ", "xｱﾞﾟx", true);
    row("a mark at the start", "ﾞa", "ﾞa", true);
    row("a spacing mark before a half-width one", "゛", "゛ﾞ", true);
    // Case and width fold, but hiragana and katakana stay distinct in both directions.
    row("hiragana does not find katakana", "かめら", "カメラ", false);
    row("katakana does not find hiragana", "カメラ", "かめら", false);
    row("kanji", "写真", "古い写真です", true);
    row("ideographic space", "a b", "Ａ　Ｂ", true);
    row("Greek letter case", "σοφια", "ΣΟΦΙΑ", true);
    row("Cyrillic letter case", "ёлка", "ЁЛКА", true);
    row("Cyrillic capitals find small", "ЖУК", "жук", true);
    row("square words unfold", "センチ", "３㌢", true);
    row("roman numerals are letters", "iv", "Ⅳ", true);
    row("absent", "abd", "abc", false);
    row("japanese keyword in ascii text", "カ", "ka ka", false);
    // Rows named for a match inside a double-byte character expect none: matching works on whole
    // characters, not on bytes.
    row("no match inside a double-byte character", "\\", "ソ", false);
    row("no match of a trail byte", "[", "ーー", false);
    row("ascii keyword in japanese text", "jpeg", "写真はJPEGです", true);
    row("keyword longer than text", "abcdef", "abc", false);
    row("empty text", "a", "", false);
    // The same character written in its NEC and its IBM form.
    bytes_row("NEC because", "∵", "\x87\x9a", true);
    bytes_row("NEC nearly equal", "≒", "x\x87\x90x", true);
    bytes_row("NEC roman numeral", "i", "\x87\x54", true);
    bytes_row("IBM small roman numeral", "ⅰ", "\xfa\x40", true);
    bytes_row("NEC-selected IBM small roman numeral", "ⅰ", "\xee\xef", true);
    bytes_row("IBM not sign", "￢", "\xfa\x54", true);
    bytes_row("NEC-selected IBM not sign", "￢", "\xee\xf9", true);
    // Bytes that are no character of the code page.
    bytes_row("after a stray byte", "abc", "\x80" "abc", true);
    bytes_row("after a cut lead byte and a line end", "abc", "\x81\r\nabc", true);
    bytes_row("a lead byte at the end", "ア", "\x83", false);
    bytes_row("a duplicate right after a stray byte stays stray", "∵", "\x80\x87\x9a", false);
    bytes_row("stray bytes keep their own units", QString(QChar(0xF7FD)), "a\xfd", true);
    // Keywords that straddle the memo text file's read blocks.
    const QByteArray filler = cp932::encode(QString(32767, QChar(0x3042))).bytes;   // 65534 bytes
    // The "x" after the 65534-byte filler puts the keyword's first byte at offset 65535, an odd
    // offset for a double-byte character to begin at.
    bytes_row("keyword across a read block", "ペンギン", filler + "x" + cp932::encode("ペンギン").bytes, true);
    bytes_row("voiced mark in the next read block", "ガ", filler + "x" + cp932::encode("ｶﾞ").bytes, true);
    bytes_row("plain kana cut from its mark by a block", "カ", filler + "x" + cp932::encode("ｶﾞ").bytes, false);
    bytes_row("character cut by a block", "ソ", filler + "x" + cp932::encode("ソ").bytes, true);
}

void search_test::matching_ignores_case_and_width()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    // The reference: the whole text decoded, then folded as one.
    const QString decoded = cp932::decode(text);
    // The expected value is first checked against this reference, so a wrong row fails here before
    // any of the store's paths run.
    QCOMPARE(store::search_fold(decoded).contains(store::search_fold(keyword)), found);

    // The keyword is prepared once; found_in on decoded text and found_in_cp932 on raw bytes must
    // both agree with the reference.
    const store::search_keyword k = store::make_keyword(keyword);
    QCOMPARE(store::found_in(k, decoded), found);
    QCOMPARE(store::found_in_cp932(k, text.constData(), text.size()), found);

    // From the files: memo 1 has the bytes as its text, memo 2 as a picture
    // title, read in blocks of every size that can cut a character, a mark or
    // the keyword.
    QTemporaryDir dir;
    shared_state s;
    s.app_dir = dir.path() + QLatin1Char('/');
    // Created first, since the memo files below are written into it.
    QVERIFY(QDir(dir.path()).mkpath(store::memo_folder));
    // Only memo_no is set and titles stay empty, so any hit has to come from the files.
    s.memo_total = 2;
    for (int no : {1, 2})
        s.memo_table.change(size_t(no), [no](memo_rec& m) { m.memo_no = vvalue::from_number(no); });
    testfiles::put(store::memo_text_path(s.app_dir, s.memo_table[1].memo_no), text);
    // Image lists are read line by line, so bytes holding CR or LF would split into extra lines;
    // such texts are tried as memo text only.
    const bool one_line = !text.contains('\r') && !text.contains('\n');
    if (one_line)
        testfiles::put(store::image_list_path(s.app_dir, s.memo_table[2].memo_no),
                       "C:\\" + text + "\r\n" + text + "\r\n");
    std::vector<int> expected;
    // Hits are table indices in order: {1, 2} when both files hold the keyword, {1} when only the
    // text file was written, none when it is not found.
    if (found)
        expected = one_line ? std::vector<int>{1, 2} : std::vector<int>{1};
    // search_read_block is the store's own block size; 4096 and the tiny sizes cut characters,
    // marks and keywords at every offset a short text has.
    std::vector<size_t> blocks = {store::search_read_block, 4096};
    // The tiny blocks are used for texts under 100 bytes only, so the rows of 65 KB and more run
    // at the two larger sizes.
    if (text.size() < 100)
        blocks.insert(blocks.end(), {1, 2, 3, 5});
    for (size_t block : blocks) {
        // The third argument is the thread count, as other tests pass it; the fourth sets the
        // block size.
        store::full_text_search search(s, keyword, 1, block);
        QCOMPARE(search.run_to_end(), expected);
    }
    // One memo at a time, asking each file's size first.
    store::memo_search one = store::start_search(s, keyword);
    std::vector<int> hits;
    for (int i = 1; i <= s.memo_total; ++i)
        if (store::test_memo(one, s.memo_table[size_t(i)]) != store::search_hit::none)
            hits.push_back(i);
    QCOMPARE(hits, expected);
}

void search_test::marks_fall_where_the_search_finds()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    const QString decoded = cp932::decode(text);
    // One keyword is given, so every mark returned must be for it.
    const std::vector<store::text_mark> marks = store::keyword_marks(decoded, {keyword});
    // Marks exist exactly when the search finds the keyword, tying marking to matching row by row.
    QCOMPARE(!marks.empty(), found);
    const QString folded_keyword = store::search_fold(keyword);
    qsizetype after = 0;
    for (const store::text_mark& m : marks) {
        // Each mark is whole characters that hold the keyword, and marks do not overlap.
        QVERIFY(m.start >= after && m.length > 0);
        QVERIFY(store::search_fold(decoded.mid(m.start, m.length)).contains(folded_keyword));
        // A mark starting on a low surrogate would split a character outside the Basic
        // Multilingual Plane.
        QVERIFY(!decoded.at(m.start).isLowSurrogate());
        after = m.start + m.length;
    }
}

void search_test::file_bytes_fold_as_normalisation_does()
{
    // Every byte and every pair of bytes, alone, then every character before
    // the half-width marks, after a stray byte and after a mark.
    QList<QByteArray> chars;
    // Counts every difference but warns for the first five only, so one wrong mapping cannot flood
    // the log.
    int mismatches = 0;
    auto same = [&](const QByteArray& bytes) {
        // fold_cp932 folds raw bytes directly and must give exactly what decoding to UTF-16 and
        // then search_fold gives.
        if (store::fold_cp932(bytes) == store::search_fold(cp932::decode(bytes)))
            return;
        if (++mismatches <= 5)
            qWarning("fold differs for bytes %s", bytes.toHex(' ').constData());
    };
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        same(one);
        // A single byte joins chars, the characters combined below, only when its decoding starts
        // below 0xF700.
        if (cp932::decode(one).front().unicode() < 0xF700)
            chars << one;
        // All 65536 pairs are compared, including invalid and cut sequences, whatever they decode
        // to.
        for (int t = 0; t < 256; ++t) {
            const QByteArray two = one + char(t);
            same(two);
            // A pair counts as one character when its first byte is at least 0x81 and it decodes
            // to a single UTF-16 unit.
            if (b >= 0x81 && cp932::decode(two).size() == 1)
                chars << two;
        }
    }
    // Guards the collection: if chars came out nearly empty, the combination loops below would
    // pass without testing anything.
    QVERIFY(chars.size() > 7000);
    // Mark bytes and runs of them follow each character; the before list puts other bytes ahead of
    // it, with one mark after.
    const QByteArray after[] = {"\xde", "\xdf", "\xde\xde", "\xdf\xde", "\xde\xdf\xde"};
    const QByteArray before[] = {"\x80", "\xde", "\xb6", "\x81\x4a"};
    for (const QByteArray& c : std::as_const(chars)) {
        for (const QByteArray& a : after)
            same(c + a);
        for (const QByteArray& b : before)
            same(b + c + "\xde");
    }
    QCOMPARE(mismatches, 0);
    QByteArray all;
    for (const QByteArray& c : std::as_const(chars))
        all += c;
    // All characters in one string at the end, so any state carried from one character to the next
    // is checked over the whole run.
    QCOMPARE(store::fold_cp932(all), store::search_fold(cp932::decode(all)));
}

// The filter looks at raw bytes for the forms a keyword's units can take; it
// must let through every text whose fold holds the keyword: every character
// with marks after it and after a stray byte, with every unit and pair of
// units of its fold as the keyword, and random texts full of marks.
void search_test::the_byte_filter_never_turns_away_a_text_that_holds_the_keyword()
{
    // One filter per distinct keyword, built on first use and reused for every later text with
    // that keyword.
    QHash<QString, store::byte_filter> filters;
    int turned_away = 0, checked = 0, sifting = 0;
    // Every substring of the folded text up to longest units is a keyword the text holds, so
    // may_hold must be true for each.
    auto check = [&](const QByteArray& bytes, int longest) {
        const QString folded = store::fold_cp932(bytes);
        for (int at = 0; at < folded.size(); ++at)
            for (int n = 1; n <= longest && at + n <= folded.size(); ++n) {
                const QString keyword = folded.mid(at, n);
                auto f = filters.find(keyword);
                if (f == filters.end())
                    f = filters.insert(keyword, store::byte_filter(keyword));
                ++checked;
                // Filters that sift are counted so the end can check that most keywords give an
                // active filter.
                sifting += f->active() ? 1 : 0;
                // Only the first five refusals are printed; turned_away counts them all.
                if (!f->may_hold(bytes.constData(), size_t(bytes.size())) && ++turned_away <= 5)
                    qWarning("%s turned away from %s", qPrintable(keyword), bytes.toHex(' ').constData());
            }
    };
    // No mark, either mark byte, or both follow each byte or pair; the single bytes are tried
    // again after a stray 0x80 byte.
    const QByteArray after[] = {"", "\xde", "\xdf", "\xde\xdf"};
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        for (const QByteArray& a : after) {
            check(one + a, 2);
            check("\x80" + one + a, 2);
        }
        // Bytes that decoded alone below 0xF700 stop here; only the others are tried as first
        // bytes of pairs.
        if (cp932::decode(one).front().unicode() < 0xF700)
            continue;
        // Second bytes start at 0x40, and pairs that do not decode to one unit are skipped.
        for (int t = 0x40; t < 256; ++t) {
            const QByteArray two = one + char(t);
            if (cp932::decode(two).size() != 1)
                continue;
            for (const QByteArray& a : after)
                check(two + a, 2);
            check("\x80" + two, 2);
        }
    }
    // A fixed seed and the classic linear congruential constants make the 3000 random texts the
    // same on every run.
    std::uint32_t x = 7;
    for (int r = 0; r < 3000; ++r) {
        QByteArray bytes;
        // The top four bits of the state give a length from 0 to 15 bytes.
        const int n = int((x = x * 1103515245u + 12345u) >> 28);
        for (int i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            // About one byte in five is one of the two mark bytes, picked by bit 12; the rest take
            // the state's top byte, so any value can appear.
            bytes.append((x >> 8) % 5 == 0 ? char(0xde + ((x >> 12) & 1)) : char(x >> 24));
        }
        // Random texts are checked with keywords up to four units long, longer than the two used
        // above.
        check(bytes, 4);
    }
    QCOMPARE(turned_away, 0);
    // Guards against the loops checking too few keywords to mean anything.
    QVERIFY(checked > 30000);
    // Most keywords do sift: the filter is no filter otherwise.
    QVERIFY2(sifting > checked / 2, qPrintable(QStringLiteral("%1 of %2").arg(sifting).arg(checked)));
}

// What a stopped search has handed over is exactly the hits among the memos it
// reports as tested, in table order, and nothing comes after the stop.
void search_test::stopping_keeps_exactly_the_hits_handed_over()
{
    QTemporaryDir dir;
    shared_state s;
    s.app_dir = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(dir.path()).mkpath(store::memo_folder));
    // A hit when i % 7 == 3, so memos 3, 10, 17 and so on up to 2999, 429 in all.
    s.memo_total = 3000;
    std::vector<int> every_hit;
    for (int i = 1; i <= s.memo_total; ++i) {
        memo_rec m;
        m.memo_no = vvalue::from_number(i);
        m.title = QStringLiteral("メモ%1").arg(i);
        s.memo_table.set(size_t(i), m);
        const bool hit = i % 7 == 3;
        testfiles::put(store::memo_text_path(s.app_dir, m.memo_no),
                       cp932::encode(QString(200, QChar(0x3042)) + (hit ? QStringLiteral("ﾍﾟﾝｷﾞﾝ") : QString())).bytes);
        if (hit)
            every_hit.push_back(i);
    }
    // A full run first, as the reference for what a stopped run may hand over.
    store::full_text_search whole(s, QStringLiteral("ペンギン"));
    QCOMPARE(whole.run_to_end(), every_hit);

    // Two threads; after the stop, found must hold exactly the hits among the first tested()
    // memos, e.g. tested() == 20 allows 3, 10 and 17.
    store::full_text_search search(s, QStringLiteral("ペンギン"), 2);
    std::vector<int> found;
    // Pumps in 1 ms slices until at least one memo is tested or pump returns false.
    while (search.tested() == 0 && search.pump(std::chrono::milliseconds(1), found)) {
    }
    search.stop();
    const int tested = search.tested();
    QVERIFY(tested > 0);
    std::vector<int> expected;
    std::copy_if(every_hit.begin(), every_hit.end(), std::back_inserter(expected),
                 [&](int i) { return i <= tested; });
    QCOMPARE(found, expected);
    // After the stop pump returns false and leaves both found and tested() as they were.
    QVERIFY(!search.pump(std::chrono::milliseconds(1), found));
    QCOMPARE(found, expected);
    QCOMPARE(search.tested(), tested);
}

void search_test::memo_files_are_found_under_every_form_of_number_data()
{
    QTest::addColumn<bool>("is_number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    // is_number picks which column makes the vvalue; text forms keep their spaces, zeros, fraction
    // or sign exactly as an index line would.
    QTest::newRow("as read from the index") << false << " 12 " << 0.0;
    QTest::newRow("given in this run") << true << "" << 13.0;
    QTest::newRow("leading zeros") << false << "0000014" << 0.0;
    QTest::newRow("a fraction") << false << " 15.9 " << 0.0;
    QTest::newRow("eight digits") << false << " 12345678 " << 0.0;
    QTest::newRow("beyond the listing's numbers") << true << "" << 123456789.0;
    QTest::newRow("negative") << false << "-3" << 0.0;
    QTest::newRow("no number") << false << "abc" << 0.0;
}

// The folder is listed once and file names are made without a text per memo:
// every memo number finds the files that its paths name.
void search_test::memo_files_are_found_under_every_form_of_number()
{
    QFETCH(bool, is_number);
    QFETCH(QString, text);
    QFETCH(double, number);
    QTemporaryDir dir;
    shared_state s;
    s.app_dir = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(dir.path()).mkpath(store::memo_folder));
    // Memos 1 and 2 share the number under test and memo 3 has 99 with no files, so both sharers
    // must be found and memo 3 never.
    s.memo_total = 3;
    const vvalue no = is_number ? vvalue::from_number(number) : vvalue::from_text(text);
    s.memo_table.change(1, [&](memo_rec& m) { m.memo_no = no; });
    s.memo_table.change(2, [&](memo_rec& m) { m.memo_no = no; });
    s.memo_table.change(3, [](memo_rec& m) { m.memo_no = vvalue::from_number(99); });
    // The files are written at the paths the store builds from the same value, so the test holds
    // whatever name a fraction, a negative or a non-number maps to.
    testfiles::put(store::memo_text_path(s.app_dir, no), cp932::encode(QStringLiteral("本文のペンギン")).bytes);
    testfiles::put(store::image_list_path(s.app_dir, no), testfiles::lines({"C:\\a.jpg", "写真のカワセミ"}));
    // One keyword is only in the text file and the other only in a picture title, so each file
    // kind is found under every number form.
    for (const QString& keyword : {QStringLiteral("ペンギン"), QStringLiteral("カワセミ")}) {
        store::full_text_search search(s, keyword, 2);
        QCOMPARE(search.run_to_end(), (std::vector<int>{1, 2}));
    }
}

void search_test::memo_files_in_other_letters_are_searched_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text_name");
    QTest::addColumn<QString>("list_name");
    // own_folder_too also creates the store's own memo folder, left empty, beside the folder
    // written in other letters.
    QTest::addColumn<bool>("own_folder_too");
    QTest::newRow("capital names") << "memo" << "M0000012.TXT" << "G0000012.TXT" << false;
    QTest::newRow("capital extension") << "memo" << "m0000012.TXT" << "g0000012.Txt" << false;
    QTest::newRow("capital folder only") << "MEMO" << "M0000012.TXT" << "G0000012.TXT" << false;
    QTest::newRow("capital folder beside an empty own one") << "Memo" << "m0000012.txt" << "g0000012.txt" << true;
}

// A notebook copied from a FAT disk or from Windows keeps its memo files in
// other letters; the search reads them as the memo window does.
void search_test::memo_files_in_other_letters_are_searched()
{
    QFETCH(QString, folder);
    QFETCH(QString, text_name);
    QFETCH(QString, list_name);
    QFETCH(bool, own_folder_too);
    QTemporaryDir dir;
    shared_state s;
    s.app_dir = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(dir.path()).mkpath(folder));
    if (own_folder_too)
        QVERIFY(QDir(dir.path()).mkpath(store::memo_folder));
    s.memo_total = 2;
    // Memo 1's number comes as index text with spaces; memo 2 is 13 with no files, so only memo 1
    // may be listed.
    s.memo_table.change(1, [](memo_rec& m) { m.memo_no = vvalue::from_text(QStringLiteral(" 12 ")); });
    s.memo_table.change(2, [](memo_rec& m) { m.memo_no = vvalue::from_number(13); });
    const QString at = s.app_dir + folder + QLatin1Char('/');
    testfiles::put(at + text_name, cp932::encode(QStringLiteral("本文のペンギン")).bytes);
    testfiles::put(at + list_name, testfiles::lines({"C:\\a.jpg", "写真のカワセミ"}));
    // The single-threaded and the two-thread search must both find the files under other letters.
    for (int threads : {1, 2})
        for (const QString& keyword : {QStringLiteral("ペンギン"), QStringLiteral("カワセミ")}) {
            store::full_text_search search(s, keyword, threads);
            QCOMPARE(search.run_to_end(), (std::vector<int>{1}));
        }
}

void search_test::deletion_window_shows_its_texts()
{
    notebook nb(four_memos());
    nb.select_memo(2);
    auto d = nb.main->new_deletion();
    QCOMPARE(d->windowTitle(), QStringLiteral("メモの削除"));
    QCOMPARE(ui(d).Label1->text(), QStringLiteral("削除したメモは復活できません。"));
    QCOMPARE(ui(d).Label2->text(), QStringLiteral("本当に削除してよろしいですか？"));
    QCOMPARE(ui(d).Command2->text(), QStringLiteral("やっぱりダメ"));
    QCOMPARE(ui(d).Command1->text(), QStringLiteral("いいよ"));
    QCOMPARE(d->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(ui(d).Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(ui(d).Label2->font().bold());
    // Opening the deletion window already sets the main form's status line.
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。"));
    // The accepting button sits to the right of the cancelling one.
    QVERIFY(ui(d).Command1->x() > ui(d).Command2->x());
    // Under the buttons, whole: the trash keeps what is deleted.
    const auto* hint = d->findChild<QLabel*>(QStringLiteral("Label3"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("ただし、ごみ箱を空にするまでは、［ﾌｧｲﾙ］の［ごみ箱］から元に戻せます。"));
    QVERIFY(hint->y() > ui(d).Command1->geometry().bottom());
    QVERIFY(d->rect().contains(hint->geometry()));
    // The label's height must fit its text wrapped at its width, so no line of the hint is cut
    // off.
    QVERIFY(hint->heightForWidth(hint->width()) <= hint->height());
    // Centred over the main window: (main width − own width) ÷ 2 from its corner.
    QCOMPARE(d->pos(), nb.main->pos() + QPoint((nb.main->width() - d->width()) / 2,
                                              (nb.main->height() - d->height()) / 2));
}

void search_test::deleting_the_only_memo_empties_the_index_file()
{
    // The picture list names picture_path with an empty title, so memo 7 has both files.
    notebook nb({{QStringLiteral("旅行"), QStringLiteral("only"), 7, QStringLiteral("text"), {picture_path, QString()}}});
    // A file of the program folder that belongs to no memo; deleting the memo must leave it.
    QFile picture(nb.app() + QStringLiteral("picture.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    nb.select_memo(7);
    // The view pane and picture list are filled by hand so the test can see that deleting clears
    // them.
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    ui(nb.main).List1->addItem(QStringLiteral("picture"));

    auto d = nb.main->new_deletion();
    d->show();
    // The click deletes at once; every check below reads the results straight after it.
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    QCOMPARE(nb.main->notebook().tables().memo_total, 0);
    // Empty bytes, not the unreadable marker: the index file stays but holds no line, not even a
    // line end.
    QCOMPARE(nb.index_bytes(), QByteArray());
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(nb.main->shown_rows(), 0);
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (0件)"));
    QVERIFY(!QFile::exists(nb.memo_file('m', 7)));
    QVERIFY(!QFile::exists(nb.memo_file('g', 7)));
    QVERIFY(picture.exists());
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    QCOMPARE(ui(nb.main).List1->count(), 0);
    QCOMPARE(ui(nb.main).Text1->text(), QString());
    // Messages are recorded rather than shown, so an empty list means the deletion raised none.
    QVERIFY(platform::shown_messages().isEmpty());
    // Nothing is left behind in the memo folder.
    QCOMPARE(QDir(nb.app() + QStringLiteral("memo")).entryList(QDir::Files), QStringList());
}

void search_test::deleting_a_memo_removes_it_everywhere_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("grid");
    // Each row gives the memo deleted, the table titles left and the grid titles left; memo 1 has
    // both files, 2 text only, 4 none.
    QTest::newRow("first memo, both files") << "" << 1 << QStringList{"B", "C", "D"} << QStringList{"B", "C", "D"};
    QTest::newRow("text file only") << "" << 2 << QStringList{"A", "C", "D"} << QStringList{"A", "C", "D"};
    QTest::newRow("last record, no files") << "" << 4 << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"};
    // With the class filter the grid shows A, C and D; deleting C leaves A and D in the grid while
    // the table keeps B.
    QTest::newRow("filtered grid") << "旅行" << 3 << QStringList{"A", "B", "D"} << QStringList{"A", "D"};
}

void search_test::deleting_a_memo_removes_it_everywhere()
{
    QFETCH(QString, filter);
    QFETCH(int, deleted);
    QFETCH(QStringList, table);
    QFETCH(QStringList, grid);
    notebook nb(four_memos());
    if (!filter.isEmpty()) {
        ui(nb.main).Combo1->setEditText(filter);
        // The filter is applied before the memo is selected, so the selection is made in the
        // filtered grid.
        nb.main->grid_refill();
    }
    nb.select_memo(deleted);
    QMap<int, QByteArray> other_files;
    // Every other memo's existing files are read so the test can check byte for byte that the
    // deletion touched none of them.
    for (int no = 1; no <= 4; ++no)
        for (char kind : {'m', 'g'}) {
            QFile f(nb.memo_file(kind, no));
            if (no != deleted && f.open(QIODevice::ReadOnly))
                other_files[no * 2 + (kind == 'g')] = f.readAll();
        }

    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    QCOMPARE(nb.table_titles(), table);
    QCOMPARE(nb.grid_titles(), grid);
    QCOMPARE(nb.main->shown_rows(), grid.size());
    QCOMPARE(ui(nb.main).Combo1->currentText(), filter);
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));
    // The index on disk must equal the remaining tables written as lines joined by CR LF with a
    // final CR LF, in code page 932.
    QCOMPARE(nb.index_bytes(), cp932::encode(store::index_lines(nb.main->notebook().tables()).join("\r\n") + "\r\n").bytes);
    QVERIFY(!QFile::exists(nb.memo_file('m', deleted)));
    QVERIFY(!QFile::exists(nb.memo_file('g', deleted)));
    for (auto it = other_files.cbegin(); it != other_files.cend(); ++it) {
        QFile f(nb.memo_file(it.key() % 2 ? 'g' : 'm', it.key() / 2));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    // The deleted number is never given again.
    QCOMPARE(nb.main->notebook().tables().last_memo_no.numeric(), 4.0);
    QVERIFY(platform::shown_messages().isEmpty());
}

void search_test::cancel_and_escape_change_nothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("やっぱりダメ") << false;
    QTest::newRow("Esc") << true;
}

void search_test::cancel_and_escape_change_nothing()
{
    QFETCH(bool, escape);
    notebook nb(four_memos());
    nb.select_memo(2);
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    // Index bytes taken before the window opens, to prove neither way out rewrote the file.
    const QByteArray index = nb.index_bytes();

    auto d = nb.main->new_deletion();
    d->show();
    // Escape goes to the dialog itself; either way the dialog must end rejected.
    if (escape)
        QTest::keyClick(d.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(ui(d).Command2, Qt::LeftButton);

    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    QCOMPARE(nb.table_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.grid_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.index_bytes(), index);
    QVERIFY(QFile::exists(nb.memo_file('m', 2)));
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("shown"));
    // The status line keeps the text set when the window opened; cancelling does not clear it.
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。"));
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (4件)"));
}

void search_test::a_failed_deletion_leaves_the_memo_everywhere_data()
{
    QTest::addColumn<QString>("blocked");   // the path made unusable
    QTest::addColumn<QString>("named");     // the file the message names
    // The blocked path and the named one differ in the first row: the block is placed under gomi,
    // while the message must name the image list under memo.
    QTest::newRow("image list file cannot go") << "gomi/g0000001.txt" << "memo/g0000001.txt";
    QTest::newRow("index file cannot be written") << "pelio.dat" << "pelio.dat";
}

void search_test::a_failed_deletion_leaves_the_memo_everywhere()
{
    QFETCH(QString, blocked);
    QFETCH(QString, named);
    notebook nb(four_memos());
    nb.select_memo(1);
    // The memo text is read first to compare byte for byte after the failed deletion.
    QFile m(nb.memo_file('m', 1));
    QVERIFY(m.open(QIODevice::ReadOnly));
    const QByteArray memo_text = m.readAll();
    m.close();
    // A folder in the way: neither a rename onto it nor a write over it can succeed.
    const QString in_the_way = nb.app() + blocked;
    // Any file already there is removed so mkpath can make a folder of the same name; for the
    // second row that is the index file itself.
    QFile::remove(in_the_way);
    QVERIFY(QDir().mkpath(in_the_way + QStringLiteral("/inner")));

    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    // Exactly one message, naming the failing file's path with native separators.
    QCOMPARE(platform::shown_messages().size(), 1);
    QVERIFY2(platform::shown_messages().first().text.contains(QDir::toNativeSeparators(nb.app() + named)),
             qPrintable(platform::shown_messages().first().text));
    QCOMPARE(platform::shown_messages().first().title, QStringLiteral("【ペリオ】Ver.2.2"));
    QCOMPARE(nb.table_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.grid_titles(), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(m.open(QIODevice::ReadOnly));
    QCOMPARE(m.readAll(), memo_text);
    QVERIFY(QFile::exists(nb.memo_file('g', 1)));
    // No ".deleting" file may be left beside the text file once the deletion has failed.
    QVERIFY(!QFile::exists(nb.memo_file('m', 1) + QStringLiteral(".deleting")));
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (4件)"));
    // The dialog closes even though the deletion failed.
    QVERIFY(!d->isVisible());
}

void search_test::search_window_shows_its_texts()
{
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QCOMPARE(ui(z).Label1->text(), QStringLiteral("すべてのメモの中から、指定したキーワードを含むものを検索します。"));
    QCOMPARE(ui(z).Label2->text(), QStringLiteral("キーワード"));
    QCOMPARE(ui(z).Command1->text(), QStringLiteral("全文検索開始"));
    QCOMPARE(ui(z).Command2->text(), QStringLiteral("終了"));
    QCOMPARE(ui(z).Text1->text(), QString());
    QCOMPARE(ui(z).Text1->accessibleName(), QStringLiteral("キーワード"));
    QCOMPARE(z->palette().color(QPalette::Window), QColor(255, 255, 192));
    // Opening the search window sets the main form's status line.
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("すべてのメモを対象に全文検索中です。"));

    // Enter in the keyword box starts nothing.
    z->show();
    ui(z).Text1->setFocus();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::keyClick(ui(z).Text1, Qt::Key_Return);
    QVERIFY(z->isVisible());
    // The grid still listing all five memos shows that no search replaced it.
    QCOMPARE(ui(nb.main).grid->rows(), 5);
}

void search_test::search_lists_each_hit_once_in_table_order_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("hits");
    // Memo 2 matches in its text and in two picture titles but is listed once; memo 3's only hello
    // is in a path, so it is absent.
    const QStringList hello = {"Hello title", "two pictures", "wide text"};
    QTest::newRow("small letters") << "hello" << hello;
    QTest::newRow("capitals") << "HELLO" << hello;
    QTest::newRow("full width") << "ｈｅｌｌｏ" << hello;
    QTest::newRow("one picture title only") << "sunset" << QStringList{"two pictures"};
    // Picture paths are not searched: hello.jpg and /p/ occur only in paths.
    QTest::newRow("picture path only") << "hello.jpg" << QStringList{};
    QTest::newRow("folder of a picture path") << "/p/" << QStringList{};
    QTest::newRow("memo text") << "world" << QStringList{"wide text"};
    // Memo 5 has no files, so its hit comes from its title, found through width folding.
    QTest::newRow("title of a memo without files") << "ｶﾒﾗ" << QStringList{"カメラ日記"};
    // Hiragana finds only the hiragana in memo 4's text, not memo 5's katakana title.
    QTest::newRow("hiragana stays hiragana") << "かめら" << QStringList{"wide text"};
    QTest::newRow("no hit") << "zzz" << QStringList{};
    QTest::newRow("empty keyword lists every memo")
        << "" << QStringList{"Hello title", "two pictures", "path only", "wide text", "カメラ日記"};
}

void search_test::search_lists_each_hit_once_in_table_order()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, hits);
    notebook nb(search_memos());
    // A filter, a second combo choice, the view pane and the picture list are set so the test can
    // see the search clear them all.
    ui(nb.main).Combo1->setEditText(QStringLiteral("旅行"));
    ui(nb.main).Combo2->setCurrentIndex(1);
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    ui(nb.main).List1->addItem(QStringLiteral("picture"));
    const QString main_caption = nb.main->windowTitle();

    auto z = nb.main->new_search();
    z->show();
    ui(z).Text1->setText(keyword);   // typed as a user's input method would give it
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);

    QCOMPARE(nb.grid_titles(), hits);
    QCOMPARE(nb.main->shown_rows(), hits.size());
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
    QCOMPARE(ui(nb.main).Combo2->currentText(), QString());
    QCOMPARE(ui(nb.main).Combo1->count(), 9);
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    QCOMPARE(ui(nb.main).List1->count(), 0);
    QCOMPARE(nb.main->windowTitle(), main_caption);
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QVERIFY(z->isVisible());
    // The pointer is back to the arrow once the search has ended.
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    QVERIFY(platform::shown_messages().isEmpty());
    // The search lists memos without changing the table.
    QCOMPARE(nb.main->notebook().tables().memo_total, 5);
}

void search_test::search_of_an_empty_notebook_leaves_the_grid_empty()
{
    notebook nb({});
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    // With no memos the search ends at once with an empty grid, no message and the window's own
    // title back.
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(nb.main->shown_rows(), 0);
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QVERIFY(platform::shown_messages().isEmpty());
}

// A hand-made index may hold a TAB in a title: the row found still leads to
// its own memo, for the view pane and for deletion.
void search_test::a_found_memo_with_a_tab_in_its_title_is_shown_and_deleted()
{
    notebook nb({
        {QStringLiteral("旅行"), QStringLiteral("left\tright"), 7, QStringLiteral("the text"), {}},
        {QStringLiteral("旅行"), QStringLiteral("other"), 8, QStringLiteral("more"), {}},
    });
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("right"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), QStringList{"left\tright"});
    // The number cell is the index text, " 7 ", unchanged by the tab in the title of the same
    // record.
    QCOMPARE(ui(nb.main).grid->cell(1, 4), QStringLiteral(" 7 "));
    z->close();

    // Model row 0 is grid row 1, the only row found.
    ui(nb.main).Grid1->setCurrentIndex(ui(nb.main).grid->index(0, 0));
    // Grid1_Click loads the selected row's memo into the view pane, which must then show memo 7's
    // text.
    nb.main->Grid1_Click();
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("the text"));
    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);
    QCOMPARE(nb.table_titles(), QStringList{"other"});
    QVERIFY(!QFile::exists(nb.memo_file('m', 7)));
}

// A pipe in place of a memo file would wait for a writer for ever: it is
// skipped by the search and reported by the view pane.
void search_test::a_memo_file_that_is_no_regular_file_never_blocks()
{
    notebook nb({
        {QStringLiteral("旅行"), QStringLiteral("piped"), 1, QString(), {}},
        {QStringLiteral("旅行"), QStringLiteral("plain"), 2, QStringLiteral("hello"), {}},
    });
    // Memo 1's text file and image list both become FIFOs; mkfifo returns 0 on success.
    for (char kind : {'m', 'g'})
        QCOMPARE(::mkfifo(QFile::encodeName(nb.memo_file(kind, 1)).constData(), 0600), 0);
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    // Only memo 2 is found, and the click returns instead of waiting on the FIFOs.
    QCOMPARE(nb.grid_titles(), QStringList{"plain"});
    z->close();

    // After the search only plain is in the grid, so all memos are listed again to put piped back
    // at row 0.
    nb.main->list_all_memos();
    ui(nb.main).Grid1->setCurrentIndex(ui(nb.main).grid->index(0, 0));
    nb.main->Grid1_Click();
    QVERIFY(ui(nb.main).Text2->toPlainText().isEmpty());
    // With both files FIFOs the view pane stays empty and two messages are recorded.
    QCOMPARE(platform::shown_messages().size(), 2);
    QVERIFY(platform::shown_messages().at(0).text.contains(nb.memo_file('m', 1)));
}

void search_test::searching_again_and_quitting_keep_the_last_result_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("終了") << false;
    QTest::newRow("Esc") << true;
}

void search_test::searching_again_and_quitting_keep_the_last_result()
{
    QFETCH(bool, escape);
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles().size(), 3);

    // Cleared before typing, since keyClicks adds to what the box already holds.
    ui(z).Text1->clear();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("rose"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    // The second search replaces the first result instead of adding to it.
    QCOMPARE(nb.grid_titles(), QStringList{"path only"});

    if (escape)
        QTest::keyClick(z.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(ui(z).Command2, Qt::LeftButton);
    // Quitting hides and rejects the window and keeps the last result in the grid, with the filter
    // still empty.
    QVERIFY(!z->isVisible());
    QCOMPARE(z->result(), int(QDialog::Rejected));
    QCOMPARE(nb.grid_titles(), QStringList{"path only"});
    QCOMPARE(nb.main->shown_rows(), 1);
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
}

void search_test::a_running_search_shows_progress_and_stops_on_quit()
{
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    QString caption_while_running;
    bool start_enabled_while_running = true;
    bool pointer_normal_while_running = false;
    // Posted so it runs inside exec's event loop once the dialog is up.
    QTimer::singleShot(0, z.get(), [&] {
        QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
        // Runs at the search's first pause for the window system.
        QMetaObject::invokeMethod(
            z.get(),
            [&] {
                caption_while_running = z->windowTitle();
                start_enabled_while_running = ui(z).Command1->isEnabled();
                pointer_normal_while_running = platform::current_pointer() == platform::pointer::arrow;
                z->Command1_Click();   // a second search does not start inside the first
                QTest::mouseClick(ui(z).Command2, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        // The search runs inside this click, processing events between memos; the queued lambda
        // above runs at its first such pause.
        QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    });
    // exec returns when the queued click on Command2 ends the dialog.
    const int result = z->exec();

    QCOMPARE(result, int(QDialog::Rejected));
    // The caption at the first pause counts five memos and names the first as under test.
    QCOMPARE(caption_while_running, QStringLiteral("5 ﾌｧｲﾙ中 1 ﾌｧｲﾙ目を検索中"));
    QVERIFY(!start_enabled_while_running);
    // The pointer stays the arrow while the search runs.
    QVERIFY(pointer_normal_while_running);
    QVERIFY(!z->searching());
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    // Stopped before the first memo was tested.
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(nb.main->shown_rows(), 0);
}

// 終了 during a later pause: the rows shown stay, they are the first hits in
// table order, and no row comes after the stop.
void search_test::a_date_range_and_every_word_narrow_the_search_data()
{
    // The memos are dated 2001/02/28 (Hello title) down to 2001/02/24 (カメラ日記).
    QTest::addColumn<QString>("keyword");
    // With every_word the keyword splits into words that must all occur somewhere in one memo's
    // title, text or picture titles.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("every_word");
    QTest::addColumn<QStringList>("hits");
    // Hello title and two pictures are the hello memos on or after the 26th; wide text, a day
    // earlier, drops out.
    QTest::newRow("from") << "hello" << "2001/02/26" << "" << false << QStringList{"Hello title", "two pictures"};
    QTest::newRow("to") << "hello" << "" << "2001/02/26" << false << QStringList{"wide text"};
    // A month written without a leading zero is accepted as a range end.
    QTest::newRow("one day") << "hello" << "2001/2/27" << "2001/02/27" << false << QStringList{"two pictures"};
    QTest::newRow("range without keyword") << "" << "2001/02/25" << "2001/02/27" << false
                                           << QStringList{"two pictures", "path only", "wide text"};
    // A start after the end matches nothing and raises no message.
    QTest::newRow("from after to") << "hello" << "2001/02/28" << "2001/02/24" << false << QStringList{};
    QTest::newRow("two words in different places") << "hello sunset" << "" << "" << true
                                                   << QStringList{"two pictures"};
    // The ideographic space separates words too: memo 2 has hello and text in its text, memo 4 has
    // full-width Hello in its text and text in its title.
    QTest::newRow("words of the title and the text") << "hello　text" << "" << "" << true
                                                    << QStringList{"two pictures", "wide text"};
    QTest::newRow("full-width words") << "ｗｏｒｌｄ  HELLO" << "" << "" << true << QStringList{"wide text"};
    QTest::newRow("a missing word") << "hello zzz" << "" << "" << true << QStringList{};
    QTest::newRow("one word as the single search") << "hello" << "" << "" << true
                                                   << QStringList{"Hello title", "two pictures", "wide text"};
    QTest::newRow("words and a range") << "hello text" << "2001/02/26" << "" << true << QStringList{"two pictures"};
    // Without every_word the space belongs to the keyword, and no memo holds hello followed by
    // sunset.
    QTest::newRow("the single search takes spaces as typed") << "hello sunset" << "" << "" << false
                                                             << QStringList{};
}

void search_test::a_date_range_and_every_word_narrow_the_search()
{
    QFETCH(QString, keyword);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, every_word);
    QFETCH(QStringList, hits);
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    z->show();
    ui(z).Text1->setText(keyword);
    // The range boxes and the check box are found by object name; the test stops if one is
    // missing.
    auto* from_box = z->findChild<QLineEdit*>(QStringLiteral("Text2"));
    auto* to_box = z->findChild<QLineEdit*>(QStringLiteral("Text3"));
    auto* every = z->findChild<QCheckBox*>(QStringLiteral("Check1"));
    QVERIFY(from_box && to_box && every);
    QCOMPARE(from_box->accessibleName(), QStringLiteral("期間の始め"));
    QCOMPARE(to_box->accessibleName(), QStringLiteral("期間の終わり"));
    QCOMPARE(every->text(), QStringLiteral("すべての語を含む(&A)"));
    // Typed as keys into empty boxes, so an empty row value leaves that end of the range open.
    QTest::keyClicks(from_box, from);
    QTest::keyClicks(to_box, to);
    every->setChecked(every_word);
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), hits);
    QCOMPARE(nb.main->shown_rows(), hits.size());
    QVERIFY(platform::shown_messages().isEmpty());

    // A range end that is no date refuses the search and keeps the grid.
    from_box->setText(QStringLiteral("2001/02/30"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().front().text, QStringLiteral("期間の日付は yyyy/mm/dd の形で入力して下さい。"));
    QCOMPARE(nb.grid_titles(), hits);
}

void search_test::a_found_memo_shows_its_words_marked_until_the_grid_is_listed_again()
{
    notebook nb(search_memos());
    // File bytes kept from before, to compare once the marks have been shown and cleared.
    const QByteArray text_before = testfiles::bytes(nb.memo_file('m', 2));
    const QByteArray list_before = testfiles::bytes(nb.memo_file('g', 2));
    auto z = nb.main->new_search();
    z->show();
    ui(z).Text1->setText(QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    z->close();
    // Each extra selection in the view pane, as its start and length.
    auto marked = [&] {
        QList<QPair<int, int>> at;
        for (const QTextEdit::ExtraSelection& s : ui(nb.main).Text2->extraSelections())
            at.append({s.cursor.selectionStart(), s.cursor.selectionEnd() - s.cursor.selectionStart()});
        return at;
    };
    // Picture list rows whose background brush is set are the marked titles.
    auto marked_titles = [&] {
        QList<int> rows;
        for (int i = 0; i < ui(nb.main).List1->count(); ++i)
            if (ui(nb.main).List1->item(i)->background().style() != Qt::NoBrush)
                rows.append(i);
        return rows;
    };
    nb.select_memo(2);
    nb.main->Grid1_Click();
    // hello starts memo 2's text, giving one mark at 0 of length 5; of its picture titles only
    // rows 1 and 2 hold hello, row 0 being sunset.
    QCOMPARE(marked(), (QList<QPair<int, int>>{{0, 5}}));
    QCOMPARE(marked_titles(), (QList<int>{1, 2}));
    // Full-width letters, marked as written; the first mark is scrolled to.
    nb.select_memo(4);
    nb.main->Grid1_Click();
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("写真\nＨｅｌｌｏ　ｗｏｒｌｄ\nかめらの話"));
    // Memo 4's text has two characters and a line end before the full-width Hello, so its mark
    // starts at 3.
    QCOMPARE(marked(), (QList<QPair<int, int>>{{3, 5}}));
    QCOMPARE(ui(nb.main).Text2->textCursor().position(), 3);

    // A filter lists the grid again: no more marks.
    ui(nb.main).Combo1->setCurrentText(QStringLiteral("旅行"));
    // Combo1_Click lists the grid again under the filter, which ends the search result and its
    // marks.
    nb.main->Combo1_Click();
    nb.select_memo(2);
    nb.main->Grid1_Click();
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("hello in the text too"));
    QVERIFY(marked().isEmpty());
    QVERIFY(marked_titles().isEmpty());
    // Nothing was written.
    QCOMPARE(testfiles::bytes(nb.memo_file('m', 2)), text_before);
    QCOMPARE(testfiles::bytes(nb.memo_file('g', 2)), list_before);
}

void search_test::quitting_later_keeps_the_rows_found_so_far()
{
    QList<memo> memos;
    // The notebook is built without text files; the texts are written after the window opens.
    for (int i = 1; i <= 2000; ++i)
        memos.append({QStringLiteral("旅行"), QStringLiteral("memo %1").arg(i), i, QString(), {}});
    notebook nb(memos);
    // Written directly: the store's safe writes would flush each file.
    for (int i = 1; i <= 2000; ++i)
        testfiles::put(nb.memo_file('m', i),
                       cp932::encode(QString(8000, QChar(0x5199)) + (i % 5 == 0 ? QStringLiteral("ﾍﾟﾝｷﾞﾝ") : QString()))
                           .bytes);
    QStringList every_hit;
    for (int i = 5; i <= 2000; i += 5)
        every_hit << QStringLiteral("memo %1").arg(i);

    auto z = nb.main->new_search();
    QStringList rows_at_quit;
    // At each pause until rows are shown, then 終了.
    std::function<void()> at_pause = [&] {
        QMetaObject::invokeMethod(
            z.get(),
            [&] {
                if (z->searching() && ui(nb.main).grid->rows() == 0) {
                    at_pause();
                    return;
                }
                rows_at_quit = nb.grid_titles();
                // Quit is clicked from inside the search's pause, while the search is still
                // running.
                QTest::mouseClick(ui(z).Command2, Qt::LeftButton);
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(0, z.get(), [&] {
        ui(z).Text1->setText(QStringLiteral("ペンギン"));
        at_pause();
        // The search starts in this click and runs until the queued quit stops it.
        QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    });
    QCOMPARE(z->exec(), int(QDialog::Rejected));

    QVERIFY(!z->searching());
    QVERIFY(!rows_at_quit.isEmpty());
    QCOMPARE(nb.grid_titles(), rows_at_quit);
    QCOMPARE(nb.main->shown_rows(), rows_at_quit.size());
    // The rows kept must be the first hits in table order, e.g. three rows must be memo 5, 10 and
    // 15.
    QCOMPARE(every_hit.mid(0, rows_at_quit.size()), rows_at_quit);
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
}

// QTEST_MAIN makes the application object the windows need and runs every slot; the .moc include
// supplies the Q_OBJECT code for a class declared in this file.
QTEST_MAIN(search_test)
#include "search_test.moc"
