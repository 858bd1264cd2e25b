// Writes a program folder holding a large notebook in the program's own data
// formats, for the benchmark and for trying the program at scale.
//
//   pelio_generate FOLDER [--memos N] [--seed S] [--small-pictures] [--text-kb N] [--windows-pictures]
//                  [--camera-photos] [--camera-card N]
//
// The same seed gives the same notebook (on the same day: a few memos are dated
// after today). Pictures come from a small shared pool under FOLDER/pictures; a
// few image list entries point to files that are gone. Memo texts are prose of
// realistic lengths, or of about N KB each with --text-kb. The keywords for the
// benchmark, drawn from the texts, go to FOLDER.keywords.txt beside the folder.
// --windows-pictures makes a notebook brought from Windows instead: ten picture
// paths a memo in Windows form, empty picture files under FOLDER/windows laid
// out in other letter cases, and the path map that finds them.

#include "random_source.h"
#include "camera_photos.h"
#include "generate_text.h"
#include "store/table/table_files.h"
#include "store/pictures/image_list.h"
#include "store/pictures/path_map.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"

#include <QColor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace {

const QStringList bunrui1_names = {
    QStringLiteral("日常家庭"), QStringLiteral("旅行"), QStringLiteral("記念日・行事"), QStringLiteral("園芸"),
    QStringLiteral("街角"), QStringLiteral("樹木"), QStringLiteral("雲"), QStringLiteral("風景"),
    QStringLiteral("雑メモ"), QStringLiteral("子供の成長"), QStringLiteral("運動会"), QStringLiteral("入学式"),
    QStringLiteral("卒業式"), QStringLiteral("正月"), QStringLiteral("花火大会"), QStringLiteral("紅葉狩り"),
    QStringLiteral("花見"), QStringLiteral("海水浴"), QStringLiteral("登山"), QStringLiteral("温泉"),
    QStringLiteral("料理"), QStringLiteral("ペット（犬）"), QStringLiteral("ペット（猫）"), QStringLiteral("野鳥"),
    QStringLiteral("鉄道"), QStringLiteral("車・ドライブ"), QStringLiteral("祭り"), QStringLiteral("同窓会"),
    QStringLiteral("ＤＩＹ"), QStringLiteral("仕事"), QStringLiteral("ｽﾎﾟｰﾂ観戦"), QStringLiteral("美術館"),
    QStringLiteral("動物園"), QStringLiteral("水族館"), QStringLiteral("夜景"), QStringLiteral("書類スキャン"),
};

const QStringList bunrui2_names = {
    QStringLiteral("デジカメ１号"), QStringLiteral("デジカメ２号"), QStringLiteral("デジカメ３号"),
    QStringLiteral("ビデオキャプチャ"), QStringLiteral("スキャニング"), QStringLiteral("ｲﾝﾀｰﾈｯﾄ画像"),
    QStringLiteral("その他"), QStringLiteral("携帯電話"), QStringLiteral("スマートフォン"),
    QStringLiteral("一眼レフ"), QStringLiteral("ミラーレス"), QStringLiteral("コンパクトカメラ"),
    QStringLiteral("フィルム"), QStringLiteral("使い捨てカメラ"), QStringLiteral("ドローン"),
    QStringLiteral("妻のカメラ"), QStringLiteral("父のカメラ"), QStringLiteral("ＰＣ画面"),
    QStringLiteral("年賀状"), QStringLiteral("頂き物"), QStringLiteral("Canon EOS"),
    QStringLiteral("ＮＩＫＯＮ Ｄ７０"), QStringLiteral("ｳｪﾌﾞｶﾒﾗ"), QStringLiteral("タブレット"),
};

const QStringList places = {
    QStringLiteral("京都"), QStringLiteral("奈良"), QStringLiteral("箱根"), QStringLiteral("日光"),
    QStringLiteral("北海道"), QStringLiteral("沖縄"), QStringLiteral("近所の公園"), QStringLiteral("実家"),
    QStringLiteral("駅前"), QStringLiteral("河原"), QStringLiteral("富士山"), QStringLiteral("横浜"),
    QStringLiteral("金沢"), QStringLiteral("松本城"), QStringLiteral("小学校"), QStringLiteral("ベランダ"),
    QStringLiteral("ｽｷｰ場"), QStringLiteral("Ｂ＆Ｂ"), QStringLiteral("道の駅"), QStringLiteral("港"),
};

