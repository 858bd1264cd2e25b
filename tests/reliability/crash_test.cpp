// Kills a process in the middle of saves, corrections, deletions into the
// trash, restores, emptyings, category changes and daily backups, hundreds of
// times, and checks after each kill that every data file is whole, holds its
// old or its new content, and that the memo files agree with the index; then,
// after the recovery the next trash operation runs, that each memo is in
// exactly one place, notebook or trash, with whole files, and that every
// backup is whole.
#include "common/files.h"
#include "notebook_content.h"
#include "store/files/backups.h"
#include "store/table/table_files.h"
#include "store/pictures/notebook_places.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <set>
#include <signal.h>
#include <unistd.h>

namespace {

using memo_versions = std::map<int, int>;   // memo number -> version

// Expected contents of the program folder, rebuilt each round from the worker's reports and from
// what check_folder found on disk; applied() advances it one operation at a time.
struct notebook {
    // Memos the notebook index should name, keyed by number, with the version each record carries.
    memo_versions memos;
    // Memos the trash index should name; after a passing check a memo is in this map or in memos,
    // not both.
    memo_versions trash;
    // Expected lines of the first category file, compared whole against the file.
    QStringList categories;
    // Versions a memo's files may also hold: a correction cut before its index
    // write leaves the corrected files beside the old index record.
    std::map<int, std::set<int>> cut_corrections;
};

// One operation as the worker announced it on a begin line, enough to compute the state it leads
// to.
struct operation {
    QString kind;   // new, correct, delete, catdel, restore, empty, cat
    // Set only for new, correct and delete; delete uses just the number.
    int no = 0;
    int version = 0;
    QString sign;   // cat: + or -
    QString name;
    std::vector<int> deleted;   // catdel: the memos of the category; restore: the memos put back
};

// Splits a begin line on single spaces: word 0 is the begin marker and word 1 the kind. "begin
// correct 12 3" gives memo 12, version 3, and "begin restore 4 9" gives the list 4, 9. Missing
// words come out empty through value(), so a missing number becomes 0.
operation parse_operation(const QString& line)
{
    const QStringList w = line.split(QLatin1Char(' '));
    operation op;
    op.kind = w.value(1);
    if (op.kind == QLatin1String("cat")) {
        op.sign = w.value(2);
        op.name = w.value(3);
    } else if (op.kind == QLatin1String("catdel") || op.kind == QLatin1String("restore")) {
        // Every word after the kind is a memo number; the list is empty when the line has only two
        // words.
        for (int i = 2; i < w.size(); ++i)
            op.deleted.push_back(w.at(i).toInt());
    } else if (op.kind != QLatin1String("empty")) {
        op.no = w.value(2).toInt();
        op.version = w.value(3).toInt();
    }
    return op;
}

// Takes the notebook by value and returns the state after op, so the caller's copy stays as it
// was; the crash loop builds both the state before and the state after a cut operation with it.
notebook applied(notebook n, const operation& op)
{
    // A memo keeps the versions its files may hold wherever it goes, until
    // it is saved again or the trash is emptied.
    auto move = [](memo_versions& from, memo_versions& to, int no) {
        // Carries the version across: deleting memo 3 at version 2 turns memos {3:2} into trash
        // {3:2}.
        to[no] = from[no];
        from.erase(no);
    };
    if (op.kind == QLatin1String("new") || op.kind == QLatin1String("correct")) {
        // A fresh save replaces what the files held, so versions left by an earlier cut correction
        // no longer apply.
        n.cut_corrections.erase(op.no);
        n.memos[op.no] = op.version;
    } else if (op.kind == QLatin1String("delete")) {
        move(n.memos, n.trash, op.no);
    } else if (op.kind == QLatin1String("catdel")) {
        for (int no : op.deleted)
            move(n.memos, n.trash, no);
    } else if (op.kind == QLatin1String("restore")) {
        for (int no : op.deleted)
            move(n.trash, n.memos, no);
    } else if (op.kind == QLatin1String("empty")) {
        // Emptying removes the trashed memos, so their extra allowed versions are dropped with
        // them.
        for (const auto& [no, version] : n.trash)
            n.cut_corrections.erase(no);
        n.trash.clear();
    } else if (op.sign == QLatin1String("+"))
        n.categories.append(op.name);
    else
        n.categories.removeLast();
    return n;
}

// Image list lines alternate path and title, picture by picture, so two pictures give four lines;
// a picture with an empty title still takes its line.
QStringList image_lines(int no, int version)
{
    QStringList out;
    const QStringList files = crash_content::picture_files(no, version);
    const QStringList titles = crash_content::picture_titles(no, version);
    for (int i = 0; i < files.size(); ++i)
        out << files.at(i) << titles.at(i);
    return out;
}

// Exact bytes the text file must hold: every newline turned into CRLF, a final CRLF added, then
// passed through cp932::encode.
QByteArray text_bytes(int no, int version)
{
    QString t = crash_content::memo_text(no, version);
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return cp932::encode(t + QLatin1String("\r\n")).bytes;
}

} // namespace

