/*
 * Reads a conflict copy and checks that it has the shape written for its kind, turning any flaw
 * into a message that says the file stays where it is. read_conflict_copy rejects a NUL byte
 * first, splits a memo text itself, sends a trash index copy to read_trash_copy, and passes every
 * other kind through read_line_file and then check_index or check_lines. On success copy_read
 * carries the parsed memos, lines or trash records; otherwise refused is set.
 */
#include "store/merge/copy_checks.h"

#include "store/files/cp932.h"
#include "store/files/system_reason.h"
#include "store/table/state.h"

#include <QFile>
#include <QRegularExpression>

namespace store {
namespace {

QString refusal(const conflict_copy& c, const QString& why)
{
    return QStringLiteral("ファイル「%1」は壊れているため、取り込めません。\n%2\nこのファイルはそのまま残します。")
        .arg(native(c.path), why);
}

bool has_control(const QString& line)
{
    // Any character below 0x20 or DEL fails, so a stray CR, LF or tab inside a line is refused.
    for (const QChar ch : line)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    return false;
}

// One line of a line file: no control character, no byte outside the code page.
bool sound_line(const QString& line) { return !has_control(line) && !cp932::has_raw_bytes(line); }

QString check_index(const QStringList& lines, std::vector<memo_rec>& memos)
{
    if (lines.isEmpty())
        return QStringLiteral("メモが一件もありません（途中で切れたファイルと思われます）。");
    // Each memo takes seven lines in a fixed order, so 15 lines leave one over and are refused as
    // cut short.
    if (lines.size() % index_fields != 0)
        return QStringLiteral("メモの記録が途中で切れています。");
    if (lines.size() / index_fields > memo_capacity)
        return QStringLiteral("メモの数が上限の%1件を超えています。").arg(memo_capacity);
    for (qsizetype r = 0; r < lines.size(); r += index_fields) {
        const qsizetype n = r / index_fields + 1;
        for (qsizetype k = r; k < r + index_fields; ++k)
            if (!sound_line(lines.at(k)))
                return QStringLiteral("%1件目のメモに読めない文字があります。").arg(n);
        memo_rec m;
        m.date = lines.at(r);
        m.bunrui1 = lines.at(r + 1);
        m.bunrui2 = lines.at(r + 2);
        m.title = lines.at(r + 3);
        m.memo_no = vvalue::from_text(lines.at(r + 4));
        m.created = lines.at(r + 5);
        m.updated = lines.at(r + 6);
        // The memo number must be a stored whole number of at least 1, and both time stamps must
        // have the stamp shape.
        if (stored_whole_number(m.memo_no.text) < 1)
            return QStringLiteral("%1件目のメモの番号が正しくありません。").arg(n);
        if (!is_time_stamp(m.created) || !is_time_stamp(m.updated))
            return QStringLiteral("%1件目のメモの登録日時か更新日時が正しくありません。").arg(n);
        // Memos are appended as each record passes, so a later failure leaves earlier ones behind
        // for the caller to clear.
        memos.push_back(std::move(m));
    }
    return {};
}

QString check_lines(const conflict_copy& c, const QStringList& lines)
{
    for (const QString& l : lines)
        if (!sound_line(l))
            return QStringLiteral("読めない文字があります。");
    switch (c.kind) {
    case copy_kind::bunrui1:
    case copy_kind::bunrui2:
        if (lines.size() > category_capacity)
            return QStringLiteral("分類の数が上限の%1個を超えています。").arg(category_capacity);
        break;
    case copy_kind::settings:
        // A settings copy needs a first line holding a whole number of zero or more.
        if (lines.isEmpty() || stored_whole_number(lines.at(0)) < 0)
            return QStringLiteral("メモの番号が正しくありません。");
        break;
    case copy_kind::image_list:
        // An image list holds two lines per picture.
        if (lines.size() % 2 != 0 || lines.size() > 2 * image_capacity)
            return QStringLiteral("画像の一覧が途中で切れているか、多すぎます。");
        break;
    default:
        break;
    }
    return {};
}

// A record the trash itself would list as damaged stays in the copy, which
// is kept; a copy cut short or with no sound record at all is refused.
copy_read read_trash_copy(const conflict_copy& c, copy_read out)
{
    const lines_read l = read_line_file(c.path);
    if (!l.error.isEmpty()) {
        out.refused = l.error;
        return out;
    }
    if (l.lines.size() % trash_record_lines != 0) {
        out.refused = refusal(c, QStringLiteral("ごみ箱の記録が途中で切れています。"));
        return out;
    }
    // The file is parsed again as the trash itself reads it, and only records it does not mark
    // damaged are kept.
    trash_list t = read_trash_file(c.path);
    for (trashed_memo& m : t.memos)
        if (!m.damaged)
            out.trashed.push_back(std::move(m));
    // An empty trash copy is accepted with no records; refusal comes only when there are records
    // and none is sound.
    if (out.trashed.empty() && !t.memos.empty())
        out.refused = refusal(c, QStringLiteral("ごみ箱の記録が読めません。"));
    return out;
}

} // namespace

bool is_time_stamp(const QString& text)
{
    // Only the shape is checked: four digits, then two-digit fields with these separators.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    return stamp.match(text).hasMatch();
}

copy_read read_conflict_copy(const conflict_copy& c)
{
    copy_read out;
    QFile f(c.path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.refused = cannot_read_message(c.path, system_reason(f.errorString()));
        return out;
    }
    QByteArray bytes = f.readAll();
    // No file ペリオ writes holds a NUL byte: a sync cut short leaves them.
    if (bytes.contains('\0')) {
        out.refused = refusal(c, QStringLiteral("ファイルの中身が正しくありません。"));
        return out;
    }
    if (c.kind == copy_kind::memo_text) {
        // One final CRLF is dropped before splitting, so "a\r\nb\r\n" gives "a" and "b"; an empty
        // file gives one empty line.
        if (bytes.endsWith("\r\n"))
            bytes.chop(2);
        out.lines = cp932::decode(bytes).split(QStringLiteral("\r\n"));
        return out;
    }
    if (c.kind == copy_kind::trash_index)
        return read_trash_copy(c, std::move(out));
    const lines_read l = read_line_file(c.path);
    if (!l.error.isEmpty()) {
        out.refused = l.error;
        return out;
    }
    const QString why = c.kind == copy_kind::index ? check_index(l.lines, out.memos) : check_lines(c, l.lines);
    if (!why.isEmpty()) {
        out.refused = refusal(c, why);
        // Memos gathered before the failing record go with the refusal.
        out.memos.clear();
        return out;
    }
    out.lines = l.lines;
    return out;
}

} // namespace store
