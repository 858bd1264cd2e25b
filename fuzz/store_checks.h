#pragma once
// What the readers of the newer notebook files must do with any bytes: the
// trash's journal and its records, and the path map. Shared by the libFuzzer
// targets and by the test that replays their kept cases.
#include "fuzz_file.h"
#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/pictures/path_map.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

namespace fuzz {

inline QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray crlf_lines(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return cp932::encode(text).bytes;
}

// A notebook folder of its own for each run, emptied first.
inline QString fresh_notebook(const QString& name)
{
    const QString app = scratch_folder() + name + QLatin1Char('/');
    QDir(app).removeRecursively();
    if (!QDir().mkpath(app + store::memo_folder) || !QDir().mkpath(store::trash_path(app)))
        std::abort();
    return app;
}

inline void put_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// The seven index lines of a memo.
inline QStringList record(int no, const QString& created)
{
    return {QStringLiteral("2020/05/0%1").arg(no % 10), QStringLiteral("旅行"), QStringLiteral("その他"),
            QStringLiteral("メモ%1").arg(no), QStringLiteral(" %1 ").arg(no), created, created};
}

inline QString created_of(int no) { return QStringLiteral("2020/05/01 10:00:0%1").arg(no); }

// Each memo file's bytes name its memo and kind, so a file that ends up under
// another memo's name is seen.
inline QByteArray memo_file(char kind, int no)
{
    return crlf_lines({QStringLiteral("%1 %2").arg(QLatin1Char(kind)).arg(no)});
}

// The journal fuzzed over a fixed notebook: memos 1 and 2 in the index, 3 and
// 4 in the trash, where 4 was cut on its way in (its files still in memo/).
// After the recovery the journal is gone, the memos the index names keep
// their own files in memo/, a trashed memo's files hold only its own content
// and lose none, and a second recovery has nothing to do.
inline void check_trash_journal(const uint8_t* data, size_t size)
{
    const QString app = fresh_notebook(QStringLiteral("journal"));
    put_file(app + store::index_file, crlf_lines(record(1, created_of(1)) + record(2, created_of(2))));
    put_file(store::trash_path(app, store::trash_index_file),
             crlf_lines(record(3, created_of(3)) + QStringList{created_of(9)} + record(4, created_of(4)) +
                        QStringList{created_of(9)}));
    for (char kind : {'m', 'g'}) {
        for (int no : {1, 2, 4})
            put_file(app + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0')),
                     memo_file(kind, no));
        put_file(store::trash_path(app, QStringLiteral("%1%2.txt").arg(QLatin1Char(kind)).arg(3, 7, 10, QLatin1Char('0'))),
                 memo_file(kind, 3));
    }
    const QString journal = store::trash_path(app, store::trash_journal_file);
    put_file(journal, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    const store::result r = store::recover_trash(app);
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        return;
    }
    FUZZ_CHECK(!QFileInfo::exists(journal));
    for (char kind : {'m', 'g'})
        for (int no : {1, 2})
            FUZZ_CHECK(file_bytes(app + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'))) ==
                       memo_file(kind, no));
    const store::trash_list trash = store::read_trash(app);
    FUZZ_CHECK(trash.error.isEmpty());
    QMap<QString, QByteArray> trashed;   // file name -> bytes
    for (const store::trashed_memo& t : trash.memos) {
        const int no = int(t.memo.memo_no.numeric());
        for (char kind : {'m', 'g'}) {
            const QString name = QStringLiteral("%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
            const QString in_trash = store::trash_path(app, name);
            if (QFileInfo::exists(in_trash))
                FUZZ_CHECK(file_bytes(in_trash) == memo_file(kind, no));
            else if (no == 3 || no == 4)
                FUZZ_CHECK(file_bytes(app + QStringLiteral("memo/") + name) == memo_file(kind, no));
        }
    }
    const QByteArray index_after = file_bytes(app + store::index_file);
    const QByteArray trash_after = file_bytes(store::trash_path(app, store::trash_index_file));
    FUZZ_CHECK(store::recover_trash(app).ok);
    FUZZ_CHECK(file_bytes(app + store::index_file) == index_after);
    FUZZ_CHECK(file_bytes(store::trash_path(app, store::trash_index_file)) == trash_after);
}

// The trash's records, read and written back by the recovery of a restore
// that reached the index: it takes the restored memo's record out of gomi.dat
// and writes the others again as they were read, to the byte when they were
// whole records in the program's own form.
inline void check_trash_records(const uint8_t* data, size_t size)
{
    const QString app = fresh_notebook(QStringLiteral("records"));
    const QString restored_created = QStringLiteral("1999/12/31 23:59:59");
    const QStringList restored = record(77, restored_created);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString trash_file = store::trash_path(app, store::trash_index_file);
    put_file(app + store::index_file, crlf_lines(restored));
    put_file(trash_file, crlf_lines(restored + QStringList{restored_created}) + input);
    put_file(store::trash_path(app, store::trash_journal_file),
             crlf_lines({QStringLiteral("modosu"), QStringLiteral(" 77 "), QStringLiteral(" 77 "), restored_created}));
    put_file(app + QStringLiteral("input"), input);
    const store::lines_read lines = store::read_line_file(app + QStringLiteral("input"));
    const store::trash_list before = store::read_trash(app);
    const store::result r = store::recover_trash(app);
    if (!before.error.isEmpty() || !lines.error.isEmpty()) {
        FUZZ_CHECK(!r.ok);
        return;
    }
    FUZZ_CHECK(r.ok);
    std::vector<store::trashed_memo> kept;
    for (const store::trashed_memo& t : before.memos)
        if (!(t.memo.memo_no.numeric() == 77 && t.memo.created == restored_created))
            kept.push_back(t);
    const store::trash_list after = store::read_trash(app);
    FUZZ_CHECK(after.error.isEmpty() && after.memos.size() == kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const memo_rec& a = after.memos[i].memo;
        const memo_rec& b = kept[i].memo;
        FUZZ_CHECK(a.date == b.date && a.bunrui1 == b.bunrui1 && a.bunrui2 == b.bunrui2 && a.title == b.title &&
                   a.memo_no.file_form() == b.memo_no.file_form() && a.created == b.created &&
                   a.updated == b.updated && after.memos[i].deleted == kept[i].deleted);
    }
    const bool whole = lines.lines.size() % 8 == 0 && kept.size() == size_t(lines.lines.size() / 8);
    if (whole && crlf_lines(lines.lines) == input)
        FUZZ_CHECK(file_bytes(trash_file) == input);
}

// The path map: a map that loads writes back to the same bytes, once each
// folder ends in its separator, and loads again as the same map; its problems
// are found without looping however its entries point.
inline void check_path_map(const uint8_t* data, size_t size)
{
    const QString app = fresh_notebook(QStringLiteral("pathmap"));
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    put_file(app + store::path_map_file, input);
    const store::path_map_read r = store::load_path_map(app);
    FUZZ_CHECK(r.exists);
    if (!r.error.isEmpty()) {
        FUZZ_CHECK(r.map.empty());
        return;
    }
    store::map_problems(r.map);
    for (const store::path_map_entry& e : r.map)
        store::entry_problem(r.map, e);
    const QString again = fresh_notebook(QStringLiteral("pathmap-again"));
    FUZZ_CHECK(store::save_path_map(again, r.map).ok);
    const QByteArray written = file_bytes(again + store::path_map_file);
    const store::path_map_read back = store::load_path_map(again);
    FUZZ_CHECK(back.error.isEmpty() && back.map == r.map);
    const QStringList lines = store::read_line_file(app + store::path_map_file).lines;
    bool separated = true;
    for (const QString& l : lines)
        separated = separated && store::with_trailing_separator(l) == l;
    if (separated && crlf_lines(lines) == input)
        FUZZ_CHECK(written == input);
}

} // namespace fuzz
