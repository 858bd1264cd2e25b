#pragma once
// A notebook as the Windows program writes it, brought to this machine: image
// lists in code page 932 with CR LF holding drive-letter paths in mixed case,
// a UNC path, a path with a trailing space and a picture gone everywhere; its
// memo folder copied from FAT in upper case; and its pictures copied here
// under folders of another letter case.
#include "common/files.h"
#include "store/pictures/picture_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace windows_notebook {

inline void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    testfiles::put(path, "x");
}

inline const QStringList list_12 = {
    QStringLiteral("C:\\Users\\user\\Pictures\\2004\\IMG_0001.JPG"), QStringLiteral("初日"),
    QStringLiteral("c:\\USERS\\user\\pictures\\2004\\img_0002.jpg"), QString(),
    QStringLiteral("C:\\Users\\user\\Pictures\\2004\\IMG_0003.JPG "), QStringLiteral("空白付き"),
    QStringLiteral("C:\\Users\\user\\Pictures\\2004\\gone.jpg"), QStringLiteral("消えた画像"),
};
inline const QStringList list_13 = {
    QStringLiteral("D:\\写真\\旅行\\京都.jpg"), QStringLiteral("京都"),
    QStringLiteral("\\\\server\\share\\x.jpg"), QStringLiteral("共有"),
};
inline const QStringList numbers = {QStringLiteral(" 12 "), QStringLiteral(" 13 ")};
inline const QString c_folder = QStringLiteral("C:\\Users\\user\\Pictures\\2004\\");

// app: the notebook folder, here: where the pictures are now; both end in "/".
inline void make(const QString& app, const QString& here)
{
    QDir().mkpath(app + QStringLiteral("MEMO"));
    testfiles::put(app + QStringLiteral("MEMO/G0000012.TXT"), testfiles::lines(list_12));
    testfiles::put(app + QStringLiteral("MEMO/M0000012.TXT"), testfiles::lines({QStringLiteral("京都へ行った。")}));
    testfiles::put(app + QStringLiteral("MEMO/G0000013.TXT"), testfiles::lines(list_13));
    touch(here + QStringLiteral("c/users/User/PICTURES/2004/img_0001.jpg"));
    touch(here + QStringLiteral("c/users/User/PICTURES/2004/IMG_0002.JPG"));
    touch(here + QStringLiteral("c/users/User/PICTURES/2004/img_0003.jpg"));
    touch(here + QStringLiteral("d/写真/旅行/京都.JPG"));
    touch(here + QStringLiteral("nas/X.JPG"));
}

inline store::path_map map(const QString& here)
{
    return {{QStringLiteral("C:\\Users\\user\\Pictures\\"), here + QStringLiteral("c/users/User/PICTURES/")},
            {QStringLiteral("D:\\写真\\"), here + QStringLiteral("d/写真/")},
            {QStringLiteral("\\\\server\\share\\"), here + QStringLiteral("nas/")}};
}

} // namespace windows_notebook