// Runs the worker again and again, kills it, and compares the folder with the states its reports
// allow. Check helpers return false through fail(), and the members below gather statistics over
// one data row; the test slot resets them first.
class crash_test : public QObject {
    Q_OBJECT

    QString app;
    // First failure reason of the current row; later failures do not overwrite it, so the message
    // names the earliest broken rule.
    QString failure;
    int kills_inside_an_operation = 0;
    QMap<QString, int> finished;     // operations by kind
    QMap<QString, int> cut_inside;   // kills inside an operation, by kind
    // Names of backup day folders seen in any round, counted in the closing summary.
    QSet<QString> backup_days;
    // Temporary and second-name files seen across rounds; they are allowed and only counted.
    QSet<QString> stray_temporary_files;

    // Stores the reason if none is stored yet and returns false, so a check can end with return
    // fail(...).
    bool fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
        return false;
    }

    // The memo's file holds one of the allowed versions, or is absent when
    // one of them has nothing to store.
    bool memo_files_match(int no, const std::set<int>& versions, bool in_trash = false)
    {
        const vvalue n = vvalue::from_number(no);
        // in_trash picks the trash folder paths, otherwise the notebook ones.
        const QString text_path = in_trash ? store::trashed_text_path(app, n) : store::memo_text_path(app, n);
        const QString list_path = in_trash ? store::trashed_image_list_path(app, n) : store::image_list_path(app, n);
        const bool text_exists = QFileInfo::exists(text_path);
        const bool list_exists = QFileInfo::exists(list_path);
        const QByteArray text = testfiles::bytes(text_path);
        const QStringList list = store::read_line_file(list_path).lines;
        bool text_ok = false, list_ok = false;
        // A file passes if it equals any allowed version; text and image list are checked each on
        // its own, so they may match different versions.
        for (int v : versions) {
            // An absent text file passes only when some allowed version has no text, and an absent
            // list only when some allowed version has no pictures.
            text_ok = text_ok || (text_exists ? text == text_bytes(no, v) : !crash_content::has_text(no, v));
            list_ok = list_ok || (list_exists ? list == image_lines(no, v) : crash_content::picture_count(no, v) == 0);
        }
        if (!text_ok)
            return fail(QStringLiteral("memo %1: text file %2 is not a whole version").arg(no).arg(text_exists ? "present" : "missing"));
        if (!list_ok)
            return fail(QStringLiteral("memo %1: image list %2 is not a whole version").arg(no).arg(list_exists ? "present" : "missing"));
        return true;
    }

    // A file of a memo the index does not name (a new memo not yet in the
    // index, or a deleted one whose files were not yet removed) must be whole.
    bool orphan_is_whole(const QString& name)
    {
        // Characters 1 to 7 are the memo number after the m or g prefix: m0000042.txt gives 42; a
        // .deleting suffix lies beyond them.
        const int no = name.mid(1, 7).toInt();
        static const QRegularExpression text_head(QStringLiteral("^メモ (\\d+) 版 (\\d+)\r\n"));
        static const QRegularExpression list_head(QStringLiteral("^/home/利用者/写真/(\\d+)/(\\d+)/"));
        // Names starting with m are text files, read through their first line; the rest are image
        // lists, read through the first path, whose folders carry number and version.
        if (name.startsWith(QLatin1Char('m'))) {
            const QByteArray b = testfiles::bytes(app + "memo/" + name);
            const auto m = text_head.match(cp932::decode(b));
            // The version is read from the file itself, then the whole file must equal that
            // version's bytes, so a cut or mixed file fails even with a good first line.
            if (!m.hasMatch() || m.captured(1).toInt() != no || b != text_bytes(no, m.captured(2).toInt()))
                return fail(QStringLiteral("unreferenced %1 is cut").arg(name));
        } else {
            const QStringList l = store::read_line_file(app + "memo/" + name).lines;
            const auto m = list_head.match(l.value(0));
            if (!m.hasMatch() || m.captured(1).toInt() != no || l != image_lines(no, m.captured(2).toInt()))
                return fail(QStringLiteral("unreferenced %1 is cut").arg(name));
        }
        return true;
    }

    // A temporary is a target name, a dot and six more characters, hence target length plus seven:
    // a 12-character target gives 19-character temporaries.
    bool is_temporary(const QString& name, const QStringList& targets)
    {
        for (const QString& t : targets)
            if (name.size() == t.size() + 7 && name.startsWith(t + QLatin1Char('.')))
                return true;
        return false;
    }

    // Checks the folder against the state before and after the operation that
    // was cut; returns the state found on disk.
    bool check_folder(const notebook& old_state, const notebook& new_state, const operation* cut,
                      notebook& found)
    {
        // The index parses whole, seven lines a memo, every record one the
        // worker wrote.
        const QStringList index = store::read_line_file(app + store::index_file).lines;
        // Each memo record has seven lines; a count that is not a multiple of seven means a cut
        // write.
        if (index.size() % 7 != 0)
            return fail(QStringLiteral("index has %1 lines").arg(index.size()));
        static const QRegularExpression title(QStringLiteral("^メモ(\\d+)版(\\d+)$"));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        memo_versions on_disk;
        for (int r = 0; r < index.size(); r += 7) {
            const auto t = title.match(index.at(r + 3));
            const int no = t.captured(1).toInt();
            if (!t.hasMatch() || index.at(r + 4) != QStringLiteral(" %1 ").arg(no) ||
                index.at(r) != crash_content::date(no) || index.at(r + 1) != crash_content::bunrui1(no) || !stamp.match(index.at(r + 5)).hasMatch() ||
                !stamp.match(index.at(r + 6)).hasMatch() || on_disk.count(no))
                return fail(QStringLiteral("index record %1 is damaged").arg(r / 7 + 1));
            on_disk[no] = t.captured(2).toInt();
        }
        // The index must equal the whole map before or after the cut operation, not a mix of both.
        if (on_disk != old_state.memos && on_disk != new_state.memos)
            return fail(QStringLiteral("index is neither the old nor the new one"));
        found.memos = on_disk;
        // A correction cut while the index still shows the old state may have written its files
        // already, so its version stays allowed for that memo until a later save or emptying.
        found.cut_corrections = old_state.cut_corrections;
        if (cut && cut->kind == QLatin1String("correct") && on_disk == old_state.memos)
            found.cut_corrections[cut->no].insert(cut->version);

        const store::lines_read cats = store::read_line_file(app + store::bunrui1_file);
        // Likewise old or new; the lines found become the expectation for the next round.
        if (cats.lines != old_state.categories && cats.lines != new_state.categories)
            return fail(QStringLiteral("category file is neither the old nor the new one"));
        found.categories = cats.lines;

        // Every memo the index names has its files, whole: the version the
        // index names or, while a correction was cut before its index write,
        // the corrected one.
        for (const auto& [no, version] : on_disk) {
            // Allowed versions: the one the index names, any left by earlier cut corrections, and
            // that of a correction cut in this round.
            std::set<int> versions{version};
            if (old_state.cut_corrections.count(no))
                versions.insert(old_state.cut_corrections.at(no).begin(), old_state.cut_corrections.at(no).end());
            if (cut && cut->kind == QLatin1String("correct") && cut->no == no)
                versions.insert(cut->version);
            if (!memo_files_match(no, versions))
                return false;
        }

        // The second category file must still hold its default bytes.
        if (testfiles::bytes(app + store::bunrui2_file) != testfiles::lines(store::default_bunrui2()))
            return fail(QStringLiteral("category file 2 changed"));
        const QStringList targets = {store::index_file, store::bunrui1_file, store::bunrui2_file};
        // Top-level files may be the three targets, the places file and its temporaries, or
        // temporaries of the targets; anything else fails.
        for (const QString& name : QDir(app).entryList(QDir::Files)) {
            // Where the notebook is, recorded when a memo with pictures is saved.
            if (name == store::places_file || is_temporary(name, {store::places_file}))
                continue;
            if (is_temporary(name, targets))
                stray_temporary_files.insert(name);
            else if (!targets.contains(name))
                return fail(QStringLiteral("unexpected file %1").arg(name));
        }
        // m or g, seven digits, .txt: the twelve-character names of memo text and image list
        // files.
        static const QRegularExpression memo_file(QStringLiteral("^[mg](\\d{7})\\.txt$"));
        for (const QString& name : QDir(app + "memo").entryList(QDir::Files)) {
            const auto m = memo_file.match(name);
            // chopped(9) strips the nine characters of .deleting to get the memo file name
            // underneath.
            if (name.endsWith(QLatin1String(".deleting")) && memo_file.match(name.chopped(9)).hasMatch()) {
                // The second name a deletion gives a memo file: whole, and
                // removed by the next deletion of that number.
                stray_temporary_files.insert(name);
                if (!orphan_is_whole(name))
                    return false;
            } else if (!m.hasMatch()) {
                // Any other name passes only as a temporary of a memo file, whose name is its
                // first twelve characters.
                if (!is_temporary(name, {name.left(12)}))
                    return fail(QStringLiteral("unexpected file memo/%1").arg(name));
                stray_temporary_files.insert(name);
            } else if (!on_disk.count(m.captured(1).toInt()) && !orphan_is_whole(name)) {
                return false;
            }
        }
        // The memo folder is checked before check_trash runs recovery; backups come last.
        return check_trash(old_state, new_state, found) && check_backups();
    }

    // The next trash operation first finishes or takes back a move that was
    // cut; after it each memo is in exactly one place, with whole files.
    bool check_trash(const notebook& old_state, const notebook& new_state, notebook& found)
    {
        // Runs before anything in the trash is read, so the checks below see the folder as
        // recovered.
        const store::result recovered = store::recover_trash(app);
        if (!recovered.ok)
            return fail(QStringLiteral("recovery: ") + recovered.error);
        const QStringList trash = store::read_line_file(store::trash_path(app, store::trash_index_file)).lines;
        if (trash.size() % 8 != 0)
            return fail(QStringLiteral("trash index has %1 lines").arg(trash.size()));
        static const QRegularExpression title(QStringLiteral("^メモ(\\d+)版(\\d+)$"));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        memo_versions in_trash;
        for (int r = 0; r < trash.size(); r += 8) {
            const auto t = title.match(trash.at(r + 3));
            const int no = t.captured(1).toInt();
            if (!t.hasMatch() || trash.at(r + 4) != QStringLiteral(" %1 ").arg(no) ||
                trash.at(r) != crash_content::date(no) || !stamp.match(trash.at(r + 5)).hasMatch() ||
                !stamp.match(trash.at(r + 6)).hasMatch() || !stamp.match(trash.at(r + 7)).hasMatch() ||
                in_trash.count(no))
                return fail(QStringLiteral("trash record %1 is damaged").arg(r / 8 + 1));
            in_trash[no] = t.captured(2).toInt();
        }
        for (const auto& [no, version] : in_trash)
            if (found.memos.count(no))
                return fail(QStringLiteral("memo %1 is in the notebook and in the trash").arg(no));
        // Notebook and trash must sit on the same side, both before or both after; found.memos
        // comes from the index read before recovery.
        const bool as_before = found.memos == old_state.memos && in_trash == old_state.trash;
        const bool as_after = found.memos == new_state.memos && in_trash == new_state.trash;
        if (!as_before && !as_after)
            return fail(QStringLiteral("notebook and trash are not both the old or both the new state"));
        found.trash = in_trash;
        // Drops extra versions of memos found in neither place, such as an emptied trash's, so
        // they do not carry into later rounds.
        for (auto i = found.cut_corrections.begin(); i != found.cut_corrections.end();)
            i = found.memos.count(i->first) || in_trash.count(i->first) ? std::next(i) : found.cut_corrections.erase(i);

        // Trashed memos get the same version allowance as notebook memos, looked for in the trash
        // folder.
        for (const auto& [no, version] : in_trash) {
            std::set<int> versions{version};
            if (found.cut_corrections.count(no))
                versions.insert(found.cut_corrections.at(no).begin(), found.cut_corrections.at(no).end());
            if (!memo_files_match(no, versions, true))
                return false;
        }
        static const QRegularExpression memo_file(QStringLiteral("^[mg](\\d{7})\\.txt$"));
        for (const QString& name : QDir(store::trash_path(app)).entryList(QDir::Files)) {
            const auto m = memo_file.match(name);
            if (name == store::trash_index_file)
                continue;
            // Only the trash index, temporaries of the index or journal, and files of trashed
            // memos may lie in the trash folder.
            if (is_temporary(name, {store::trash_index_file, store::trash_journal_file}))
                stray_temporary_files.insert(QStringLiteral("gomi/") + name);
            else if (!m.hasMatch() || !in_trash.count(m.captured(1).toInt()))
                return fail(QStringLiteral("unexpected file gomi/%1").arg(name));
        }
        // A trashed memo may not keep files in the memo folder.
        for (const QString& name : QDir(app + "memo").entryList(QDir::Files)) {
            const auto m = memo_file.match(name);
            if (m.hasMatch() && in_trash.count(m.captured(1).toInt()))
                return fail(QStringLiteral("memo/%1 belongs to a trashed memo").arg(name));
        }
        return true;
    }

    // Every day's backup is whole: all three files, each one a whole file.
    bool check_backups()
    {
        static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
        // A day name followed by a dot and six letters or digits is counted as stray and not
        // checked.
        static const QRegularExpression cut(QStringLiteral("^\\d{8}\\.[A-Za-z0-9]{6}$"));
        static const QRegularExpression title(QStringLiteral("^メモ(\\d+)版(\\d+)$"));
        const QString folder = app + "hikae/";
        int days = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (cut.match(name).hasMatch()) {
                stray_temporary_files.insert(QStringLiteral("hikae/") + name);
                continue;
            }
            if (!day.match(name).hasMatch())
                return fail(QStringLiteral("unexpected folder hikae/%1").arg(name));
            ++days;
            backup_days.insert(name);
            const QString d = folder + name + QLatin1Char('/');
            // A day folder holds exactly these three files, in the order entryList returns them.
            if (QDir(d).entryList(QDir::Files) != QStringList({store::bunrui1_file, store::bunrui2_file, store::index_file}))
                return fail(QStringLiteral("backup %1 is not whole").arg(name));
            const QStringList index = store::read_line_file(d + store::index_file).lines;
            // Index records are checked only for their count and titles.
            bool whole = index.size() % 7 == 0;
            for (int r = 0; whole && r < index.size(); r += 7)
                whole = title.match(index.at(r + 3)).hasMatch();
            // The second category file must be the default bytes and the first nine lines of the
            // first must equal the default list; categories added later may follow them.
            whole = whole && testfiles::bytes(d + store::bunrui2_file) == testfiles::lines(store::default_bunrui2()) &&
                    store::read_line_file(d + store::bunrui1_file).lines.mid(0, 9) == store::default_bunrui1();
            if (!whole)
                return fail(QStringLiteral("backup %1 holds a cut file").arg(name));
        }
        // More day folders than store::backup_days_kept fails.
        if (days > store::backup_days_kept)
            return fail(QStringLiteral("%1 days of backups").arg(days));
        return true;
    }