const QStringList subjects = {
    QStringLiteral("桜"), QStringLiteral("紅葉"), QStringLiteral("夕焼け"), QStringLiteral("朝顔"),
    QStringLiteral("子供たち"), QStringLiteral("ポチ"), QStringLiteral("タマ"), QStringLiteral("新車"),
    QStringLiteral("ケーキ"), QStringLiteral("花火"), QStringLiteral("雪だるま"), QStringLiteral("入道雲"),
    QStringLiteral("紫陽花"), QStringLiteral("蒸気機関車"), QStringLiteral("鯉のぼり"), QStringLiteral("七五三"),
    QStringLiteral("ひまわり"), QStringLiteral("カワセミ"), QStringLiteral("梅"), QStringLiteral("棚田"),
};

const QStringList title_patterns = {
    QStringLiteral("%1の%2"), QStringLiteral("%1にて%2を撮影"), QStringLiteral("%2（%1）"),
    QStringLiteral("%1旅行 その%3"), QStringLiteral("%2 Part%4"), QStringLiteral("第%3回 %1の%2"),
    QStringLiteral("%2の記録"), QStringLiteral("%1・%2・スナップ"), QStringLiteral("%2 %5年版"),
    QStringLiteral("ﾒﾓ：%2"),
};

const QStringList picture_title_patterns = {
    QStringLiteral("%1の%2"), QStringLiteral("%2 アップ"), QStringLiteral("全景"), QStringLiteral("%1にて"),
    QStringLiteral("記念撮影"), QStringLiteral("%2（逆光）"), QStringLiteral("IMG_%3"), QStringLiteral("ＤＳＣ%3"),
    QStringLiteral("集合写真"), QStringLiteral("%2と家族"),
};

struct pool_picture {
    QString name;
    int width;
    int height;
    const char* format;
};

// Three camera-size pictures, a few small ones and some scans as BMP.
const pool_picture big_pool[] = {
    {QStringLiteral("IMG_0001.JPG"), 6000, 4000, "JPEG"},
    {QStringLiteral("IMG_0002.JPG"), 4000, 6000, "JPEG"},
    {QStringLiteral("DSC_0003.JPG"), 4000, 3000, "JPEG"},
    {QStringLiteral("web_0004.jpg"), 1024, 768, "JPEG"},
    {QStringLiteral("web_0005.jpg"), 640, 480, "JPEG"},
    {QStringLiteral("mobile_0006.jpg"), 1600, 1200, "JPEG"},
    {QStringLiteral("scan_0007.bmp"), 1200, 900, "BMP"},
    {QStringLiteral("scan_0008.bmp"), 800, 1100, "BMP"},
    {QStringLiteral("capture_0009.bmp"), 640, 480, "BMP"},
};

// A gradient with shapes and noise, so that JPEG does not compress it to nothing
// and decoding costs what a photograph costs.
QImage make_picture(int w, int h, random_source& rnd)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QColor a = QColor::fromHsv(rnd.below(360), 120 + rnd.below(100), 150 + rnd.below(100));
    const QColor b = QColor::fromHsv(rnd.below(360), 80 + rnd.below(150), 60 + rnd.below(150));
    std::uint64_t noise = rnd.next() | 1;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const int ty = y * 256 / h;
        for (int x = 0; x < w; ++x) {
            const int t = (ty + x * 256 / w) / 2;
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            const int n = int(noise & 31) - 16;
            auto mix = [&](int ca, int cb) { return std::clamp((ca * (256 - t) + cb * t) / 256 + n, 0, 255); };
            line[x] = qRgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 12; ++k) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(rnd.below(360), 200, 220, 140));
        const int r = std::max(4, std::min(w, h) / (4 + rnd.below(8)));
        p.drawEllipse(QPoint(rnd.below(w), rnd.below(h)), r, r);
    }
    return img;
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString stamp(const QDate& d, int seconds_of_day)
{
    return d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') + two(seconds_of_day / 3600) +
           QLatin1Char(':') + two(seconds_of_day / 60 % 60) + QLatin1Char(':') + two(seconds_of_day % 60);
}

