#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Code page 932 conversion. Bytes that are not valid code page 932 decode to
// U+F700 + byte and encode back to the same byte, so a damaged file survives
// a read and a rewrite unchanged.
namespace cp932 {

struct encoded {
    QByteArray bytes;
    QString unmappable;   // each character that code page 932 cannot hold, once
    bool ok() const { return unmappable.isEmpty(); }
};

encoded encode(const QString& text);
QString decode(QByteArrayView bytes);
// Decodes n bytes into dst, which holds n units at least; returns the units made.
qsizetype decode_to(const char* bytes, qsizetype n, char16_t* dst);
inline QString unmappable_chars(const QString& text) { return encode(text).unmappable; }
// True when a decoded text holds a byte that is not code page 932.
bool has_raw_bytes(const QString& text);
// True when every character of the bytes is one that code page 932 writes in
// one way only (no byte outside the code page, no NEC or IBM duplicate): two
// such texts are the same text exactly when their bytes are the same.
bool written_one_way(const char* bytes, qsizetype n);

} // namespace cp932
