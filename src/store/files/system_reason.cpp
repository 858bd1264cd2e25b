/*
 * Turns an errno value or a library's error text into a short Japanese sentence from one table
 * pairing each known number with Qt's fixed English text, where it has one, and the sentence to
 * show. An unknown number gets a general sentence carrying the number; an unknown text gets one
 * carrying the text itself.
 */
#include "store/files/system_reason.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace store {
namespace {

struct known_reason {
    int error_number;
    const char* qt_text;   // what Qt reports for it, whatever the locale; may be null
    const char16_t* reason;
};

// Searched in order and the first match wins; several numbers share a sentence. A null qt_text
// leaves only the strerror text to match that entry.
const known_reason known[] = {
    {ENOENT, "No such file or directory", u"ファイルまたはフォルダがありません。"},
    {EACCES, "Permission denied", u"アクセスが許可されていません。"},
    {EPERM, nullptr, u"アクセスが許可されていません。"},
    {EROFS, nullptr, u"読み取り専用のディスクです。"},
    {ENOSPC, "No space left on device", u"ディスクの空き容量が足りません。"},
    {EDQUOT, nullptr, u"ディスクの使用量の上限を超えています。"},
    {EISDIR, nullptr, u"ファイルではなくフォルダです。"},
    {ENOTDIR, nullptr, u"パスの途中にフォルダではないものがあります。"},
    {ENAMETOOLONG, nullptr, u"ファイル名が長すぎます。"},
    {EIO, nullptr, u"ディスクの読み書きでエラーが起きました。"},
    {EMFILE, "Too many open files", u"開いているファイルが多すぎます。"},
    {ENFILE, nullptr, u"開いているファイルが多すぎます。"},
    {EBUSY, nullptr, u"ファイルが使用中です。"},
    {ETXTBSY, nullptr, u"ファイルが使用中です。"},
    {EEXIST, "File exists", u"同じ名前のファイルまたはフォルダがすでにあります。"},
    {ENOTEMPTY, nullptr, u"フォルダが空ではありません。"},
    {EXDEV, nullptr, u"別のディスクへは移せません。"},
    {ELOOP, nullptr, u"シンボリックリンクが多すぎるか、循環しています。"},
    {EFBIG, nullptr, u"ファイルが大きすぎます。"},
    {EMLINK, nullptr, u"リンクの数が多すぎます。"},
    {ENOMEM, nullptr, u"メモリが足りません。"},
    {EINVAL, nullptr, u"このディスクではできない操作です。"},
    {ENOTSUP, nullptr, u"このディスクではできない操作です。"},
    {ENXIO, nullptr, u"装置がありません。"},
    {ENODEV, nullptr, u"装置がありません。"},
    {ESTALE, nullptr, u"ネットワークのファイルが使えなくなっています。"},
    {ETIMEDOUT, nullptr, u"時間内に応答がありませんでした。"},
    {EAGAIN, nullptr, u"ファイルがしばらく使えません。"},
    {EINTR, nullptr, u"操作が中断されました。"},
};

// Trimmed to compare with the trimmed input text.
QString system_text(int error_number) { return QString::fromLocal8Bit(std::strerror(error_number)).trimmed(); }

QString general_reason(const QString& detail)
{
    if (detail.isEmpty())
        return QStringLiteral("システムのエラーです。");
    // An empty detail gives the bare sentence, without brackets.
    return QStringLiteral("システムのエラーです。（%1）").arg(detail);
}

} // namespace

QString system_reason(int error_number)
{
    for (const known_reason& k : known)
        if (k.error_number == error_number)
            return QString::fromUtf16(k.reason);
    // The system's own text is English whatever the locale: the number alone.
    return QStringLiteral("システムのエラーです。（エラー番号 %1）").arg(error_number);
}

QString system_reason(const QString& library_text)
{
    const QString text = library_text.trimmed();
    for (const known_reason& k : known) {
        // Each entry matches Qt's text or what strerror gives for its number in this process, so a
        // text is recognised either way.
        if ((k.qt_text && text == QLatin1String(k.qt_text)) || text == system_text(k.error_number))
            return QString::fromUtf16(k.reason);
    }
    // A blank text ends here, as strerror gives no empty text for any entry.
    return general_reason(text);
}

} // namespace store
