#pragma once
// What every reader of the data files must do with any bytes at all: never
// crash, never go beyond its table, drop nothing silently. Shared by the
// libFuzzer targets and by the test that replays their kept cases.
#include "fuzz_file.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/pictures/image_list.h"

namespace fuzz {

inline void check_index(const uint8_t* data, size_t size)
{
    static shared_state s;
    s.memo_total = 0;
    s.last_memo_no = vvalue::from_number(0);
    const QString path = fuzz::input_file(QStringLiteral("pelio.dat"), data, size);
    const store::index_read r = store::load_index(path, s);
    FUZZ_CHECK(s.memo_total >= 0 && s.memo_total <= memo_capacity);
    if (r.error.isEmpty()) {
        // No memo is dropped: every started record is taken.
        const QStringList lines = store::read_line_file(path).lines;
        FUZZ_CHECK(s.memo_total == (lines.size() + 6) / 7);
        FUZZ_CHECK(s.last_memo_no.numeric() >= 0);
        // Whole records are written back as they were read.
        if (lines.size() % 7 == 0)
            FUZZ_CHECK(store::index_lines(s) == lines);
    }
}

inline void check_category(const uint8_t* data, size_t size)
{
    static std::vector<QString> list(category_capacity + 1);
    int count = 0;
    const QString path = fuzz::input_file(QStringLiteral("bunrui1.dat"), data, size);
    const store::category_read r = store::load_category_file(path, list, count);
    FUZZ_CHECK(count >= 0 && count <= category_capacity);
    if (r.error.isEmpty())
        FUZZ_CHECK(count == store::read_line_file(path).lines.size());
}

inline void check_settings(const uint8_t* data, size_t size)
{
    static shared_state s;
    const QString path = fuzz::input_file(QStringLiteral("pelio.ini"), data, size);
    const store::settings_read r = store::load_settings(path, s);
    FUZZ_CHECK(r.exists);
    // What was read can always be written back.
    FUZZ_CHECK(store::settings_lines(s).size() == 7);
}

inline void check_image_list(const uint8_t* data, size_t size)
{
    const QString path = fuzz::input_file(QStringLiteral("g0000001.txt"), data, size);
    const store::image_list_read r = store::read_image_list(path);
    const qsizetype pictures = qsizetype(r.pictures.size());
    FUZZ_CHECK(pictures <= image_capacity);
    const qsizetype lines = store::read_line_file(path).lines.size();
    // Pictures beyond the capacity are counted, never silently lost.
    FUZZ_CHECK(pictures + r.dropped == (lines + 1) / 2);
    FUZZ_CHECK(r.damaged == (lines % 2 != 0 || r.dropped > 0));
}

inline void check_memo_text(const uint8_t* data, size_t size)
{
    const QString path = fuzz::input_file(QStringLiteral("m0000001.txt"), data, size);
    const store::text_read r = store::read_memo_text(path);
    FUZZ_CHECK(r.exists && r.error.isEmpty());
    FUZZ_CHECK(!r.text.contains(QLatin1Char('\r')));
    // A text read can be stored again without a refusal.
    FUZZ_CHECK(cp932::encode(r.text).ok());
}

inline void check_cp932(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = cp932::decode(bytes);
    const cp932::encoded back = cp932::encode(text);
    // Whatever a file holds survives a read and a rewrite: every byte comes
    // back, and the same characters. The one change allowed is the code page's
    // own duplicates (NEC and IBM forms of one character, two bytes each),
    // which come back in the single form the encoder writes.
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(back.bytes.size() == bytes.size());
    FUZZ_CHECK(cp932::decode(back.bytes) == text);
    FUZZ_CHECK(cp932::encode(cp932::decode(back.bytes)).bytes == back.bytes);
    // Single bytes (ASCII, half-width katakana, raw bytes) never change.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (back.bytes.at(i) != bytes.at(i))
            FUZZ_CHECK(uchar(bytes.at(i)) >= 0x40);
}

} // namespace fuzz
