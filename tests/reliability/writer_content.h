#pragma once
// What the writer worker writes and the writer kill test checks: each
// version of a file follows from its name, so a cut or mixed file never
// matches one.
#include "export/album.h"
#include "common/files.h"
#include "store/table/table_files.h"
#include "store/import/photo_days.h"
#include "store/pictures/image_list.h"
#include "store/pictures/path_map.h"
#include "store/table/state.h"

#include <QDateTime>
#include <QDir>
#include <QImage>

namespace writer_content {

constexpr int album_memos = 5;

// Album A holds the first three memos, album B the second to the fifth.
inline album::request album_request(const shared_state& s, const QString& folder, const QString& which)
{
    album::request r;
    r.app_dir = s.app_dir;
    r.folder = folder;
    r.threads = 1;
    const int first = which == QLatin1String("A") ? 1 : 2;
    const int last = which == QLatin1String("A") ? 3 : album_memos;
    for (int i = first; i <= last && i <= s.memo_total; ++i)
        r.memos.push_back(s.memo_table[size_t(i)]);
    return r;
}

// A notebook of five memos, each with a text and two small photos.
inline void make_album_notebook(const QString& app)
{
    QDir().mkpath(app + store::memo_folder);
    QDir().mkpath(app + QStringLiteral("photos"));
    QStringList index;
    for (int no = 1; no <= album_memos; ++no) {
        const QString n = QString::number(no);
        index << QStringLiteral("2021/04/%1").arg(no, 2, 10, QLatin1Char('0')) << QStringLiteral("旅行")
              << QStringLiteral("その他") << QStringLiteral("桜の写真 ") + n << QStringLiteral(" %1 ").arg(no)
              << QStringLiteral("2021/04/01 10:00:00") << QStringLiteral("2021/04/01 10:00:00");
        QStringList text;
        for (int line = 0; line < 40; ++line)
            text << QStringLiteral("%1 行目：川沿いの桜が満開でした。").arg(line);
        testfiles::put(store::memo_text_path(app, vvalue::from_number(no)), testfiles::lines(text));
        QStringList pictures;
        for (int p = 1; p <= 2; ++p) {
            QImage photo(160, 120, QImage::Format_RGB32);
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    photo.setPixel(x, y, qRgb((x * no) % 256, (y * p) % 256, (x + y) % 256));
            const QString path = app + QStringLiteral("photos/%1-%2.jpg").arg(no).arg(p);
            photo.save(path, "JPEG", 85);
            pictures << path << QStringLiteral("写真%1").arg(p);
        }
        testfiles::put(store::image_list_path(app, vvalue::from_number(no)), testfiles::lines(pictures));
    }
    testfiles::put(app + store::index_file, testfiles::lines(index));
    testfiles::put(app + store::bunrui1_file, testfiles::lines(store::default_bunrui1()));
    testfiles::put(app + store::bunrui2_file, testfiles::lines(store::default_bunrui2()));
}

// Version k of the path map: many entries, so that its write takes a while.
inline store::path_map path_map_version(int k)
{
    store::path_map map;
    for (int i = 0; i < 300; ++i)
        map.push_back({QStringLiteral("C:\\写真\\版%1\\フォルダ%2\\").arg(k).arg(i),
                       QStringLiteral("/home/利用者/写真/%1/%2/").arg(k).arg(i)});
    return map;
}

// The index with memo 1 under another title: another program's version of it.
inline QByteArray index_bytes(const shared_state& s, const QString& title)
{
    QStringList lines = store::index_lines(s);
    lines[3] = title;
    return testfiles::lines(lines);
}

// An index of many memos for the conflict copies, so that each write takes a while.
inline void make_conflict_notebook(const QString& app)
{
    QDir().mkpath(app + store::memo_folder);
    QStringList index;
    for (int no = 1; no <= 400; ++no)
        index << QStringLiteral("2021/05/%1").arg(1 + no % 28, 2, 10, QLatin1Char('0')) << QStringLiteral("園芸")
              << QStringLiteral("その他") << QStringLiteral("薔薇の手入れ %1").arg(no) << QStringLiteral(" %1 ").arg(no)
              << QStringLiteral("2021/05/01 09:00:00") << QStringLiteral("2021/05/02 09:00:00");
    testfiles::put(app + store::index_file, testfiles::lines(index));
}

// A notebook whose memos name pictures outside it, for gathering them in.
constexpr int gathered_memos = 6;
constexpr int gathered_pictures = 3;   // a memo

// Picture k of memo no: its own content, large enough that a copy takes a while.
inline QByteArray gathered_picture(int no, int k)
{
    QByteArray b(256 * 1024, '\0');
    quint32 x = quint32(no * 7919 + k * 104729);
    for (char& c : b) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return b;
}

inline QString gathered_name(int no, int k) { return QStringLiteral("写真%1-%2.jpg").arg(no).arg(k); }

// Memo no's image list with its pictures outside (inside false) or copied in.
inline store::image_list gathered_list(const QString& app, const QString& outside, int no, bool inside)
{
    store::image_list list;
    for (int k = 1; k <= gathered_pictures; ++k)
        list.push_back({(inside ? app + QStringLiteral("pictures/2021/06/") : outside) + gathered_name(no, k),
                        QStringLiteral("紫陽花%1").arg(k)});
    return list;
}

inline QByteArray gathered_list_bytes(const QString& app, const QString& outside, int no, bool inside)
{
    QStringList lines;
    for (const store::picture_entry& p : gathered_list(app, outside, no, inside))
        lines << p.path << p.title;
    return testfiles::lines(lines);
}

inline void make_gathering_notebook(const QString& app, const QString& outside)
{
    QDir().mkpath(app + store::memo_folder);
    QDir().mkpath(outside);
    QStringList index;
    for (int no = 1; no <= gathered_memos; ++no) {
        index << QStringLiteral("2021/06/%1").arg(no, 2, 10, QLatin1Char('0')) << QStringLiteral("園芸")
              << QStringLiteral("その他") << QStringLiteral("紫陽花 %1").arg(no) << QStringLiteral(" %1 ").arg(no)
              << QStringLiteral("2021/06/01 09:00:00") << QStringLiteral("2021/06/01 09:00:00");
        for (int k = 1; k <= gathered_pictures; ++k)
            testfiles::put(outside + gathered_name(no, k), gathered_picture(no, k));
        testfiles::put(store::image_list_path(app, vvalue::from_number(no)),
                       gathered_list_bytes(app, outside, no, false));
    }
    testfiles::put(app + store::index_file, testfiles::lines(index));
    testfiles::put(app + store::bunrui1_file, testfiles::lines(store::default_bunrui1()));
    testfiles::put(app + store::bunrui2_file, testfiles::lines(store::default_bunrui2()));
}

// The memo 写真からメモを作る makes of forty photos of one day; its tag
// ("3.2") names its title and its photos' folder.
inline store::import::proposal import_proposal(const QString& tag)
{
    store::import::proposal p;
    p.date = QStringLiteral("2021/06/01");
    p.title = QStringLiteral("写真 ") + tag;
    p.bunrui1 = QStringLiteral("旅行");
    p.bunrui2 = QStringLiteral("その他");
    for (int k = 1; k <= 40; ++k) {
        store::import::photo ph;
        ph.path = QStringLiteral("/home/利用者/写真/%1/IMG_%2.jpg").arg(tag).arg(k, 4, 10, QLatin1Char('0'));
        p.photos.push_back(ph);
    }
    return p;
}

// The memos of two machines' notebooks, one in the folder and the other in a
// conflict copy beside it: by creation time, the titles each may have.
// Memo 2 was changed on both sides, memo 4 on the other only, 5 was added
// there, 7 deleted there and 8 here (the trash's index has a copy too).
struct merge_memo {
    QString created;
    QStringList titles;   // every one must be kept, but for a memo changed there only
    QString text;
};
inline const QString merge_index_copy = QStringLiteral("pelio.sync-conflict-20261213-101010-ABCDEF7.dat");
inline const QString merge_trash_copy = QStringLiteral("gomi.sync-conflict-20261213-101010-ABCDEF7.dat");

inline std::vector<merge_memo> merge_memos()
{
    return {{QStringLiteral("2026/12/01 08:00:00"), {QStringLiteral("A")}, QStringLiteral("Aの本文")},
            {QStringLiteral("2026/12/13 09:00:00"), {QStringLiteral("Bこちら"), QStringLiteral("Bあちら")}, QStringLiteral("Bこちらの本文")},
            {QStringLiteral("2026/12/13 09:30:00"), {QStringLiteral("C")}, QStringLiteral("Cの本文")},
            {QStringLiteral("2026/12/13 08:30:00"), {QStringLiteral("F"), QStringLiteral("F2")}, QStringLiteral("Fの本文")},
            {QStringLiteral("2026/12/13 10:50:00"), {QStringLiteral("E")}, QStringLiteral("Eの本文")},
            {QStringLiteral("2026/12/13 07:00:00"), {QStringLiteral("G")}, QStringLiteral("Gの本文")},
            {QStringLiteral("2026/12/13 07:10:00"), {QStringLiteral("H")}, QStringLiteral("Hの本文")}};
}

inline QStringList merge_record(int no, const QString& title, const QString& created, const QString& updated)
{
    return {QStringLiteral("2026/12/01"), QStringLiteral("旅行"), QStringLiteral("その他"), title,
            QStringLiteral(" %1 ").arg(no), created, updated};
}

inline void put_at(const QString& path, const QByteArray& bytes, const QString& modified = QString())
{
    testfiles::put(path, bytes);
    if (modified.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QDateTime::fromString(modified, QStringLiteral("yyyy/MM/dd HH:mm:ss")), QFileDevice::FileModificationTime))
        qFatal("cannot date %s", qPrintable(path));
}

