// Performs store operations on a program folder in an endless loop, through
// the same store functions as the windows, and reports each one on stdout before and after it. The
// crash test kills it at random moments and checks the files it leaves.
#include "notebook_content.h"
#include "store/files/backups.h"
#include "store/notebook/category_ops.h"
#include "store/table/table_files.h"
#include "store/notebook/delete_memo.h"
#include "store/notebook/save_memo.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"
#include "store/trash/trash.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    // Unbuffered, so that every reported line reaches the pipe before a kill.
    if (::write(1, b.constData(), size_t(b.size())) != b.size())
        std::_Exit(3);
}

void check(const store::result& r)
{
    if (!r.ok) {
        say(QStringLiteral("error ") + r.error);
        std::_Exit(2);
    }
}

int version_of(const memo_rec& m)
{
    static const QRegularExpression re(QStringLiteral("版(\\d+)$"));
    return re.match(m.title).captured(1).toInt();
}

// Saves memo `no` at `version` through the editor's save: a new memo when
// edit_row is 0, else a correction of that row.
void save(shared_state& s, int no, int version, int edit_row)
{
    const QStringList files = crash_content::picture_files(no, version);
    const QStringList titles = crash_content::picture_titles(no, version);
    store::image_list pictures;
    for (int i = 0; i < files.size(); ++i)
        pictures.push_back({files.at(i), titles.value(i)});
    s.edit_mode = edit_row == 0 ? edit_mode::sinki : edit_mode::teisei;
    const store::memo_fields fields{crash_content::date(no), crash_content::bunrui1(no), QStringLiteral("その他"),
                                    crash_content::title(no, version), crash_content::memo_text(no, version),
                                    pictures};
    const store::save_result r = store::save_memo(s, fields, edit_row);
    if (!r.ok)
        check(store::result::failure(r.message));
}

void new_memo(shared_state& s)
{
    const int no = int(s.last_memo_no.numeric()) + 1;
    say(QStringLiteral("begin new %1 1").arg(no));
    save(s, no, 1, 0);
}

void correct_memo(shared_state& s, int k)
{
    const memo_rec& m = s.memo_table[size_t(k)];
    const int no = int(m.memo_no.numeric());
    const int version = version_of(m) + 1;
    say(QStringLiteral("begin correct %1 %2").arg(no).arg(version));
    save(s, no, version, k);
}

void delete_memo(shared_state& s, int k)
{
    say(QStringLiteral("begin delete %1").arg(int(s.memo_table[size_t(k)].memo_no.numeric())));
    check(store::delete_memo(s, k));
}

void change_category(shared_state& s, std::mt19937& random)
{
    if (s.bunrui1_count > 9 && random() % 2 == 0) {
        say(QStringLiteral("begin cat - ") + s.bunrui1_list[size_t(s.bunrui1_count)]);
        store::remove_category(s, 1, s.bunrui1_count);
        check(store::save_category(s, 1));
    } else {
        const QString name = QStringLiteral("分類%1").arg(random() % 100000);
        say(QStringLiteral("begin cat + ") + name);
        check(store::add_category(s, 1, name));
    }
}

void delete_category_memos(shared_state& s, int which)
{
    const QString name = crash_content::bunrui1(which);
    QString line = QStringLiteral("begin catdel");
    for (int i = 1; i <= s.memo_total; ++i)
        if (s.memo_table[size_t(i)].bunrui1 == name)
            line += QStringLiteral(" %1").arg(int(s.memo_table[size_t(i)].memo_no.numeric()));
    say(line);
    const store::category_memo_deletion d = store::delete_memos_of_category(s, 1, name);
    check(d.index);
    if (!d.file_errors.isEmpty())
        check(store::result::failure(d.file_errors.join(QLatin1Char('\n'))));
}

