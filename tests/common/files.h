#pragma once
// Small helpers shared by the tests: raw file bytes and CP932 text.
#include "store/files/cp932.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace testfiles {

inline QByteArray bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

// The bytes of a line file: each line in code page 932 followed by CR LF.
inline QByteArray lines(const QStringList& ls)
{
    QByteArray out;
    for (const QString& l : ls)
        out += cp932::encode(l).bytes + "\r\n";
    return out;
}

} // namespace testfiles
