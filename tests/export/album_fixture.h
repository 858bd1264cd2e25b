/*
 * Builds a throwaway notebook in a temporary directory. It holds the category files, memo records
 * kept in grid order, memo text files and image lists, and real picture files in the notebook's 写真
 * folder. Tests create a notebook, call fill (or add directly), then hand app_dir and memos to the
 * exporter or the print code; the folder goes away with the notebook. The hostile strings are
 * shared so tests can compare what was written with what comes back. check_album runs the Python
 * album checker and returns its JSON report.
 */
#pragma once
// A small generated notebook for the album and print tests: real JPEG and BMP
// pictures (one with an EXIF orientation), a missing and an unreadable
// picture, and user texts that try to break out of the HTML or the folder.
#include "store/table/table_files.h"
#include "store/table/state.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>
#include <vector>

namespace album_test {

// Each of these strings is both written into the notebook and compared against the output, so the
// tests depend on them staying exactly as they are.
inline const QString evil_title = QStringLiteral("../../etc <b>\"quoted\" & 'single'</b>");
inline const QString evil_text = QStringLiteral("<script>alert(\"x\")</script> & &amp;\n次の行");
inline const QString evil_category = QStringLiteral("<&>分類");
// This path never exists; its printed form must appear in the markers for missing pictures.
inline const QString missing_picture = QStringLiteral("/nonexistent/写真/../../etc/passwd.jpg");
inline const QString missing_title = QStringLiteral("../../etc/passwd");

// A JPEG with an EXIF APP1 segment holding only the orientation tag.
inline QByteArray with_orientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                              // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);      // orientation, SHORT, 1
    tiff += char(0);
    // The value is written as two bytes with a zero high byte, so only orientations 0 to 255 come
    // through.
    tiff += char(orientation);
    // This pads the entry's value field to four bytes.
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');                                    // no next IFD
    const QByteArray body = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two length bytes and the body, but not the marker. Here
    // the TIFF part is 26 bytes and the body 32, so the length is 34, written as 0x00 then 0x22.
    const int length = int(body.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += body;
    // The segment goes right after the JPEG's two-byte start marker, ahead of everything the image
    // writer produced.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// One line pair of an image list: the stored picture path and the caption shown with it.
struct picture {
    QString path;
    QString title;
};

// The record order in memos is the order the grid and the album are expected to show.
struct notebook {
    QTemporaryDir dir;
    QString app_dir;
    std::vector<memo_rec> memos;   // grid order

    notebook()
    {
        // A failing QVERIFY here, or in any helper below, only returns from that helper; the
        // calling test goes on and fails at a later check.
        QVERIFY(dir.isValid());
        // app_dir ends in a slash, so file names are appended to it directly.
        app_dir = dir.path() + QStringLiteral("/notebook/");
        QDir().mkpath(app_dir + store::memo_folder);
        QDir().mkpath(app_dir + QStringLiteral("写真"));
    }

    // A picture with a band of colour on its left, so its orientation shows.
    QImage drawn(int w, int h, const QColor& c)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        QPainter p(&img);
        // The white band is w / 5 wide and at least one pixel; for 800 x 400 it covers x 0 to 159
        // over the full height. The ellipse outline is h / 40 thick.
        p.fillRect(0, 0, qMax(1, w / 5), h, Qt::white);
        p.setPen(QPen(Qt::black, qMax(1, h / 40)));
        p.drawEllipse(QRect(w / 4, h / 8, w / 2, h * 3 / 4));
        return img;
    }

    // The image is encoded in memory at quality 80 so that an EXIF segment can be spliced in
    // before the file is written. With orientation 0 the file has no EXIF.
    QString jpeg(const QString& name, int w, int h, const QColor& c, int orientation = 0)
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QImageWriter writer(&buf, "jpeg");
        writer.setQuality(80);
        writer.write(drawn(w, h, c));
        buf.close();
        if (orientation)
            bytes = with_orientation(bytes, orientation);
        return put(name, bytes);
    }

    QString bmp(const QString& name, int w, int h, const QColor& c)
    {
        const QString path = app_dir + QStringLiteral("写真/") + name;
        drawn(w, h, c).save(path, "BMP");
        return path;
    }

