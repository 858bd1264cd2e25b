#include "store/files/data_files.h"

#include "store/files/cp932.h"
#include "store/files/memo_files.h"
#include "store/table/index_table.h"
#include "store/files/system_reason.h"
#include "store/files/file_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

QString cannot_write(const QString& path, const QString& why)
{
    return QStringLiteral("ファイル「%1」に書き込めませんでした。\n%2").arg(native(path), why);
}


// Splits decoded text at CR LF, a lone CR or a lone LF. The end of the last
// line needs no line end of its own.
QStringList split_lines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

opened_file open_for_reading(const QString& path, bool note_missing)
{
    opened_file o;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        if (note_missing && !info.exists())
            file_guard::note_missing(path);
        return o;
    }
    o.exists = true;
    // A pipe or device would block the program until something writes to it.
    if (!info.isFile()) {
        o.error = cannot_read_message(path, QStringLiteral("通常のファイルではありません。"));
        return o;
    }
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly)) {
        o.error = cannot_read_message(path, system_reason(f->errorString()));
        return o;
    }
    o.file = std::move(f);
    return o;
}

namespace {

struct bytes_read {
    bool exists = false;
    QByteArray bytes;
    QString error;
};

// remember: the file is one whose changes by another program are watched
// (file_guard.h), and what is read here is what this run knows of it.
bytes_read read_bytes(const QString& path, bool remember = false)
{
    bytes_read r;
    const opened_file o = open_for_reading(path, remember);
    r.exists = o.exists;
    r.error = o.error;
    if (!o.file)
        return r;
    QFile& f = *o.file;
    r.bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        r.error = cannot_read_message(path, system_reason(f.errorString()));
    else if (remember)
        file_guard::note_read(path, f.handle(), r.bytes);
    return r;
}

lines_read read_data_file(const QString& path)
{
    lines_read r;
    bytes_read b = read_bytes(path, true);
    r.exists = b.exists;
    r.error = b.error;
    if (b.exists && b.error.isEmpty())
        r.lines = split_lines(cp932::decode(b.bytes));
    return r;
}

} // namespace

QString path_of(const QString& app_dir, const QString& relative) { return app_dir + relative; }

QString file_number(const vvalue& memo_no)
{
    return QStringLiteral("%1").arg(qint64(memo_no.numeric()), 7, 10, QLatin1Char('0'));
}

QString memo_text_path(const QString& app_dir, const vvalue& memo_no)
{
    return app_dir + memo_folder + QLatin1Char('/') + QLatin1Char('m') + file_number(memo_no) +
           QStringLiteral(".txt");
}

QString image_list_path(const QString& app_dir, const vvalue& memo_no)
{
    return app_dir + memo_folder + QLatin1Char('/') + QLatin1Char('g') + file_number(memo_no) +
           QStringLiteral(".txt");
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString date_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd")); }
QString stamp_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }
QDateTime now() { return QDateTime::currentDateTime(); }

QString cannot_read_message(const QString& path, const QString& why)
{
    return QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2").arg(native(path), why);
}

QString cannot_delete_message(const QString& path, const QString& why)
{
    return QStringLiteral("ファイル「%1」を削除できませんでした。\n%2").arg(native(path), why);
}

QString unmappable_message(const QString& what, const QString& chars)
{
    return QStringLiteral("%1に保存できない文字が含まれています：%2\n"
                          "これらの文字を別の文字に置き換えて下さい。")
        .arg(what, chars);
}

lines_read read_line_file(const QString& path)
{
    lines_read r;
    bytes_read b = read_bytes(path);
    r.exists = b.exists;
    r.error = b.error;
    if (b.exists && b.error.isEmpty())
        r.lines = split_lines(cp932::decode(b.bytes));
    return r;
}

