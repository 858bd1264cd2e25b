/*
 * Runs the store code against real files in a temporary folder: value forms, memo file names, code
 * page 932 line files, index loading and saving, sorting of the memo table, picture lists,
 * settings, new memos and deletions, and the reasons shown when a write fails. Before each test
 * and each data row, init replaces the shared tables with fresh ones and empties the folder, so no
 * file or table value carries over. Most tests write raw bytes with put, make one store call, then
 * compare the bytes on disk or the table's fields. Several then save or read again to show that a
 * round trip gives the same bytes. Some tests replace state to stand for a restart, and tables()
 * reads through it each time, so a reference taken before such a replacement must not be used
 * after it.
 */
#include "common/files.h"
#include "common/tables.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/pictures/image_list.h"
#include "store/table/index_table.h"
#include "store/table/memo_ops.h"
#include "store/pictures/picker.h"
#include "store/notebook/delete_memo.h"
#include "store/notebook/save_memo.h"
#include "store/table/state.h"
#include "store/files/system_reason.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

// The temporary folder is made once for the whole test object; init clears it before every test
// function and data row instead of making a new one.
class store_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The folder path with a trailing slash, so a test can append a file name such as
    // "memo/m0000001.txt" directly.
    QString app;
    // Held through a pointer so a test can drop every table value at once and start over, which is
    // how the tests stand for a program restart.
    std::unique_ptr<shared_state> state = testtables::fresh();
    // Every use reads the current state, so it stays valid after state is replaced; a reference
    // kept from an earlier call does not.
    shared_state& tables() { return *state; }

    // Builds a record for the sort tests, whose updated time equals its created time and whose
    // memo number keeps its default.
    memo_rec memo(const QString& date, const QString& created, const QString& title = QStringLiteral("t"))
    {
        memo_rec m;
        m.date = date;
        m.title = title;
        m.created = created;
        m.updated = created;
        return m;
    }