    // Writes raw bytes under 写真 and returns the path. It is also used for the deliberately
    // unreadable file.
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = app_dir + QStringLiteral("写真/") + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    void add(const QString& date, const QString& b1, const QString& b2, const QString& title, int no,
             const QString& text, const std::vector<picture>& pictures)
    {
        memo_rec m;
        m.date = date;
        m.bunrui1 = b1;
        m.bunrui2 = b2;
        m.title = title;
        // The memo number is built from text with a space on each side; tests trim grid cells
        // before comparing them.
        m.memo_no = vvalue::from_text(QStringLiteral(" %1 ").arg(no));
        m.created = date + QStringLiteral(" 10:00:00");
        m.updated = m.created;
        // The record is stored before its text and image list are written, so memos keeps call
        // order even when a write check fails.
        memos.push_back(m);
        if (!text.isEmpty())
            QVERIFY(store::write_memo_text(store::memo_text_path(app_dir, m.memo_no), text).ok);
        if (!pictures.empty()) {
            QStringList lines;
            // The image list alternates lines: the path of each picture, then its caption.
            for (const picture& p : pictures)
                lines << p.path << p.title;
            QVERIFY(store::write_line_file(store::image_list_path(app_dir, m.memo_no), lines).ok);
        }
    }

    // The standard notebook of these tests: memo i of the grid is memos[i].
    void fill(int extra_memos = 0)
    {
        // The order of this file is the order in which the album lists 分類１ names and numbers their
        // pages (旅行 is 002).
        QVERIFY(store::write_line_file(app_dir + store::bunrui1_file,
                                       {QStringLiteral("日常家庭"), QStringLiteral("旅行"), evil_category})
                    .ok);
        // その他, used by memo 1 and by the extra memos, is not in this file.
        QVERIFY(store::write_line_file(app_dir + store::bunrui2_file,
                                       {QStringLiteral("デジカメ１号"), QStringLiteral("旅行")})
                    .ok);
        // Memo 7 has a 2400 x 1200 JPEG that must be reduced, an 800 x 400 JPEG turned by EXIF,
        // and a small BMP.
        add(QStringLiteral("2024/05/03"), QStringLiteral("旅行"), QStringLiteral("デジカメ１号"),
            QStringLiteral("京都の旅"), 7, QStringLiteral("一日目\n清水寺へ行った。\n\n二日目\n　金閣寺"),
            {{jpeg(QStringLiteral("清水寺.jpg"), 2400, 1200, QColor(40, 90, 160)), QStringLiteral("清水寺")},
             {jpeg(QStringLiteral("縦.jpg"), 800, 400, QColor(160, 60, 40), 6), QStringLiteral("縦の写真")},
             {bmp(QStringLiteral("小さい.bmp"), 300, 200, QColor(60, 150, 60)), QStringLiteral("ＢＭＰの絵")}});
        // Memo 12 has, in order, a path that does not exist, a file that is not an image, and a
        // real JPEG whose name and caption hold markup characters.
        add(QStringLiteral("2024/04/01"), evil_category, QStringLiteral("旅行"), evil_title, 12, evil_text,
            {{missing_picture, missing_title},
             {put(QStringLiteral("壊れた.jpg"), QByteArray("not a picture at all")), QStringLiteral("壊れた画像")},
             {jpeg(QStringLiteral("<&>.jpg"), 640, 480, QColor(200, 200, 40)), evil_title}});
        // Memo 3 has an empty 分類２, no text and no pictures.
        add(QStringLiteral("2024/03/10"), QStringLiteral("旅行"), QString(), QStringLiteral("分類２なし"), 3,
            QString(), {});
        add(QStringLiteral("2001/01/01"), QStringLiteral("日常家庭"), QStringLiteral("その他"),
            QStringLiteral("ようこそ"), 1, QStringLiteral("ペリオへようこそ。"), {});
        // Extra memo i is number 100 + i, dated 2000/01/(28 - i) with a zero-padded day, and has
        // one 900 x 600 picture. For example, i = 1 gives memo 101 on 2000/01/27.
        for (int i = 0; i < extra_memos; ++i)
            add(QStringLiteral("2000/01/%1").arg(28 - i, 2, 10, QLatin1Char('0')), QStringLiteral("日常家庭"),
                QStringLiteral("その他"), QStringLiteral("追加 %1").arg(i + 1), 100 + i, QStringLiteral("本文"),
                {{jpeg(QStringLiteral("extra%1.jpg").arg(i), 900, 600, QColor(20 * i % 255, 100, 150)),
                  QStringLiteral("写真 %1").arg(i + 1)}});
    }
};

// The report of check_album.py on an album folder.
inline QJsonObject check_album(const QString& folder)
{
    QProcess p;
    p.start(QStringLiteral(PELIO_PYTHON), {QStringLiteral(CHECK_ALBUM), folder});
    // The wait is 300000 ms, five minutes. A timeout, crash or nonzero exit prints the checker's
    // error stream and returns an empty object, which callers test with isEmpty.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace album_test
