/*
 * Pure inline functions derive every expected piece of a memo from its number and version: whether
 * text exists, the picture count, the text lines, picture paths and titles, category, title and
 * date. Writer and checker both include them, so editing any formula changes what is written and
 * what is accepted alike.
 */
#pragma once
// The contents that the store worker writes and the crash test checks: every
// file's whole content follows from its memo number and version, so a cut or
// mixed file never matches.
#include <QString>
#include <QStringList>

namespace crash_content {

// Version 1 always has text; a later version has none when number plus version is a multiple of 4,
// e.g. memo 2 version 2.
inline bool has_text(int no, int version) { return version == 1 || (no + version) % 4 != 0; }
inline int picture_count(int no, int version)
{
    if (version > 1 && (no * 3 + version) % 5 == 0)
        return 0;
    // Otherwise 1 to 100 pictures: memo 1 version 1 gives 1 + 20 = 21, while memo 1 version 2 has
    // none, as 3 + 2 = 5.
    return 1 + (no * 7 + version * 13) % 100;
}

inline QString memo_text(int no, int version)
{
    if (!has_text(no, version))
        return {};
    QStringList lines{QStringLiteral("メモ %1 版 %2").arg(no).arg(version)};
    const int n = 20 + (no * 13 + version * 31) % 400;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("%1-%2-%3 今日は庭の梅が咲きました。写真を三枚撮りました。").arg(no).arg(version).arg(i);
    return lines.join(QLatin1Char('\n'));
}

inline QStringList picture_files(int no, int version)
{
    QStringList files;
    for (int p = 1; p <= picture_count(no, version); ++p)
        files << QStringLiteral("/home/利用者/写真/%1/%2/画像%3.jpg").arg(no).arg(version).arg(p);
    return files;
}

inline QStringList picture_titles(int no, int version)
{
    QStringList titles;
    for (int p = 1; p <= picture_count(no, version); ++p)
        titles << (p % 3 == 0 ? QString() : QStringLiteral("%1-%2-%3 題名").arg(no).arg(version).arg(p));
    return titles;
}

inline QString bunrui1(int no)
{
    static const QString names[] = {QStringLiteral("旅行"), QStringLiteral("園芸"), QStringLiteral("街角")};
    return names[no % 3];
}

inline QString title(int no, int version) { return QStringLiteral("メモ%1版%2").arg(no).arg(version); }
// Memo 5 gives 2005/06/06.
inline QString date(int no) { return QStringLiteral("20%1/%2/%3").arg(no % 30, 2, 10, QLatin1Char('0'))
                                  .arg(1 + no % 12, 2, 10, QLatin1Char('0')).arg(1 + no % 28, 2, 10, QLatin1Char('0')); }

} // namespace crash_content