private slots:
    // Qt calls this before every test function and before every data row, so each row sees an
    // empty folder and a fresh set of tables.
    void init()
    {
        state = testtables::fresh();
        QVERIFY(dir.isValid());
        app = dir.path() + QLatin1Char('/');
        // Removes the folder itself, along with whatever an earlier test left there; the next line
        // makes it again as the parent of the memo folder.
        QDir(app).removeRecursively();
        QDir().mkpath(app + QStringLiteral("memo"));
        // The store's functions build their paths from app_dir, so it must point into the
        // temporary folder before any of them runs.
        tables().app_dir = app;
    }

    // A number's file form has a space before a value that is not negative and a space after every
    // value. For example, 12 is written " 12 " and -120 is written "-120 "; joined gives the value
    // without that padding.
    void number_form_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("plain");
        QTest::newRow("twelve") << 12.0 << " 12 " << "12";
        QTest::newRow("zero") << 0.0 << " 0 " << "0";
        QTest::newRow("negative") << -120.0 << "-120 " << "-120";
        QTest::newRow("fraction") << 1.5 << " 1.5 " << "1.5";
        QTest::newRow("twips") << 9450.0 << " 9450 " << "9450";
    }
    void number_form()
    {
        QFETCH(double, value);
        QFETCH(QString, form);
        QFETCH(QString, plain);
        // file_form is what goes to disk and joined is what the program shows, so both forms are
        // checked for every row.
        QCOMPARE(vvalue::from_number(value).file_form(), form);
        QCOMPARE(vvalue::from_number(value).joined(), plain);
    }

    // numeric skips leading blanks, including a tab, then reads digits and a fraction up to the
    // first other character. For example, "\t 7 8" gives 7 and "12abc" gives 12. Text with no
    // leading digits, including empty text and full-width digits, gives 0.
    void numeric_value_of_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("spaced") << " 12 " << 12.0;
        QTest::newRow("plain") << "40" << 40.0;
        QTest::newRow("negative") << "-120 " << -120.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("digits then letters") << "12abc" << 12.0;
        QTest::newRow("full-width digits are not a number") << "１２" << 0.0;
        QTest::newRow("tab before, spaces inside ended") << "\t 7 8" << 7.0;
        QTest::newRow("fraction") << " 12.5 " << 12.5;
        // Sixteen digits still fit exactly in a double, so the comparison is exact.
        QTest::newRow("sixteen digits") << "1234567890123456" << 1234567890123456.0;
        QTest::newRow("leading zeros") << " 0040 " << 40.0;
    }
    void numeric_value_of_texts()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The text's own form is kept as well: " 0040 " stays " 0040 " on disk even though its
        // numeric value is 40.
        QCOMPARE(vvalue::from_text(text).numeric(), value);
        // A text is written back exactly as it was read.
        QCOMPARE(vvalue::from_text(text).file_form(), text);
    }

    // A memo number's value is zero-padded to seven digits, with m for the text file and g for the
    // picture list, both in the memo folder. For example, " 13 " gives memo/m0000013.txt, since
    // the spaces of the file form do not reach the name.
    void memo_file_names_data()
    {
        QTest::addColumn<QString>("memo_no");
        QTest::addColumn<QString>("text_file");
        QTest::addColumn<QString>("image_file");
        QTest::newRow("12") << "12" << "memo/m0000012.txt" << "memo/g0000012.txt";
        QTest::newRow("spaced 13") << " 13 " << "memo/m0000013.txt" << "memo/g0000013.txt";
        QTest::newRow("1234567") << "1234567" << "memo/m1234567.txt" << "memo/g1234567.txt";
    }
    void memo_file_names()
    {
        QFETCH(QString, memo_no);
        QFETCH(QString, text_file);
        QFETCH(QString, image_file);
        // Made from text so that the spaced form of a read number is what gets turned into the
        // name.
        const vvalue no = vvalue::from_text(memo_no);
        QCOMPARE(store::memo_text_path(app, no), app + text_file);
        QCOMPARE(store::image_list_path(app, no), app + image_file);
    }

    // Memo text is stored in the code page with a CR LF after every line, the last one included.
    // The backslash and tilde row shows those two characters stay as their single ASCII bytes.
    void memo_text_bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("abc") << "abc" << QByteArray("abc\r\n");
        QTest::newRow("two lines") << "a\nb" << QByteArray("a\r\nb\r\n");
        QTest::newRow("kana") << "あ" << QByteArray("\x82\xa0\r\n");
        QTest::newRow("backslash and tilde") << "C:\\~" << QByteArray("C:\\~\r\n");
    }
    void memo_text_bytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        const QString path = app + QStringLiteral("memo/m0000001.txt");
        QVERIFY(store::write_memo_text(path, text).ok);
        QCOMPARE(bytes(path), stored);
        // Reading drops the final CR LF and turns each inner CR LF back into a LF, so the text
        // compares equal to what was written.
        const store::text_read r = store::read_memo_text(path);
        QVERIFY(r.exists);
        QCOMPARE(r.text, text);
    }

    // These are files the program did not write itself. A missing final line end, lone LF line
    // ends and a file holding only CR LF must all read without a trailing line end, and an empty
    // file gives empty text.
    void memo_text_files_made_by_hand_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("one byte") << QByteArray("a") << "a";
        QTest::newRow("no line end") << QByteArray("abc") << "abc";
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << "a\nb";
        QTest::newRow("bare CR LF") << QByteArray("\r\n") << "";
    }
    void memo_text_files_made_by_hand()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        const QString path = app + QStringLiteral("memo/m0000002.txt");
        // put writes the bytes exactly as given, with no conversion of line ends.
        put(path, stored);
        QCOMPARE(store::read_memo_text(path).text, text);
    }

    // Each value becomes one line ended by CR LF, the same bytes that lines builds. An empty value
    // keeps its empty line, and an empty list gives a file of zero bytes.
    void line_files_round_trip_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("empty list is a zero-byte file") << QStringList();
        QTest::newRow("empty title line") << QStringList{"C:/a.jpg", ""};
        QTest::newRow("japanese") << QStringList{"日常家庭", "ｲﾝﾀｰﾈｯﾄ画像", "記念日・行事"};
    }
    void line_files_round_trip()
    {
        QFETCH(QStringList, values);
        const QString path = app + QStringLiteral("bunrui1.dat");
        QVERIFY(store::write_line_file(path, values).ok);
        QCOMPARE(bytes(path), lines(values));
        // This separates the empty list, which writes zero bytes, from a list of one empty value,
        // which writes a lone CR LF.
        QCOMPARE(bytes(path).size() == 0, values.isEmpty());
        QCOMPARE(store::read_line_file(path).lines, values);
    }

    // Each of these seven characters has a form in the code page, so encode must succeed without
    // reporting an unmappable character.
    void look_alikes_that_code_page_932_holds_are_accepted()
    {
        QVERIFY(cp932::encode(QStringLiteral("\u2212\u301c\uff5e\u2016\u00ac\u2014\u00a2")).ok());
    }

    // Bytes that do not form code page characters must survive a read and a rewrite byte for byte.
    // Reading must therefore map each stray byte to a character that encodes back to the same
    // byte.
    void bytes_that_are_not_code_page_932_survive_a_rewrite()
    {
        const QByteArray odd("\x80\xa0\xfd\xff\x82\r\nx\x81\r\n");
        const QString path = app + QStringLiteral("bunrui2.dat");
        put(path, odd);
        const store::lines_read r = store::read_line_file(path);
        // Two lines, one for each CR LF, even though the first line holds bytes that are not valid
        // code page characters.
        QCOMPARE(r.lines.size(), 2);
        QVERIFY(store::write_line_file(path, r.lines).ok);
        QCOMPARE(bytes(path), odd);
    }

    // unmappable lists each character encode could not hold once, in the order first met. The
    // emoji appears twice in the input but once in the result, followed by the character outside
    // the basic plane.
    void characters_code_page_932_cannot_hold_are_reported()
    {
        const cp932::encoded e = cp932::encode(QStringLiteral("猫😀と\U00020B9F😀"));
        QVERIFY(!e.ok());
        QCOMPARE(e.unmappable, QStringLiteral("😀\U00020B9F"));

        const QString path = app + QStringLiteral("bunrui1.dat");
        put(path, "old\r\n");
        // A refused write must name the native path and the character, and it must leave the old
        // file as it was.
        const store::result w = store::write_line_file(path, {QStringLiteral("😀")});
        QVERIFY(!w.ok);
        QVERIFY(w.error.contains(QDir::toNativeSeparators(path)));
        QVERIFY(w.error.contains(QStringLiteral("😀")));
        QCOMPARE(bytes(path), QByteArray("old\r\n"));
    }

    // A number given from the program shows as "13", but the index stores it as " 13 ". After a
    // reload it is text whose joined form keeps the spaces. Finding the memo by that text,
    // building its file name and saving again must all work, and the saved bytes must not change
    // from cycle to cycle.
    void a_number_memo_no_keeps_its_spaced_form_across_restarts()
    {
        shared_state& s = tables();
        s.memo_total = 1;
        memo_rec m = memo(QStringLiteral("2000/09/15"), QStringLiteral("2000/09/15 00:42:40"));
        m.memo_no = vvalue::from_number(13);
        s.memo_table.set(1, m);
        QCOMPARE(s.memo_table.text(1, store::index_field::memo_no), QStringLiteral("13"));
        QVERIFY(store::save_index(s).ok);
        const QByteArray first = bytes(app + store::index_file);
        QVERIFY(first.contains("\r\n 13 \r\n"));

        // Three restarts show that the spaced form neither grows nor shrinks over repeated loads
        // and saves.
        for (int cycle = 0; cycle < 3; ++cycle) {
            // A fresh state has lost app_dir, so the next line sets it again before the load,
            // which relies on it.
            state = testtables::fresh();
            tables().app_dir = app;
            QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
            QCOMPARE(tables().memo_table[1].memo_no.joined(), QStringLiteral(" 13 "));
            QCOMPARE(store::find_memo(tables(), QStringLiteral(" 13 ")), 1);
            QCOMPARE(store::memo_text_path(app, tables().memo_table[1].memo_no),
                     app + QStringLiteral("memo/m0000013.txt"));
            QVERIFY(store::save_index(tables()).ok);
            QCOMPARE(bytes(app + store::index_file), first);
        }
    }

    // Each record takes seven lines, and its fifth line is the memo number. A file ending partway
    // through a record still adds that record: nine lines give two memos, the second holding only
    // the lines that were there.
    void index_loading_data()
    {
        QTest::addColumn<int>("line_count");
        QTest::addColumn<int>("memos");
        QTest::newRow("zero bytes is an empty notebook") << 0 << 0;
        QTest::newRow("two whole records") << 14 << 2;
        QTest::newRow("a record cut short keeps its lines") << 9 << 2;
    }
    void index_loading()
    {
        QFETCH(int, line_count);
        QFETCH(int, memos);
        QStringList ls;
        // The fifth line of each record gets a spaced number " n " for record n; every other line
        // gets "v" and its index.
        for (int i = 0; i < line_count; ++i)
            ls << (i % 7 == 4 ? QStringLiteral(" %1 ").arg(i / 7 + 1) : QStringLiteral("v%1").arg(i));
        put(app + store::index_file, lines(ls));
        const store::index_read r = store::load_index(app + store::index_file, tables());
        QVERIFY(r.exists);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(tables().memo_total, memos);
        if (memos > 0)
            QCOMPARE(tables().memo_table[size_t(memos)].date, ls.at((memos - 1) * 7));
    }

    // Each record's seven fields, joined by "|", in table order.
    static QStringList table_fields(const shared_state& s)
    {
        QStringList out;
        for (int i = 1; i <= s.memo_total; ++i) {
            const memo_rec& m = s.memo_table[size_t(i)];
            // The memo number is given in file form so the spaces read from the file show in the
            // comparison.
            out << QStringList{m.date, m.bunrui1, m.bunrui2, m.title, m.memo_no.file_form(), m.created, m.updated}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

    // A CR LF, a lone LF and a lone CR each end a line, and a last line with no end still counts.
    // Bytes outside the code page and characters the code page writes two ways must come back in
    // their original form.
    void index_fields_by_line_end_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("CR LF, LF and a lone CR; no end after the last line")
            << QByteArray("d\r\n\x95\xaa\n\r\xc3\xb2\xc4\xd9\r 5 \r\nc\r\nu")
            << QStringList{"d|分||ﾃｲﾄﾙ| 5 |c|u"};
        QTest::newRow("empty lines stay empty fields")
            << QByteArray("\r\n\r\n\r\n\r\n 1 \r\n\r\n\r\n") << QStringList{"|||| 1 ||"};
        QTest::newRow("a byte outside the code page before a line end")
            << QByteArray("d\x81\r\na\r\nb\r\nt\r\n 2 \r\nc\r\nu\r\n")
            << QStringList{QStringLiteral("d\uF781|a|b|t| 2 |c|u")};
        QTest::newRow("characters the code page writes two ways keep the way they were written")
            << QByteArray("d\r\n\xfa\x40\r\n\xee\xef\r\n\x87\x54\xfa\x4a\r\n 3 \r\nc\r\nu\r\n")
            << QStringList{QStringLiteral("d|ⅰ|ⅰ|ⅠⅠ| 3 |c|u")};
        // The second record stops after two lines; its other fields must come out empty instead of
        // keeping the values the earlier, longer read left in the table.
        QTest::newRow("a record cut short clears what the table held there")
            << QByteArray("d\r\na\r\nb\r\nt\r\n 1 \r\nc\r\nu\r\nd2\r\na2\r\n")
            << QStringList{"d|a|b|t| 1 |c|u", "d2|a2|||||"};
    }
    // The table is first filled from a longer file, so any field the new read does not overwrite
    // would show up as an old value.
    void index_fields_by_line_end()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, records);
        // The table first holds longer records, as after an earlier read.
        QStringList full;
        // Twenty-one lines make three whole records, each with the memo number " 9 ".
        for (int i = 0; i < 3 * 7; ++i)
            full << (i % 7 == 4 ? QStringLiteral(" 9 ") : QStringLiteral("old%1").arg(i));
        put(app + store::index_file, lines(full));
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());

        put(app + store::index_file, file);
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        QCOMPARE(table_fields(tables()), records);
        // Written back, a whole record is the file it was read from.
        if (file.endsWith("u\r\n") && records.size() == 1) {
            // Only single records that end with CR LF are saved again; the first row lacks a final
            // line end, which a save would add, and the cut-short row has two records.
            QVERIFY(store::save_index(tables()).ok);
            QCOMPARE(bytes(app + store::index_file), file);
        }
    }

    // The code page writes some characters two ways; the table compares names
    // as the characters they are, whichever way the file wrote them.
    void a_character_written_two_ways_is_one_name_data()
    {
        // The index holds three records whose classification names use different byte forms of the
        // same characters, and the third uses a plain "i". passing gives, for each record, whether
        // the filter should let it through.
        QTest::addColumn<QString>("bunrui1");
        QTest::addColumn<QString>("bunrui2");
        QTest::addColumn<QList<bool>>("passing");
        QTest::newRow("small roman one, IBM and NEC forms") << "ⅰ" << "" << QList<bool>{true, true, false};
        QTest::newRow("not sign, JIS, IBM and NEC forms") << "" << "￢" << QList<bool>{true, true, true};
        QTest::newRow("both names") << "ⅰ" << "￢" << QList<bool>{true, true, false};
        QTest::newRow("a plain name") << "i" << "" << QList<bool>{false, false, true};
        QTest::newRow("a name the code page cannot hold") << "😀" << "" << QList<bool>{false, false, false};
    }
    void a_character_written_two_ways_is_one_name()
    {
        QFETCH(QString, bunrui1);
        QFETCH(QString, bunrui2);
        QFETCH(QList<bool>, passing);
        // Each record is seven lines, with the two classification names as its second and third
        // lines.
        put(app + store::index_file, QByteArray("2001/01/01\r\n\xfa\x40\r\n\x81\xca\r\nt1\r\n 1 \r\nc\r\nu\r\n"
                                                "2001/01/01\r\n\xee\xef\r\n\xfa\x54\r\nt2\r\n 2 \r\nc\r\nu\r\n"
                                                "2001/01/01\r\ni\r\n\xee\xf9\r\nt3\r\n 3 \r\nc\r\nu\r\n"));
        const shared_state& s = tables();
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        // An empty name in the filter matches any value of that field, as the by_text check below
        // also assumes.
        const store::category_filter filter(bunrui1, bunrui2);
        QList<bool> passed, by_text;
        for (int i = 1; i <= s.memo_total; ++i) {
            passed << filter.passes(s.memo_table, size_t(i));
            const memo_rec m = s.memo_table[size_t(i)];
            // Comparing the loaded strings with plain equality must give the same answer as the
            // filter. This shows that loading already turns each form into one character, while
            // the bytes on disk keep their own form.
            by_text << ((bunrui1.isEmpty() || m.bunrui1 == bunrui1) && (bunrui2.isEmpty() || m.bunrui2 == bunrui2));
        }
        QCOMPARE(passed, passing);
        QCOMPARE(by_text, passing);
    }

    // The index read ahead while the windows are made is the index read at
    // start unless the file changed meanwhile (a recovery rewrote it, another
    // program saved), which is read again.
    void an_index_read_ahead_is_taken_only_while_unchanged()
    {
        // Three cases are tried: the file unchanged since the read ahead, rewritten after it, and
        // removed before it then created again. Only the first may use the bytes read ahead; a
        // read ahead of another file must never stand in for this one.
        const QString path = app + store::index_file;
        auto one_memo = [](const QString& title) {
            return lines({"2001/02/03", "分類", "場所", title, " 1 ", "2001/02/03 04:05:06", "2001/02/03 04:05:07"});
        };
        auto title_read = [&] {
            // Fresh tables before each load, so a title can only come from this load; any error or
            // a count other than one gives "-".
            state = testtables::fresh();
            const store::index_read r = store::load_index(path, tables());
            return r.error.isEmpty() && tables().memo_total == 1 ? tables().memo_table[1].title : QStringLiteral("-");
        };
        put(path, one_memo("読んだまま"));
        store::prefetch_index(path);
        QCOMPARE(title_read(), QStringLiteral("読んだまま"));

        store::prefetch_index(path);
        // Waiting makes sure the read ahead is done before the file is rewritten, so the change
        // comes after the read and the load must notice it.
        store::wait_for_index_prefetch();
        put(path, one_memo("その後に書き換えた題名"));
        QCOMPARE(title_read(), QStringLiteral("その後に書き換えた題名"));

        QVERIFY(QFile::remove(path));
        store::prefetch_index(path);
        store::wait_for_index_prefetch();
        put(path, one_memo("後から作られた"));
        QCOMPARE(title_read(), QStringLiteral("後から作られた"));

        // A read ahead of another file is not this file's.
        const QString other = app + QStringLiteral("other.dat");
        put(other, one_memo("別のファイル"));
        store::prefetch_index(other);
        QCOMPARE(title_read(), QStringLiteral("後から作られた"));
        // Reading the other file directly still returns all of its bytes.
        QCOMPARE(store::read_index_bytes(other).size, qsizetype(one_memo("別のファイル").size()));
    }

    // The records of the table point into the bytes read from the file; a
    // version a grid row holds must stay readable after the table changes, is
    // read again or the program's values start afresh.
    void texts_read_from_the_index_outlive_a_reread_and_a_reset()
    {
        // Two whole records with memo numbers " 1 " and " 2 ".
        QStringList ls;
        for (int no : {1, 2})
            ls << "2001/02/03" << "分類" << "場所" << QStringLiteral("題名%1").arg(no) << QStringLiteral(" %1 ").arg(no)
               << "2001/02/03 04:05:06" << "2001/02/03 04:05:07";
        put(app + store::index_file, lines(ls));
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        // The versions handle, the row id of record 2 and the copied records are all taken before
        // the table changes, is read again and is replaced.
        const auto versions = tables().memo_table.versions();
        const auto row = tables().memo_table.ids()[2];
        const std::vector<memo_rec> snapshot{tables().memo_table[1], tables().memo_table[2]};
        // Changing record 1 must leave record 2 as it was.
        tables().memo_table.change(1, [](memo_rec& m) { m.title = QStringLiteral("新しい題名"); });
        QCOMPARE(tables().memo_table[1].title, QStringLiteral("新しい題名"));
        QCOMPARE(tables().memo_table[2].title, QStringLiteral("題名2"));

        put(app + store::index_file, lines({"x", "y", "z", "w", " 7 ", "c", "u"}));
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        // The second load goes into fresh tables, standing for the program's values starting
        // afresh, so nothing the first load held remains in the table.
        state = testtables::fresh();
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());

        // The handle taken earlier must still give record 2's texts as they were read, after both
        // reloads and the replacement of the tables.
        QCOMPARE(versions->text(row, store::index_field::title), QStringLiteral("題名2"));
        QCOMPARE(versions->text(row, store::index_field::memo_no), QStringLiteral(" 2 "));
        QCOMPARE(snapshot[0].title, QStringLiteral("題名1"));
        QCOMPARE(snapshot[1].updated, QStringLiteral("2001/02/03 04:05:07"));
        QCOMPARE(tables().memo_table[1].title, QStringLiteral("w"));
    }

    // The counter starts at " 0 " and the file holds numbers 7, 40 and 12. It must end at 40, the
    // highest, not at 12, the last, and it must be stored in spaced file form.
    void the_counter_is_raised_to_the_highest_memo_number()
    {
        shared_state& s = tables();
        s.last_memo_no = vvalue::from_text(QStringLiteral(" 0 "));
        QStringList ls;
        for (int no : {7, 40, 12})
            ls << "2000/01/01" << "a" << "b" << "t" << QStringLiteral(" %1 ").arg(no) << "c" << "u";
        put(app + store::index_file, lines(ls));
        QVERIFY(store::load_index(app + store::index_file, s).error.isEmpty());
        QCOMPARE(s.last_memo_no.numeric(), 40.0);
        QCOMPARE(s.last_memo_no.file_form(), QStringLiteral(" 40 "));
    }

    // One record more than memo_capacity must be refused whole: the error names the file, and the
    // table stays empty instead of holding the first memo_capacity records.
    void files_too_large_for_the_tables_are_refused_whole()
    {
        QStringList ls;
        for (int i = 0; i < (memo_capacity + 1) * 7; ++i)
            ls << QStringLiteral("x");
        put(app + store::index_file, lines(ls));
        const store::index_read r = store::load_index(app + store::index_file, tables());
        QVERIFY(r.error.contains(QDir::toNativeSeparators(app + store::index_file)));
        QCOMPARE(tables().memo_total, 0);

        // Too many bytes, refused before a byte is read.
        QFile huge(app + store::index_file);
        // The file is extended with zero bytes to exactly max_index_bytes. This size must already
        // be refused, with a message containing the word 大きすぎる.
        QVERIFY(huge.resize(store::max_index_bytes));
        const store::index_read h = store::load_index(app + store::index_file, tables());
        QVERIFY(h.error.contains(QStringLiteral("大きすぎる")));
        QCOMPARE(tables().memo_total, 0);

        QStringList names;
        // Names from 0 to category_capacity inclusive make one name more than the list holds, and
        // the whole file is refused with a count of 0.
        for (int i = 0; i <= category_capacity; ++i)
            names << QString::number(i);
        put(app + store::bunrui1_file, lines(names));
        int count = 0;
        const store::category_read c =
            store::load_category_file(app + store::bunrui1_file, tables().bunrui1_list, count);
        QVERIFY(!c.error.isEmpty());
        QCOMPARE(count, 0);
    }

    // A picture list takes two lines per picture, path then title. An odd line count still keeps
    // the last path as a picture but marks the list damaged. More than a hundred pictures keeps
    // the first hundred and marks it damaged.
    void image_lists_data()
    {
        QTest::addColumn<int>("line_count");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("three pictures") << 6 << 3 << false;
        QTest::newRow("odd line count") << 5 << 3 << true;
        QTest::newRow("a hundred pictures") << 200 << 100 << false;
        QTest::newRow("more than a hundred") << 204 << 100 << true;
    }
    void image_lists()
    {
        QFETCH(int, line_count);
        QFETCH(int, pictures);
        QFETCH(bool, damaged);
        QStringList ls;
        // Even lines hold paths and odd lines hold titles, both numbered from 1; five lines
        // therefore give three paths and two titles.
        for (int i = 0; i < line_count; ++i)
            ls << (i % 2 ? QStringLiteral("title %1").arg(i / 2 + 1) : QStringLiteral("/p/%1.jpg").arg(i / 2 + 1));
        const QString path = app + QStringLiteral("memo/g0000001.txt");
        put(path, lines(ls));
        const store::image_list_read r = store::read_image_list(path);
        QCOMPARE(int(r.pictures.size()), pictures);
        QCOMPARE(r.damaged, damaged);
        // The last picture kept is number pictures, which shows that the first pictures are kept
        // and the rest dropped.
        QCOMPARE(r.pictures.back().path, QStringLiteral("/p/%1.jpg").arg(pictures));
    }

    // The editor's edits of its picture list: what each does, and what it
    // refuses without changing the list.
    void image_list_edits_data()
    {
        // k is a zero-based position in the list, as the rows for the first and the last picture
        // show.
        QTest::addColumn<int>("start");          // pictures p1 ... pN, titled t1 ... tN
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("titles");     // afterwards, joined by spaces
        QTest::newRow("add") << 2 << "add" << 0 << true << "t1 t2 new";
        // A full list refuses an addition; titles is not used because a refused edit is checked
        // against the list as it was before.
        QTest::newRow("add to a full list") << image_capacity << "add" << 0 << false << "";
        QTest::newRow("remove the middle one") << 3 << "remove" << 1 << true << "t1 t3";
        QTest::newRow("remove past the end") << 3 << "remove" << 3 << false << "t1 t2 t3";
        QTest::newRow("down") << 3 << "down" << 1 << true << "t1 t3 t2";
        QTest::newRow("down from the last") << 3 << "down" << 2 << false << "t1 t2 t3";
        QTest::newRow("up") << 3 << "up" << 1 << true << "t2 t1 t3";
        QTest::newRow("up from the first") << 3 << "up" << 0 << false << "t1 t2 t3";
        QTest::newRow("retitle") << 2 << "retitle" << 1 << true << "t1 new";
        // A retitle to an empty title is refused, even though its position is valid.
        QTest::newRow("retitle to nothing") << 2 << "retitle to nothing" << 1 << false << "t1 t2";
        QTest::newRow("retitle before the first") << 2 << "retitle" << -1 << false << "t1 t2";
    }
    void image_list_edits()
    {
        QFETCH(int, start);
        QFETCH(QString, edit);
        QFETCH(int, k);
        QFETCH(bool, done);
        QFETCH(QString, titles);
        store::image_list l;
        for (int i = 1; i <= start; ++i)
            l.push_back({QStringLiteral("/p/p%1.jpg").arg(i), QStringLiteral("t%1").arg(i)});
        const store::image_list before = l;
        bool r = false;
        if (edit == QLatin1String("add"))
            r = store::add_picture(l, {QStringLiteral("/p/new.jpg"), QStringLiteral("new")});
        else if (edit == QLatin1String("remove"))
            r = store::remove_picture(l, k);
        else if (edit == QLatin1String("down"))
            r = store::move_picture_down(l, k);
        else if (edit == QLatin1String("up"))
            r = store::move_picture_up(l, k);
        else
            r = store::retitle_picture(l, k, edit == QLatin1String("retitle") ? QStringLiteral("new") : QString());
        // Each edit returns whether it was done; when it was not, the list must keep its size and
        // titles.
        QCOMPARE(r, done);
        if (!done) {
            QCOMPARE(int(l.size()), int(before.size()));
            QCOMPARE(store::picture_titles(l), store::picture_titles(before));
            return;
        }
        QCOMPARE(store::picture_titles(l).join(QLatin1Char(' ')), titles);
        // Each path moves with its own title.
        for (const store::picture_entry& p : l)
            if (p.title != QLatin1String("new"))
                QCOMPARE(p.path, QStringLiteral("/p/p%1.jpg").arg(p.title.mid(1)));
    }

    // Settings are seven numeric lines, and the first is the last memo number. The file counts as
    // complete only when all seven are present and numeric, and the last is at least 1000.
    void settings_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("complete");
        QTest::newRow("seven lines") << QStringList{" 5 ", " 0 ", " 100 ", " 200 ", " 6975 ", " 9450 ", " 2295 "} << true;
        QTest::newRow("short") << QStringList{" 5 ", " 0 ", " 100 "} << false;
        QTest::newRow("not numeric") << QStringList{" 5 ", "x", " 100 ", " 200 ", " 6975 ", " 9450 ", " 2295 "} << false;
        // The grid no lower than the splitter lets it go: 1000 exactly is kept.
        QTest::newRow("grid at the splitter's limit")
            << QStringList{" 5 ", " 0 ", " 100 ", " 200 ", " 6975 ", " 9450 ", " 1000 "} << true;
        QTest::newRow("grid just below it")
            << QStringList{" 5 ", " 0 ", " 100 ", " 200 ", " 6975 ", " 9450 ", " 999.9 "} << false;
    }
    void settings()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, complete);
        put(app + store::settings_file, lines(stored));
        const store::settings_read r = store::load_settings(app + store::settings_file, tables());
        QVERIFY(r.exists);
        QCOMPARE(r.complete, complete);
        // Even an incomplete file sets the last memo number from its first line, as every row
        // checks.
        QCOMPARE(tables().last_memo_no.file_form(), QStringLiteral(" 5 "));
    }

    // Memos sort by date text, newest first, then by registration time, later first; ties keep
    // their order. Text order means "2000/9/5" comes before "2000/10/01", because '9' is above
    // '1', and an empty date comes last.
    void memo_order_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("order");   // titles after the sort
        QTest::newRow("later registration first on one date")
            << QStringList{"2000/01/01", "2000/01/01"} << QStringList{"2000/01/01 10:00:00", "2000/01/02 10:00:00"}
            << QStringList{"1", "0"};
        QTest::newRow("dates compare as text") << QStringList{"2000/10/01", "2000/9/5"}
                                               << QStringList{"a", "a"} << QStringList{"1", "0"};
        QTest::newRow("empty date last") << QStringList{"", "1999/01/01"} << QStringList{"a", "a"}
                                         << QStringList{"1", "0"};
        // Code page order is not character order: Greek comes after kana there.
        QTest::newRow("dates that are not ASCII compare as characters")
            << QStringList{"Α", "あ", "２０００/01/01", "2000/01/01"} << QStringList{"a", "a", "a", "a"}
            << QStringList{"2", "1", "0", "3"};
        QTest::newRow("ties keep their order") << QStringList{"2000/01/01", "2000/01/01", "2000/01/01"}
                                               << QStringList{"x", "x", "x"} << QStringList{"0", "1", "2"};
    }
    void memo_order()
    {
        QFETCH(QStringList, dates);
        QFETCH(QStringList, created);
        QFETCH(QStringList, order);
        shared_state& s = tables();
        // The table is indexed from 1, so the count is set first and the records fill positions 1
        // to n.
        s.memo_total = int(dates.size());
        for (int i = 0; i < dates.size(); ++i)
            s.memo_table.set(size_t(i + 1), memo(dates.at(i), created.at(i), QString::number(i)));
        store::sort_memo_table(s);
        QStringList titles;
        for (int i = 1; i <= s.memo_total; ++i)
            titles << s.memo_table[size_t(i)].title;
        QCOMPARE(titles, order);
    }

    // A corrected record is moved to its place as a whole stable sort would put
    // it, ties settled by earlier position, and the sort can be undone exactly.
    void a_corrected_record_sorts_like_a_full_stable_sort_data()
    {
        // changed is the 1-based position whose date is corrected. The last row keeps the date it
        // had, so the record must stay where it is.
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("new_date");
        QTest::newRow("to the top") << 4 << "2001/01/01";
        QTest::newRow("to the bottom") << 2 << "1990/01/01";
        QTest::newRow("among equals, from below") << 5 << "2000/01/02";
        QTest::newRow("among equals, from above") << 1 << "2000/01/02";
        QTest::newRow("unchanged key") << 3 << "2000/01/02";
    }
    void a_corrected_record_sorts_like_a_full_stable_sort()
    {
        QFETCH(int, changed);
        QFETCH(QString, new_date);
        shared_state& s = tables();
        const QStringList dates = {"2000/01/03", "2000/01/02", "2000/01/02", "2000/01/02", "1999/12/31", "1999/01/01"};
        s.memo_total = int(dates.size());
        std::vector<memo_rec> before;
        for (int i = 0; i < dates.size(); ++i)
            before.push_back(memo(dates.at(i), QStringLiteral("c"), QString::number(i + 1)));
        // The date is changed before the records go into the table, so the table starts with one
        // record out of place, as after a correction.
        before[size_t(changed - 1)].date = new_date;
        for (int i = 0; i < dates.size(); ++i)
            s.memo_table.set(size_t(i + 1), before[size_t(i)]);
        std::vector<memo_rec> expected = before;
        // The expected order comes from a full stable sort by date, newest first, which the
        // one-record move must match exactly.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const memo_rec& a, const memo_rec& b) { return a.date > b.date; });

        // from records where each record came from, and unsort_memo_table uses it to put every
        // record back in its earlier position.
        const std::vector<int> from = store::sort_memo_table_tracked(s, changed);
        for (int i = 0; i < s.memo_total; ++i)
            QCOMPARE(s.memo_table[size_t(i + 1)].title, expected[size_t(i)].title);
        store::unsort_memo_table(s, from);
        for (int i = 0; i < s.memo_total; ++i)
            QCOMPARE(s.memo_table[size_t(i + 1)].title, before[size_t(i)].title);
    }

    void a_whole_table_out_of_order_sorts_and_unsorts()
    {
        shared_state& s = tables();
        s.memo_total = 20;
        std::vector<memo_rec> expected;
        for (int i = 1; i <= 20; ++i) {
            // i % 5 gives days 00 to 04, so the table is out of order and full of ties; the sort
            // call below has no changed position.
            expected.push_back(memo(QStringLiteral("2000/01/%1").arg(i % 5, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("c"), QString::number(i)));
            s.memo_table.set(size_t(i), expected.back());
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const memo_rec& a, const memo_rec& b) { return a.date > b.date; });
        const std::vector<int> from = store::sort_memo_table_tracked(s);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(s.memo_table[size_t(i + 1)].title, expected[size_t(i)].title);
        store::unsort_memo_table(s, from);
        for (int i = 1; i <= 20; ++i)
            QCOMPARE(s.memo_table[size_t(i)].title, QString::number(i));
    }

    // A save sorts only its own memo when the rest is known to be in order;
    // a run of saves, corrections and other moves must still give the order
    // of a whole stable sort.
    void saves_keep_the_order_of_a_whole_sort()
    {
        // Three hundred steps are taken, each followed by the tracked sort and a full stable sort
        // of the expected list. The two orders must agree after every step.
        shared_state& s = tables();
        std::vector<memo_rec> expected;   // the table in its right order
        auto by_date = [](const memo_rec& a, const memo_rec& b) {
            return a.date != b.date ? a.date > b.date : a.created > b.created;
        };
        // A fixed seed makes every run take the same steps.
        quint32 seed = 7;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        auto date = [&] { return QStringLiteral("2000/01/%1").arg(int(next() % 9) + 1, 2, 10, QLatin1Char('0')); };
        for (int step = 0; step < 300; ++step) {
            const int kind = int(next() % 10);
            int changed = 0;
            // Half of the steps add a memo at the end, four in ten change a date, and one in ten
            // swaps the first and last records behind the sort's back.
            if (kind < 5 || s.memo_total == 0) {
                // Created times are the zero-padded step number, so they rise with each addition
                // and no two records tie completely.
                const memo_rec m = memo(date(), QStringLiteral("c%1").arg(step, 3, 10, QLatin1Char('0')),
                                        QString::number(step));
                s.memo_table.set(size_t(++s.memo_total), m);
                expected.push_back(m);
            } else if (kind < 9) {
                // A 1-based position; the record's title is its step number, so it is unique and
                // finds the same memo in the expected list.
                changed = 1 + int(next() % quint32(s.memo_total));
                const QString title = s.memo_table[size_t(changed)].title;
                const QString new_date = date();
                s.memo_table.change(size_t(changed), [&](memo_rec& m) { m.date = new_date; });
                for (memo_rec& m : expected)
                    if (m.title == title)
                        m.date = new_date;
            } else {
                // Another move (a deletion, a restore) forgets what the sort knew.
                std::swap(s.memo_table.reorder()[1], s.memo_table.reorder()[size_t(s.memo_total)]);
            }
            // changed is 0 for an addition and for a swap, and is the corrected position for a
            // date change.
            store::sort_memo_table_tracked(s, changed);
            std::stable_sort(expected.begin(), expected.end(), by_date);
            QStringList got, want;
            for (int i = 1; i <= s.memo_total; ++i) {
                got << s.memo_table[size_t(i)].title;
                want << expected[size_t(i - 1)].title;
            }
            QCOMPARE(got, want);
        }
    }

    // In sinki mode with the counter at 4, the new memo gets number 5. Text and picture files
    // already under that number must be removed, or the new memo would show the old content.
    void a_new_memo_clears_files_left_under_its_number()
    {
        // A crash after a memo's files were written but before the index was
        // leaves files under a number the next run gives again.
        shared_state& s = tables();
        s.edit_mode = edit_mode::sinki;
        s.last_memo_no = vvalue::from_text(QStringLiteral(" 4 "));
        put(app + QStringLiteral("memo/m0000005.txt"), "old text\r\n");
        put(app + QStringLiteral("memo/g0000005.txt"), "/old.jpg\r\nold\r\n");
        store::memo_fields f;
        f.date = QStringLiteral("2026/12/12");
        f.bunrui1 = QStringLiteral("旅行");
        f.bunrui2 = QStringLiteral("その他");
        f.title = QStringLiteral("新しいメモ");
        const store::save_result r = store::save_memo(s, f, 0);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The number is given from the counter, so joined shows "5" without the spaces a read
        // number would keep.
        QCOMPARE(s.memo_table[1].memo_no.joined(), QStringLiteral("5"));
        QVERIFY(!QFileInfo::exists(app + QStringLiteral("memo/m0000005.txt")));
        QVERIFY(!QFileInfo::exists(app + QStringLiteral("memo/g0000005.txt")));
    }

    // The newest memo deleted, the trash emptied, the program started again:
    // its number is never given to another memo.
    void a_deleted_newest_memos_number_is_never_given_again()
    {
        // The counter starts at 4 and the index is written empty, a zero-byte file that loads as
        // an empty notebook.
        shared_state& s = tables();
        s.last_memo_no = vvalue::from_number(4);
        QVERIFY(store::write_line_file(app + store::index_file, {}).ok);
        // The lambda reads tables() on each call because state is replaced before its last call; s
        // refers to the tables that are destroyed there.
        auto save_new = [&](int expected) {
            shared_state& now = tables();
            now.edit_mode = edit_mode::sinki;
            const store::save_result r =
                store::save_memo(now, {"2026/12/12", "旅行", "その他", QStringLiteral("メモ%1").arg(expected), "本文", {}}, 0);
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(now.memo_table[1].memo_no.numeric(), double(expected));
            QVERIFY(store::delete_memo(now, 1).ok);
            // With the trash emptied, nothing but the saved settings can still hold the numbers 5
            // and 6.
            QVERIFY(store::empty_trash(app).ok);
        };
        save_new(5);
        save_new(6);
        // The next start reads what the end wrote.
        QVERIFY(store::save_settings(s).ok);
        QVERIFY(store::save_index(s).ok);
        state = testtables::fresh();
        tables().app_dir = app;
        QVERIFY(store::load_settings(app + store::settings_file, tables()).error.isEmpty());
        QVERIFY(store::load_index(app + store::index_file, tables()).error.isEmpty());
        // After the restart, the next number must come from what was saved and from the trash,
        // never from the largest number in an index that is now empty.
        store::raise_counter_from_trash(tables());
        QCOMPARE(tables().memo_total, 0);
        save_new(7);
    }

    // A folder with the file's name makes creating the file fail, and the error must name it.
    void a_file_that_cannot_be_written_keeps_its_old_content()
    {
        // A folder in the way: the file cannot be created at all.
        QDir().mkpath(app + QStringLiteral("blocked.dat"));
        const store::result blocked = store::write_line_file(app + QStringLiteral("blocked.dat"), {"a"});
        QVERIFY(!blocked.ok);
        QVERIFY(blocked.error.contains(QStringLiteral("blocked.dat")));

        // A full disk, simulated by a file-size limit: the old file stays whole.
        const QString path = app + store::index_file;
        const QByteArray old = lines({"old", "content"});
        put(path, old);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // A signal for going over the size limit would otherwise end the process; ignored, the
        // write fails with an error the store must report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        // A hundred lines far exceed the 16-byte limit. The limit is restored at once so a failed
        // check cannot leave it in place for later tests.
        const store::result full = store::write_line_file(path, QStringList(100, QStringLiteral("new line")));
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!full.ok);
        QVERIFY(full.error.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(bytes(path), old);
        // Only the index remains among the folder's files, so the failed write left no temporary
        // file behind; the memo folder is not listed.
        QCOMPARE(QDir(app).entryList(QDir::Files), QStringList{store::index_file});
    }

    // What the user reads when a file operation fails: a Japanese reason,
    // whether the system or Qt reported it, and whatever the locale.
    void failure_reasons_are_japanese_data()
    {
        // An error number of 0 means the reason is worked out from the text column instead.
        QTest::addColumn<int>("error_number");   // 0: the text is given
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("ファイルまたはフォルダがありません。");
        const QString denied = QStringLiteral("アクセスが許可されていません。");
        QTest::newRow("no such file") << ENOENT << QString() << missing;
        QTest::newRow("permission denied") << EACCES << QString() << denied;
        // EPERM and EACCES share one sentence, so the user sees the same reason for both.
        QTest::newRow("operation not permitted") << EPERM << QString() << denied;
        QTest::newRow("read-only disk") << EROFS << QString() << "読み取り専用のディスクです。";
        QTest::newRow("disk full") << ENOSPC << QString() << "ディスクの空き容量が足りません。";
        QTest::newRow("Qt's text for no such file") << 0 << "No such file or directory" << missing;
        QTest::newRow("Qt's text for permission denied") << 0 << "Permission denied" << denied;
        QTest::newRow("Qt's text for a full disk") << 0 << "No space left on device"
                                                   << "ディスクの空き容量が足りません。";
        // strerror gives the system's text in the current locale, so the mapping must hold
        // whatever locale the test runs under.
        QTest::newRow("the system's text") << 0 << QString::fromLocal8Bit(std::strerror(EROFS))
                                           << "読み取り専用のディスクです。";
        QTest::newRow("a file in the way") << EEXIST << QString()
                                           << "同じ名前のファイルまたはフォルダがすでにあります。";
        // A number with no sentence of its own falls back to the general sentence, which shows the
        // number.
        QTest::newRow("a number no sentence covers") << EHWPOISON << QString()
                                                     << "システムのエラーです。（エラー番号 133）";
        QTest::newRow("a rare error keeps its detail")
            << 0 << "Unknown error" << "システムのエラーです。（Unknown error）";
    }
    void failure_reasons_are_japanese()
    {
        QFETCH(int, error_number);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // A nonzero number uses the number overload, and 0 uses the text overload.
        QCOMPARE(error_number ? store::system_reason(error_number) : store::system_reason(text), reason);
    }

    // An error's first line is followed by the reason; section from index 1 takes everything after
    // the first line end.
    void a_failed_write_names_its_reason_in_japanese()
    {
        put(app + QStringLiteral("plain.txt"), "x");
        const store::result missing = store::write_line_file(app + QStringLiteral("none/a.dat"), {"a"});
        QCOMPARE(missing.error.section(QLatin1Char('\n'), 1), QStringLiteral("ファイルまたはフォルダがありません。"));
        // A path that runs through a plain file has its own reason, separate from a missing
        // folder.
        const store::result through_a_file = store::write_line_file(app + QStringLiteral("plain.txt/a.dat"), {"a"});
        QCOMPARE(through_a_file.error.section(QLatin1Char('\n'), 1),
                 QStringLiteral("パスの途中にフォルダではないものがあります。"));
    }

    // A picture file's date in the picker's caption, whatever the locale.
    void file_dates_are_written_the_japanese_way()
    {
        // The date is zero-padded, the hour is not, and minutes and seconds are: 2:07:08 in the
        // morning, and 14:30:00 in the afternoon.
        QCOMPARE(store::general_date_time(QDateTime(QDate(2023, 4, 5), QTime(2, 7, 8))),
                 QStringLiteral("2023/04/05 2:07:08"));
        QCOMPARE(store::general_date_time(QDateTime(QDate(2023, 12, 25), QTime(14, 30, 0))),
                 QStringLiteral("2023/12/25 14:30:00"));
    }
};

// Builds main with a non-GUI application object; the moc include supplies the meta-object code for
// the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(store_test)
#include "store_test.moc"