QString fill(const QString& pattern, random_source& rnd)
{
    QString s = pattern;
    if (s.contains(QLatin1String("%1")))
        s.replace(QLatin1String("%1"), rnd.pick(places));
    if (s.contains(QLatin1String("%2")))
        s.replace(QLatin1String("%2"), rnd.pick(subjects));
    if (s.contains(QLatin1String("%3")))
        s.replace(QLatin1String("%3"), QString::number(rnd.between(1, 9999)));
    if (s.contains(QLatin1String("%4")))
        s.replace(QLatin1String("%4"), QString::number(rnd.between(1, 12)));
    if (s.contains(QLatin1String("%5")))
        s.replace(QLatin1String("%5"), QString::number(rnd.between(2004, 2023)));
    return s;
}

// Real notebooks hold a few memos dated after today: planned events, and years
// mistyped by a century.
QDate maybe_after_today(const QDate& d, random_source& rnd)
{
    if (rnd.per_mille(4))
        return QDate::currentDate().addDays(rnd.between(1, 400));
    if (rnd.per_mille(1))
        return d.addYears(100);
    return d;
}

// The benchmark's keywords, one a line: kind, TAB, keyword, TAB, memos holding it.
bool write_keywords(const QString& path, const std::vector<prose_writer::keyword>& keywords)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const prose_writer::keyword& k : keywords)
        f.write((k.kind + QLatin1Char('\t') + k.word + QLatin1Char('\t') + QString::number(k.memos) +
                 QLatin1Char('\n')).toUtf8());
    return f.flush();
}

struct options {
    QString folder;
    int memos = 30000;
    std::uint64_t seed = 1;
    bool small_pictures = false;
    bool windows_pictures = false;
    bool camera_photos = false;
    int camera_card = 0;   // photos of a camera card folder to import, beside the notebook's pictures
    int text_kb = -1;   // -1: realistic lengths
};

bool parse(const QStringList& args, options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--memos") && i + 1 < args.size())
            o.memos = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            o.seed = args.at(++i).toULongLong(&ok);
        else if (a == QLatin1String("--small-pictures"))
            o.small_pictures = true;
        else if (a == QLatin1String("--windows-pictures"))
            o.windows_pictures = true;
        else if (a == QLatin1String("--text-kb") && i + 1 < args.size()) {
            o.text_kb = args.at(++i).toInt(&ok);
            ok = ok && o.text_kb >= 0 && o.text_kb <= 1024;
        }
        else if (a == QLatin1String("--camera-photos"))
            o.camera_photos = true;
        else if (a == QLatin1String("--camera-card") && i + 1 < args.size())
            o.camera_card = args.at(++i).toInt(&ok);
        else if (!a.startsWith(QLatin1String("--")) && o.folder.isEmpty())
            o.folder = a;
        else
            return false;
        if (!ok)
            return false;
    }
    return !o.folder.isEmpty() && o.memos >= 0 && o.memos <= memo_capacity;
}

bool check(const store::result& r)
{
    if (!r.ok)
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
    return r.ok;
}

