#include "index_table.h"

#include <mutex>
#include <vector>

namespace store {
namespace {

struct kept_buffers {
    std::mutex mutex;
    std::vector<QString> buffers;
    qsizetype bytes = 0;
};

// Freed only at exit, after every copy of a view has stopped being used.
kept_buffers& kept()
{
    static kept_buffers k;
    return k;
}

const QChar* keep(QString&& decoded)
{
    kept_buffers& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.bytes += decoded.capacity() * qsizetype(sizeof(QChar));
    k.buffers.push_back(std::move(decoded));
    return k.buffers.back().constData();
}

inline bool line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

void set_field(memo_rec& m, int k, QString&& view)
{
    switch (k) {
    case 0: m.date = std::move(view); break;
    case 1: m.bunrui1 = std::move(view); break;
    case 2: m.bunrui2 = std::move(view); break;
    case 3: m.title = std::move(view); break;
    case 4: m.memo_no = vvalue::from_text(view); break;
    case 5: m.created = std::move(view); break;
    default: m.updated = std::move(view); break;
    }
}

} // namespace

qsizetype count_lines(const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype lines = 0, start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!line_end(p[i]))
            continue;
        ++lines;
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines + (start < n ? 1 : 0);
}

void take_index_text(QString&& decoded, qsizetype records, shared_state& s)
{
    const qsizetype n = decoded.size();
    // The decoder sizes its result for the worst case; the rest goes back.
    decoded.squeeze();
    const QChar* base = n > 0 ? keep(std::move(decoded)) : nullptr;
    const char16_t* p = reinterpret_cast<const char16_t*>(base);
    // Only a last record cut short has fields that no line fills.
    if (records > 0)
        s.memo_table[size_t(records)] = memo_rec();
    double highest = s.last_memo_no.numeric();
    qsizetype line = 0, start = 0;
    auto take = [&](qsizetype end) {
        memo_rec& m = s.memo_table[size_t(line / 7 + 1)];
        set_field(m, int(line % 7), QString::fromRawData(base + start, end - start));
        if (line % 7 == 4 && m.memo_no.numeric() > highest) {
            highest = m.memo_no.numeric();
            s.last_memo_no = m.memo_no;
        }
        ++line;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!line_end(p[i]))
            continue;
        take(i);
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    s.memo_total = int(records);
}

qsizetype kept_index_bytes()
{
    kept_buffers& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.bytes;
}

} // namespace store
