// Performs store operations on a program folder in an endless loop, the way the
// windows do them, and reports each one on stdout before and after it. The
// crash test kills it at random moments and checks the files it leaves.
#include "notebook_content.h"
#include "store/category_ops.h"
#include "store/data_files.h"
#include "store/memo_ops.h"
#include "store/state.h"

#include <QRegularExpression>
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

void write_memo_files(shared_state& s, const vvalue& memo_no, int no, int version)
{
    const QString text = crash_content::memo_text(no, version);
    const QString text_path = store::memo_text_path(s.app_dir, memo_no);
    check(text.isEmpty() ? store::remove_file(text_path) : store::write_memo_text(text_path, text));
    const QStringList files = crash_content::picture_files(no, version);
    const QString list_path = store::image_list_path(s.app_dir, memo_no);
    if (files.isEmpty()) {
        check(store::remove_file(list_path));
    } else {
        std::vector<QString> table(size_t(image_capacity + 1));
        for (int i = 0; i < files.size(); ++i)
            table[size_t(i + 1)] = files.at(i);
        check(store::write_image_list(list_path, table, crash_content::picture_titles(no, version),
                                      int(files.size())));
    }
}

void new_memo(shared_state& s)
{
    const int no = int(s.last_memo_no.numeric()) + 1;
    say(QStringLiteral("begin new %1 1").arg(no));
    s.last_memo_no = vvalue::from_number(no);
    memo_rec& m = s.memo_table[size_t(++s.memo_total)];
    const QString stamp = store::stamp_text(store::now());
    m = {crash_content::date(no), crash_content::bunrui1(no), QStringLiteral("その他"), crash_content::title(no, 1),
         s.last_memo_no, stamp, stamp};
    // The memo's own files first, the index last: until the index names the
    // memo, its files are unreferenced.
    write_memo_files(s, m.memo_no, no, 1);
    store::sort_memo_table(s);
    check(store::save_index(s));
}

void correct_memo(shared_state& s, int k)
{
    memo_rec& m = s.memo_table[size_t(k)];
    const int no = int(m.memo_no.numeric());
    const int version = version_of(m) + 1;
    say(QStringLiteral("begin correct %1 %2").arg(no).arg(version));
    m.title = crash_content::title(no, version);
    m.updated = store::stamp_text(store::now());
    write_memo_files(s, m.memo_no, no, version);
    store::sort_memo_table(s);
    check(store::save_index(s));
}

void delete_memo(shared_state& s, int k)
{
    const vvalue memo_no = s.memo_table[size_t(k)].memo_no;
    say(QStringLiteral("begin delete %1").arg(int(memo_no.numeric())));
    s.memo_total -= 1;
    for (int i = k; i <= s.memo_total; ++i)
        s.memo_table[size_t(i)] = s.memo_table[size_t(i + 1)];
    // The index first: a memo it still names keeps its files.
    check(store::save_index(s));
    check(store::remove_file(store::memo_text_path(s.app_dir, memo_no)));
    check(store::remove_file(store::image_list_path(s.app_dir, memo_no)));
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

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 1;
    reset_shared();
    shared_state& s = shared();
    s.app_dir = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(unsigned(std::atoi(argv[2])));

    // Loaded as start-up loads them.
    s.last_memo_no = vvalue::from_number(0);
    if (!store::load_index(store::path_of(s.app_dir, store::index_file), s).error.isEmpty())
        return 4;
    if (!store::load_category_file(store::path_of(s.app_dir, store::bunrui1_file), s.bunrui1_list,
                                   s.bunrui1_count).error.isEmpty())
        return 4;
    say(QStringLiteral("ready"));

    for (;;) {
        const unsigned pick = random() % 100;
        if (s.memo_total < 8 || (pick < 35 && s.memo_total < 40))
            new_memo(s);
        else if (pick < 65)
            correct_memo(s, 1 + int(random() % unsigned(s.memo_total)));
        else if (pick < 80)
            delete_memo(s, 1 + int(random() % unsigned(s.memo_total)));
        else if (pick < 84)
            delete_category_memos(s, int(random() % 3));
        else
            change_category(s, random);
        say(QStringLiteral("end"));
    }
}