// Rewrites every memo's image list with ten pictures in Windows form, as a
// notebook brought from Windows holds them: camera folders by date under
// C:\Users\user\Pictures (some lists in lower case), trips under D:\写真 and
// a share \\nas\photo. The files are made here, empty, under FOLDER/windows,
// a third of the camera folders and half of the trips with lower-case names
// as a FAT copy leaves them; one picture in a hundred is not made. Returns the
// number of entries, or -1.
int write_windows_pictures(const QString& app_dir, const shared_state& s, std::uint64_t seed)
{
    random_source rnd{seed ^ 0x5749'4E44'4F57'53ull};
    const QString here = app_dir + QStringLiteral("windows/");
    QHash<QString, int> next_number;
    QSet<QString> made_folders;
    int entries = 0;
    for (int i = 1; i <= s.memo_total; ++i) {
        const memo_rec m = s.memo_table[size_t(i)];
        QDate d = QDate::fromString(m.date, QStringLiteral("yyyy/MM/dd"));
        if (!d.isValid())
            d = QDate::fromString(m.date, QStringLiteral("yyyy/M/d"));
        if (!d.isValid())
            d = QDate(2004, 1, 1);
        const QString list_path = store::image_list_path(app_dir, m.memo_no);
        const QStringList old = store::read_line_file(list_path).lines;
        const int kind = rnd.below(10);
        QString stored_folder, here_folder, pattern;
        bool lower = false;
        if (kind < 6) {
            const QString day = d.toString(QStringLiteral("yyyy\\yyyy_MM_dd\\"));
            stored_folder = (rnd.chance(25) ? QStringLiteral("c:\\users\\user\\pictures\\")
                                            : QStringLiteral("C:\\Users\\user\\Pictures\\")) + day;
            here_folder = here + QStringLiteral("c/Users/user/Pictures/") + d.toString(QStringLiteral("yyyy/yyyy_MM_dd/"));
            pattern = QStringLiteral("IMG_%1.JPG");
            lower = d.day() % 3 == 0;
        } else if (kind < 9) {
            const int place = rnd.below(int(places.size()));
            stored_folder = QStringLiteral("D:\\写真\\") + places.at(place) + QLatin1Char('\\');
            here_folder = here + QStringLiteral("d/写真/") + places.at(place) + QLatin1Char('/');
            pattern = QStringLiteral("DSC%1.JPG");
            lower = place % 2 == 0;
        } else {
            stored_folder = QStringLiteral("\\\\nas\\photo\\") + QString::number(d.year()) + QLatin1Char('\\');
            here_folder = here + QStringLiteral("nas/photo/") + QString::number(d.year()) + QLatin1Char('/');
            pattern = QStringLiteral("P%1.JPG");
        }
        if (!made_folders.contains(here_folder)) {
            QDir().mkpath(here_folder);
            made_folders.insert(here_folder);
        }
        store::image_list pictures;
        for (int p = 1; p <= 10; ++p) {
            const QString name = pattern.arg(++next_number[stored_folder.toLower()], 5, 10, QLatin1Char('0'));
            pictures.push_back({stored_folder + name, 2 * p - 1 < old.size() ? old.at(2 * p - 1) : QString()});
            if (rnd.per_mille(10))
                continue;
            const QByteArray file = QFile::encodeName(here_folder + (lower ? name.toLower() : name));
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::fprintf(stderr, "cannot write %s\n", file.constData());
                return -1;
            }
            ::close(fd);
        }
        if (!check(store::write_image_list(list_path, pictures)))
            return -1;
        entries += 10;
    }
    const store::path_map map = {
        {QStringLiteral("C:\\Users\\user\\Pictures\\"), here + QStringLiteral("c/Users/user/Pictures/")},
        {QStringLiteral("D:\\写真\\"), here + QStringLiteral("d/写真/")},
        {QStringLiteral("\\\\nas\\photo\\"), here + QStringLiteral("nas/photo/")}};
    if (!check(store::save_path_map(app_dir, map)))
        return -1;
    return entries;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr,
                     "usage: pelio_generate FOLDER [--memos N (0..%d)] [--seed S] [--small-pictures] "
                     "[--text-kb N (0..1024)] [--windows-pictures] [--camera-photos] [--camera-card N]\n",
                     memo_capacity);
        return 2;
    }
    QDir().mkpath(o.folder);
    const QString app_dir = QDir(o.folder).absolutePath() + QLatin1Char('/');
    const QString picture_dir = app_dir + QStringLiteral("pictures/");
    QDir().mkpath(app_dir + store::memo_folder);
    QDir().mkpath(picture_dir);
    random_source rnd{o.seed};

    // The picture pool, written once; a small run uses small pictures.
    QStringList pool;
    for (const pool_picture& p : big_pool) {
        const int div = o.small_pictures ? 20 : 1;
        const QString path = picture_dir + p.name;
        pool.append(path);
        const QImage img = make_picture(std::max(8, p.width / div), std::max(8, p.height / div), rnd);
        if (!img.save(path, p.format, 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
            return 1;
        }
    }

    // Camera-like photos (pictures/camera) join the pool when asked for.
    if (o.camera_photos) {
        QString why;
        const QStringList photos =
            camera_photos::write_all(picture_dir + QStringLiteral("camera"), o.seed, o.small_pictures ? 20 : 1, &why);
        if (photos.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        pool += photos;
    }
    // A camera card (pictures/card/DCIM/100CANON) for 写真からメモを作る: photos
    // over five days, one in fifty without EXIF data. Not in any memo.
    if (o.camera_card > 0) {
        QString why;
        if (camera_photos::write_card(picture_dir + QStringLiteral("card"), o.camera_card, 5, 50, o.seed,
                                      o.small_pictures ? 20 : 4, &why)
                .isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }

    shared_state s;
    s.app_dir = app_dir;
    for (const QString& n : bunrui1_names)
        s.bunrui1_list[size_t(++s.bunrui1_count)] = n;
    for (const QString& n : bunrui2_names)
        s.bunrui2_list[size_t(++s.bunrui2_count)] = n;

    // Memos are numbered in the order they were registered; a few numbers
    // belong to memos deleted since.
    const QDate first_day(2004, 1, 1);
    const int days = int(first_day.daysTo(QDate(2023, 12, 31)));
    struct draft {
        QDate date;
        int created_day;   // days after the memo's date
        int created_second;
    };
    std::vector<draft> drafts(size_t(o.memos));
    // Days that come back every year (a holiday trip, a birthday, today's
    // month and day) and dates that are none, drawn from a source of their
    // own so that everything else stays as it was.
    random_source yearly{o.seed ^ 0x4441'5445'5331ull};
    const QDate today = QDate::currentDate();
    auto recurring = [&](QDate d) {
        const int year = 2004 + yearly.below(20);
        if (yearly.chance(2))
            return QDate(year, 5, 3);
        if (yearly.chance(1) && QDate::isValid(year, today.month(), today.day()))
            return QDate(year, today.month(), today.day());
        return d;
    };
    // Busy days: memos come in bursts of several on one day.
    for (size_t i = 0; i < drafts.size();) {
        const QDate d = recurring(first_day.addDays(rnd.below(days + 1)));
        const int burst = rnd.chance(40) ? rnd.between(2, 8) : 1;
        for (int k = 0; k < burst && i < drafts.size(); ++k, ++i) {
            drafts[i] = {d, rnd.chance(60) ? 0 : rnd.between(1, 40), rnd.between(6 * 3600, 23 * 3600 + 3599)};
            // A memo dated after today was written on a day before it.
            const QDate later = maybe_after_today(d, rnd);
            if (later != d)
                drafts[i] = {later, int(later.daysTo(QDate::currentDate())) - rnd.below(300), drafts[i].created_second};
        }
    }
    std::vector<size_t> order(drafts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QDate ca = drafts[a].date.addDays(drafts[a].created_day);
        const QDate cb = drafts[b].date.addDays(drafts[b].created_day);
        return ca != cb ? ca < cb : drafts[a].created_second < drafts[b].created_second;
    });

    int number = 0;
    int texts = 0, lists = 0, pictures = 0, missing = 0;
    prose_writer prose(o.seed);
    for (size_t k = 0; k < order.size(); ++k) {
        const draft& d = drafts[order[k]];
        number += rnd.per_mille(30) ? 2 : 1;
        prose.start_memo();
        memo_rec m;
        // A few dates as a user typed them, without zero padding.
        m.date = rnd.per_mille(3) ? QStringLiteral("%1/%2/%3").arg(d.date.year()).arg(d.date.month()).arg(d.date.day())
                                  : d.date.toString(QStringLiteral("yyyy/MM/dd"));
        // A few dates that are no day of the calendar, as hand edits leave them.
        if (yearly.per_mille(1))
            m.date = yearly.pick(QList<QString>{QStringLiteral("%1/02/30"), QStringLiteral("%1/13/01"),
                                                QStringLiteral("%1/00/00"), QStringLiteral("%1年")})
                         .arg(d.date.year());
        m.bunrui1 = s.bunrui1_list[size_t(1 + rnd.below(s.bunrui1_count))];
        m.bunrui2 = s.bunrui2_list[size_t(1 + rnd.below(s.bunrui2_count))];
        m.title = fill(rnd.pick(title_patterns), rnd);
        m.memo_no = vvalue::from_number(number);
        m.created = stamp(d.date.addDays(d.created_day), d.created_second);
        m.updated = rnd.chance(15) ? stamp(d.date.addDays(d.created_day + rnd.between(1, 400)), rnd.below(86400))
                                   : m.created;

        const QString text = prose.memo_text(o.text_kb);
        store::image_list pictures_of_memo;
        const int count = rnd.chance(35) ? 0 : rnd.between(1, 20);
        for (int p = 1; p <= count; ++p) {
            QString file;
            if (rnd.per_mille(20)) {
                file = picture_dir + QStringLiteral("old/DSC%1.JPG").arg(rnd.between(1, 9999), 5, 10, QLatin1Char('0'));
                ++missing;
            } else {
                file = pool.at(rnd.below(int(pool.size())));
            }
            pictures_of_memo.push_back({file, rnd.chance(15)   ? QString()
                                              : rnd.chance(30) ? prose.picture_title()
                                                               : fill(rnd.pick(picture_title_patterns), rnd)});
        }

        if (!text.isEmpty()) {
            if (!check(store::write_memo_text(store::memo_text_path(app_dir, m.memo_no), text)))
                return 1;
            ++texts;
        }
        if (count > 0) {
            if (!check(store::write_image_list(store::image_list_path(app_dir, m.memo_no), pictures_of_memo)))
                return 1;
            ++lists;
            pictures += count;
        }
        s.memo_table.set(k + 1, m);
        s.memo_total = int(k + 1);
    }
    store::sort_memo_table(s);
    if (o.windows_pictures) {
        const int entries = write_windows_pictures(app_dir, s, o.seed);
        if (entries < 0)
            return 1;
        std::printf("Windows picture paths: %d entries, pictures under %s\n", entries,
                    qPrintable(QDir::toNativeSeparators(app_dir + QStringLiteral("windows"))));
    }

    s.last_memo_no = vvalue::from_number(number + (rnd.chance(50) ? 1 : 0));
    s.saved_window_state = vvalue::from_number(0);
    s.saved_top = vvalue::from_number(600);
    s.saved_left = vvalue::from_number(900);
    s.saved_height = vvalue::from_number(9000);
    s.saved_width = vvalue::from_number(12000);
    s.saved_grid_height = vvalue::from_number(3000);
    if (!check(store::save_index(s)) || !check(store::save_bunrui1(s)) || !check(store::save_bunrui2(s)) ||
        !check(store::save_settings(s)))
        return 1;

    // Beside the folder, not in it: the program's folder holds only its own files.
    const QString keywords_path = QDir(o.folder).absolutePath() + QStringLiteral(".keywords.txt");
    const std::vector<prose_writer::keyword> keywords = prose.keywords(s.memo_total);
    if (!write_keywords(keywords_path, keywords)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(keywords_path)));
        return 1;
    }

    std::printf("%d memos in %s: %d memo texts, %d image lists with %d pictures (%d missing); keywords in %s:",
                s.memo_total, qPrintable(QDir::toNativeSeparators(app_dir)), texts, lists, pictures, missing,
                qPrintable(QDir::toNativeSeparators(keywords_path)));
    for (const prose_writer::keyword& k : keywords)
        std::printf(" %s (%d memos)", qPrintable(k.word), k.memos);
    std::printf("\n");
    return 0;
}