// Puts one to three trashed memos back, as the trash window does: a cut
// move is finished first, then the list is read.
void restore_memos(shared_state& s, std::mt19937& random)
{
    check(store::recover_trash(s.app_dir));
    std::vector<store::trashed_memo> trash = store::read_trash(s.app_dir).memos;
    std::shuffle(trash.begin(), trash.end(), random);
    trash.resize(std::min<size_t>(trash.size(), 1 + random() % 3));
    QString line = QStringLiteral("begin restore");
    for (const store::trashed_memo& t : trash)
        line += QStringLiteral(" %1").arg(int(t.memo.memo_no.numeric()));
    say(line);
    const store::restore_result r = store::restore_from_trash(s, trash);
    check(r.r);
    if (!r.renumbered.isEmpty() || !r.warning.isEmpty() || r.restored.size() != trash.size())
        check(store::result::failure(QStringLiteral("restore: ") + r.renumbered.join(' ') + r.warning));
}

void empty_trash(shared_state& s)
{
    say(QStringLiteral("begin empty"));
    check(store::empty_trash(s.app_dir));
}

// One operation of a worker that exercises one writer of the trash: mostly
// that writer, with the deletions and new memos it needs to have work.
void trash_writer_step(shared_state& s, const QString& mode, unsigned pick, bool trash_empty, std::mt19937& random)
{
    auto delete_any = [&] { delete_memo(s, 1 + int(random() % unsigned(s.memo_total))); };
    if (s.memo_total < 4)
        new_memo(s);
    else if (mode == QLatin1String("delete")) {
        if (pick < 15)
            new_memo(s);
        else if (pick < 95 || trash_empty)
            delete_any();
        else
            empty_trash(s);
    } else if (mode == QLatin1String("restore")) {
        if (trash_empty || pick < 30)
            delete_any();
        else
            restore_memos(s, random);
    } else if (trash_empty || pick < 40) {
        delete_any();
    } else {
        empty_trash(s);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4)
        return 1;
    shared_state s;
    s.app_dir = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(unsigned(std::atoi(argv[2])));

    // Loaded as start-up loads them.
    s.last_memo_no = vvalue::from_number(0);
    if (!store::load_index(store::path_of(s.app_dir, store::index_file), s).error.isEmpty())
        return 4;
    if (!store::load_category_file(store::path_of(s.app_dir, store::bunrui1_file), s.bunrui1_list,
                                   s.bunrui1_count).error.isEmpty() ||
        !store::load_category_file(store::path_of(s.app_dir, store::bunrui2_file), s.bunrui2_list,
                                   s.bunrui2_count).error.isEmpty())
        return 4;
    store::raise_counter_from_trash(s);
    // A new day every few operations, so that the day's backup and the
    // removal of the oldest ones are cut too.
    const int round = std::atoi(argv[2]);
    int operations = 0;
    store::set_file_clock([&] {
        return QDateTime(QDate(2020, 1, 1).addDays(round * 50 + operations / 4), QTime(12, 0));
    });
    say(QStringLiteral("ready"));

    // A writer of the trash alone, or every operation mixed.
    const QString mode = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("all");
    if (mode == QLatin1String("fill")) {
        // Memos for the trash's writers to work on, written without a kill.
        for (int i = 0; i < 12; ++i) {
            new_memo(s);
            say(QStringLiteral("end"));
        }
        return 0;
    }
    for (;; ++operations) {
        const unsigned pick = random() % 100;
        const bool trash_empty = store::read_trash(s.app_dir).memos.empty();
        if (mode != QLatin1String("all")) {
            trash_writer_step(s, mode, pick, trash_empty, random);
        } else if (s.memo_total < 8 || (pick < 30 && s.memo_total < 40))
            new_memo(s);
        else if (pick < 50)
            correct_memo(s, 1 + int(random() % unsigned(s.memo_total)));
        else if (pick < 67)
            delete_memo(s, 1 + int(random() % unsigned(s.memo_total)));
        else if (pick < 71)
            delete_category_memos(s, int(random() % 3));
        else if (pick < 86 && !trash_empty)
            restore_memos(s, random);
        else if (pick < 86)
            correct_memo(s, 1 + int(random() % unsigned(s.memo_total)));
        else if (pick < 88)
            empty_trash(s);
        else
            change_category(s, random);
        say(QStringLiteral("end"));
    }
}