inline void make_merge_notebooks(const QString& app)
{
    using testfiles::lines;
    const std::vector<merge_memo> m = merge_memos();
    QDir().mkpath(app + store::memo_folder);
    QDir().mkpath(app + QStringLiteral("gomi"));
    const QStringList a = merge_record(1, QStringLiteral("A"), m[0].created, m[0].created);
    const QStringList c = merge_record(3, QStringLiteral("C"), m[2].created, m[2].created);
    const QString deleted = QStringLiteral("2026/12/13 09:45:00");
    put_at(app + store::index_file,
           lines(a + merge_record(2, QStringLiteral("Bこちら"), m[1].created, QStringLiteral("2026/12/13 10:30:00")) + c +
                 merge_record(4, QStringLiteral("F"), m[3].created, QStringLiteral("2026/12/13 09:10:00"))));
    put_at(app + merge_index_copy,
           lines(a + merge_record(2, QStringLiteral("Bあちら"), m[1].created, QStringLiteral("2026/12/13 10:40:00")) + c +
                 merge_record(4, QStringLiteral("F2"), m[3].created, QStringLiteral("2026/12/13 11:00:00")) +
                 merge_record(5, QStringLiteral("E"), m[4].created, m[4].created)));
    const QStringList h = merge_record(8, QStringLiteral("H"), m[6].created, m[6].created) + QStringList{deleted};
    put_at(app + QStringLiteral("gomi/gomi.dat"), lines(h));
    put_at(app + QStringLiteral("gomi/") + merge_trash_copy,
           lines(merge_record(7, QStringLiteral("G"), m[5].created, m[5].created) + QStringList{deleted} + h));
    const int numbers[] = {1, 2, 3, 4, 5, 7, 8};
    for (size_t k = 0; k < m.size(); ++k) {
        const QString file = QStringLiteral("m%1.txt").arg(numbers[k], 7, 10, QLatin1Char('0'));
        put_at(app + (numbers[k] >= 7 ? QStringLiteral("gomi/") : QStringLiteral("memo/")) + file, lines({m[k].text}),
               k == 1 ? QStringLiteral("2026/12/13 10:30:00") : QString());
    }
    put_at(app + QStringLiteral("memo/m0000002.sync-conflict-20261213-104000-ABCDEF7.txt"),
           lines({QStringLiteral("Bあちらの本文")}), QStringLiteral("2026/12/13 10:40:00"));
    testfiles::put(app + store::bunrui1_file, lines({QStringLiteral("旅行")}));
    testfiles::put(app + store::bunrui2_file, lines({QStringLiteral("その他")}));
}

} // namespace writer_content