private slots:
    // Four rows: every operation kind mixed, then moves into the trash, restores and emptyings
    // each alone. Counts come from the environment when positive, otherwise 300 and 30.
    void killed_saves_leave_every_file_whole_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("rounds");
        const int mixed = qEnvironmentVariableIntValue("PELIO_CRASH_ROUNDS") > 0
                              ? qEnvironmentVariableIntValue("PELIO_CRASH_ROUNDS")
                              : 300;
        // Each writer of the trash on its own, so that many kills fall inside it.
        const int each = qEnvironmentVariableIntValue("PELIO_KILLS") > 0 ? qEnvironmentVariableIntValue("PELIO_KILLS") : 30;
        QTest::newRow("every operation") << QStringLiteral("all") << mixed;
        QTest::newRow("moves into the trash") << QStringLiteral("delete") << each;
        QTest::newRow("restores") << QStringLiteral("restore") << each;
        QTest::newRow("emptyings") << QStringLiteral("empty") << each;
    }

    void killed_saves_leave_every_file_whole()
    {
        QFETCH(QString, mode);
        QFETCH(int, rounds);
        // Clears what an earlier row gathered.
        failure.clear();
        kills_inside_an_operation = 0;
        finished.clear();
        cut_inside.clear();
        backup_days.clear();
        stray_temporary_files.clear();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        app = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(app + "memo"));
        // Starting folder: an empty index and both category files at their defaults, matching the
        // state set below.
        testfiles::put(app + store::index_file, {});
        testfiles::put(app + store::bunrui1_file, testfiles::lines(store::default_bunrui1()));
        testfiles::put(app + store::bunrui2_file, testfiles::lines(store::default_bunrui2()));

        notebook state;
        state.categories = store::default_bunrui1();
        int operations_done = 0;
        // A writer of the trash first gets memos to work on, written unkilled.
        const bool fill_first = mode != QLatin1String("all");
        // Round 0 runs the worker in fill mode to the end; rounds 1 to rounds are each killed
        // once, so a row of 30 kills also has one unkilled run first.
        for (int round = fill_first ? 0 : 1; round <= rounds; ++round) {
            QProcess worker;
            worker.setProgram(QStringLiteral(STORE_WORKER_PATH));
            worker.setArguments({app, QString::number(round), round == 0 ? QStringLiteral("fill") : mode});
            worker.start();
            QVERIFY2(worker.waitForStarted(), qPrintable(worker.errorString()));
            QByteArray out;
            // Waits for ready before starting the timer; a worker silent for 10 seconds ends the
            // wait, and the check below fails.
            while (!out.contains("ready\n") && worker.waitForReadyRead(10000))
                out += worker.readAllStandardOutput();
            QVERIFY2(out.startsWith("ready\n"), out.constData());
            if (round == 0) {
                QVERIFY(worker.waitForFinished(120000));
                QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
            } else {
                // A moment anywhere from the first write to several operations in.
                ::usleep(QRandomGenerator::global()->bounded(120000u));
                ::kill(pid_t(worker.processId()), SIGKILL);
                QVERIFY(worker.waitForFinished(10000));
                QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
            }
            out += worker.readAllStandardOutput();
            // Anything on standard error fails the round.
            QVERIFY2(worker.readAllStandardError().isEmpty(), "the worker reported an error");

            // Replay what the worker reported: finished operations, then the
            // one that was cut, if any.
            notebook old_state = state;
            // Holds the last begun operation until its end line; one still held when the output
            // ends is the one the kill cut.
            std::optional<operation> cut;
            for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
                if (line.startsWith(QLatin1String("begin"))) {
                    cut = parse_operation(line);
                } else if (line == QLatin1String("end")) {
                    QVERIFY(cut);
                    ++finished[cut->kind];
                    // Each finished operation moves old_state forward, so old_state ends as the
                    // state just before the cut one.
                    old_state = applied(old_state, *cut);
                    cut.reset();
                    ++operations_done;
                }
            }
            if (cut) {
                ++kills_inside_an_operation;
                ++cut_inside[cut->kind];
            }
            // Without a cut, old and new are the same state and the folder must match it exactly.
            const notebook new_state = cut ? applied(old_state, *cut) : old_state;
            // check_folder writes what it found into state, which starts the next round.
            QVERIFY2(check_folder(old_state, new_state, cut ? &*cut : nullptr, state),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(failure)));
        }
        qInfo("%s: %d kills, %d inside an operation, %d operations finished, %d stray temporary files",
              qPrintable(mode), rounds, kills_inside_an_operation, operations_done, int(stray_temporary_files.size()));
        qInfo("finished: %d deletions and %d category deletions into the trash, %d restores, %d emptyings; "
              "%d days of backups made",
              finished.value("delete"), finished.value("catdel"), finished.value("restore"), finished.value("empty"),
              int(backup_days.size()));
        // Saves count new and correct together.
        qInfo("kills inside: %d deletions, %d category deletions, %d restores, %d emptyings, %d saves",
              cut_inside.value("delete"), cut_inside.value("catdel"), cut_inside.value("restore"),
              cut_inside.value("empty"), cut_inside.value("new") + cut_inside.value("correct"));
    }
};

QTEST_GUILESS_MAIN(crash_test)
#include "crash_test.moc"
