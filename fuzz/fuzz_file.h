#pragma once
// Every reader of the data files takes a path: each input is written to one
// scratch file, which the reader then opens.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline const QString& scratch_folder()
{
    static const QString folder = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/pelio-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        static const QByteArray made = pattern;
        std::atexit([] { QDir(QString::fromLocal8Bit(made)).removeRecursively(); });
        return QString::fromLocal8Bit(pattern) + QLatin1Char('/');
    }();
    return folder;
}

// Writes the input to the scratch file `name` and returns its path.
inline QString input_file(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratch_folder() + name;
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
    return path;
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