int write_flush_close(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

result write_bytes(const QString& path, const QByteArray& bytes)
{
    // Written to a temporary file beside the old one, flushed to the disk and
    // renamed over it, so a crash or a full disk leaves the old file whole.
    // Plain system calls rather than QSaveFile: it reports success when the
    // disk fills after part of the data was written.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return result::failure(cannot_write(path, system_reason(errno)));
    struct stat old_stat {};
    if (::stat(target.constData(), &old_stat) == 0)
        ::fchmod(fd, old_stat.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    int error = write_flush_close(fd, bytes);
    // Renamed over the old file, or swapped with it when another program may
    // have changed it meanwhile (file_guard.h).
    if (error == 0)
        error = file_guard::replace(path, temp, bytes);
    if (error != 0) {
        ::unlink(temp.constData());
        return result::failure(cannot_write(path, system_reason(error)));
    }
    return {};
}

result write_line_file(const QString& path, const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    const cp932::encoded e = cp932::encode(text);
    if (!e.ok())
        return result::failure(cannot_write(path, unmappable_message(QStringLiteral("内容"), e.unmappable)));
    return write_bytes(path, e.bytes);
}

result remove_file(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile f(path);
    if (!f.remove())
        return result::failure(cannot_delete_message(path, system_reason(f.errorString())));
    return {};
}

text_read read_memo_text(const QString& path)
{
    text_read r;
    bytes_read b = read_bytes(memo_file_on_disk(path));
    r.exists = b.exists;
    r.error = b.error;
    if (!b.exists || !b.error.isEmpty())
        return r;
    // The file ends with the CR LF written after the text; a hand-made file
    // may lack it, and then no character of the text is dropped.
    QByteArray bytes = b.bytes;
    if (bytes.endsWith(crlf))
        bytes.chop(2);
    else if (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    QString text = cp932::decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    r.text = text;
    return r;
}

result write_memo_text(const QString& path, const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    t += QLatin1String("\r\n");
    const cp932::encoded e = cp932::encode(t);
    if (!e.ok())
        return result::failure(cannot_write(path, unmappable_message(QStringLiteral("メモ"), e.unmappable)));
    return write_bytes(path, e.bytes);
}

index_read load_index(const QString& path, shared_state& s)
{
    index_read r;
    index_bytes file = read_index_bytes(path);
    r.exists = file.exists;
    if (!file.error.isEmpty()) {
        r.error = file.error;
        return r;
    }
    const qsizetype records = (count_lines(file.bytes.get(), file.size) + 6) / 7;
    if (records > memo_capacity) {
        r.error = QStringLiteral("ファイル「%1」には%2件のメモがあり、上限の%3件を超えています。\n"
                                 "このファイルは変更せずに終了します。")
                      .arg(native(path))
                      .arg(records)
                      .arg(memo_capacity);
        return r;
    }
    // A table of its own: a version read before stays only while a grid row shows it.
    s.memo_table = memo_records(s.memo_table.size());
    take_index_bytes(std::move(file), records, s);
    return r;
}

QStringList index_lines(const shared_state& s)
{
    QString text = cp932::decode(index_bytes_of(s));
    if (text.isEmpty())
        return {};
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QByteArray index_bytes_of(const shared_state& s)
{
    return s.memo_table.versions()->index_lines(s.memo_table.ids().data() + 1, size_t(s.memo_total));
}

result save_index(const shared_state& s)
{
    return write_bytes(path_of(s.app_dir, index_file), index_bytes_of(s));
}

category_read load_category_file(const QString& path, std::vector<QString>& list, int& count)
{
    category_read r;
    lines_read l = read_data_file(path);
    r.exists = l.exists;
    if (!l.error.isEmpty()) {
        r.error = l.error;
        return r;
    }
    if (l.lines.size() > category_capacity) {
        r.error = QStringLiteral("ファイル「%1」には%2個の分類があり、上限の%3個を超えています。\n"
                                 "このファイルは変更せずに終了します。")
                      .arg(native(path))
                      .arg(l.lines.size())
                      .arg(category_capacity);
        return r;
    }
    count = 0;
    for (const QString& name : l.lines)
        list[size_t(++count)] = name;
    return r;
}

result save_category_file(const QString& path, const std::vector<QString>& list, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(list[size_t(i)]);
    return write_line_file(path, lines);
}

result save_bunrui1(const shared_state& s)
{
    return save_category_file(path_of(s.app_dir, bunrui1_file), s.bunrui1_list, s.bunrui1_count);
}

result save_bunrui2(const shared_state& s)
{
    return save_category_file(path_of(s.app_dir, bunrui2_file), s.bunrui2_list, s.bunrui2_count);
}

QStringList settings_lines(const shared_state& s)
{
    return {s.last_memo_no.file_form(),  s.saved_window_state.file_form(),
            s.saved_top.file_form(),     s.saved_left.file_form(),
            s.saved_height.file_form(),  s.saved_width.file_form(),
            s.saved_grid_height.file_form()};
}

result save_settings(const shared_state& s)
{
    return write_line_file(path_of(s.app_dir, settings_file), settings_lines(s));
}

settings_read load_settings(const QString& path, shared_state& s)
{
    settings_read r;
    lines_read l = read_data_file(path);
    r.exists = l.exists;
    r.error = l.error;
    if (!l.exists || !l.error.isEmpty())
        return r;
    auto line = [&](int k) { return k < l.lines.size() ? l.lines.at(k) : QString(); };
    s.last_memo_no = vvalue::from_text(line(0));
    s.saved_window_state = vvalue::from_text(line(1));
    s.saved_top = vvalue::from_text(line(2));
    s.saved_left = vvalue::from_text(line(3));
    s.saved_height = vvalue::from_text(line(4));
    s.saved_width = vvalue::from_text(line(5));
    s.saved_grid_height = vvalue::from_text(line(6));
    r.complete = l.lines.size() >= 7;
    for (int k = 1; k < 7 && r.complete; ++k) {
        bool ok = false;
        const double v = line(k).trimmed().toDouble(&ok);
        // Beyond any screen, a size turns into nonsense in pixels.
        r.complete = ok && std::isfinite(v) && std::abs(v) < 1e9;
    }
    // The program never keeps a grid lower than the splitter lets it drag; a
    // lower one would hide the memo list with the splitter out of reach.
    if (r.complete && s.saved_grid_height.numeric() < min_saved_grid_height)
        r.complete = false;
    return r;
}

QStringList default_bunrui1()
{
    return {QStringLiteral("日常家庭"), QStringLiteral("旅行"), QStringLiteral("記念日・行事"),
            QStringLiteral("園芸"),     QStringLiteral("街角"), QStringLiteral("樹木"),
            QStringLiteral("雲"),       QStringLiteral("風景"), QStringLiteral("雑メモ")};
}

QStringList default_bunrui2()
{
    return {QStringLiteral("デジカメ１号"),     QStringLiteral("デジカメ２号"),
            QStringLiteral("デジカメ３号"),     QStringLiteral("ビデオキャプチャ"),
            QStringLiteral("スキャニング"),     QStringLiteral("ｲﾝﾀｰﾈｯﾄ画像"),
            QStringLiteral("その他")};
}

QStringList welcome_text_lines(const QString& folder)
{
    // The notebook may live anywhere (a folder given at start, the user's data
    // folder), so the memo names the one it was written in; a path the code
    // page cannot hold is not written half-replaced.
    QString where = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (!cp932::unmappable_chars(where).isEmpty())
        where = QStringLiteral("メモ帳のフォルダ");
    return {QStringLiteral("この度は、【ペリオ】をご利用下さいまして"),
            QStringLiteral("まことにありがとうございます。"),
            QStringLiteral("ご質問等がございましたら、下記でお受け致しますので、"),
            QStringLiteral("宜しくお願い致します。"),
            QString(),
            QStringLiteral("お問い合わせ：メニューの「使い方」をご覧下さい。"),
            QStringLiteral("データの保存先：") + where,
            QString(),
            QStringLiteral("【ペリオ】画像メモ帳")};
}

result write_welcome_memo(shared_state& s)
{
    s.last_memo_no = vvalue::from_number(s.last_memo_no.numeric() + 1);
    const QStringList record = {date_text(now()),           QStringLiteral("雑メモ"),
                                QStringLiteral("その他"),   QStringLiteral("【ペリオ】ご利用のお礼"),
                                s.last_memo_no.file_form(), stamp_text(now()),
                                stamp_text(now())};
    result r = write_line_file(path_of(s.app_dir, index_file), record);
    if (!r.ok)
        return r;
    return write_memo_text(memo_text_path(s.app_dir, s.last_memo_no),
                           welcome_text_lines(s.app_dir).join(QLatin1Char('\n')));
}

} // namespace store
