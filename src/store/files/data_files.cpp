#include "store/files/data_files.h"

#include "store/files/cp932.h"
#include "store/files/memo_files.h"
#include "store/files/system_reason.h"
#include "store/files/file_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

} // namespace

lines_read read_watched_line_file(const QString& path)
{
    lines_read r;
    bytes_read b = read_bytes(path, true);
    r.exists = b.exists;
    r.error = b.error;
    if (b.exists && b.error.isEmpty())
        r.lines = split_lines(cp932::decode(b.bytes));
    return r;
}

QString path_of(const QString& app_dir, const QString& relative) { return app_dir + relative; }

QString date_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd")); }
QString stamp_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }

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

prepared_write prepare_write(const QString& path, const QByteArray& bytes)
{
    // Written to a temporary file beside the old one, flushed to the disk and
    // renamed over it, so a crash or a full disk leaves the old file whole.
    // Plain system calls rather than QSaveFile: it reports success when the
    // disk fills after part of the data was written.
    prepared_write w{path, QFile::encodeName(path) + ".XXXXXX", bytes, {}};
    const int fd = ::mkstemp(w.temp.data());
    if (fd < 0) {
        w.temp.clear();
        w.r = result::failure(cannot_write(path, system_reason(errno)));
        return w;
    }
    struct stat old_stat {};
    if (::stat(QFile::encodeName(path).constData(), &old_stat) == 0)
        ::fchmod(fd, old_stat.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    if (const int error = write_flush_close(fd, bytes); error != 0) {
        ::unlink(w.temp.constData());
        w.temp.clear();
        w.r = result::failure(cannot_write(path, system_reason(error)));
    }
    return w;
}

result finish_write(const prepared_write& w)
{
    if (!w.r.ok)
        return w.r;
    // Renamed over the old file, or swapped with it when another program may
    // have changed it meanwhile (file_guard.h).
    if (const int error = file_guard::replace(w.path, w.temp, w.bytes); error != 0) {
        ::unlink(w.temp.constData());
        return result::failure(cannot_write(w.path, system_reason(error)));
    }
    return {};
}

result write_bytes(const QString& path, const QByteArray& bytes) { return finish_write(prepare_write(path, bytes)); }

line_bytes line_file_bytes(const QString& path, const QStringList& lines)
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
        return {result::failure(cannot_write(path, unmappable_message(QStringLiteral("内容"), e.unmappable))), {}};
    return {{}, e.bytes};
}

result write_line_file(const QString& path, const QStringList& lines)
{
    const line_bytes b = line_file_bytes(path, lines);
    return b.r.ok ? write_bytes(path, b.bytes) : b.r;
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

} // namespace store
