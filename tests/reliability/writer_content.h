#pragma once
// What the writer worker writes and the writer kill test checks: each
// version of a file follows from its name, so a cut or mixed file never
// matches one.
#include "export/album.h"
#include "common/files.h"
#include "store/files/data_files.h"
#include "store/pictures/image_list.h"
#include "store/pictures/path_map.h"
#include "store/table/state.h"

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

} // namespace writer_content
