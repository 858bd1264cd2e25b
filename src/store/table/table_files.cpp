/*
 * Reads and writes the notebook's files for a shared_state: the index (seven lines a memo), the
 * two category lists, the settings, the welcome memo, and the paths of a memo's files by its
 * number. Each loader fills an *_read struct and reports trouble as an error text. When load_index
 * or load_category_file fails, the state is left as it was. Saves build their bytes or lines from
 * the state and hand them to the backed-up or plain writers. reload_index_from_disk chains these
 * steps: it writes memory's index to a dated copy, may overwrite the index on disk with the
 * conflict copy, and then calls load_index.
 */
#include "store/table/table_files.h"

#include "store/files/backed_up_writes.h"
#include "store/files/cp932.h"
#include "store/files/system_reason.h"
#include "store/table/index_table.h"

#include <QFile>
#include <cmath>

namespace store {

QString file_number(const vvalue& memo_no)
{
    // The numeric value is cut to a whole number by the qint64 cast and padded with zeros to at
    // least seven digits, so 12 or " 12 " gives "0000012".
    return QStringLiteral("%1").arg(qint64(memo_no.numeric()), 7, 10, QLatin1Char('0'));
}

QString memo_text_path(const QString& app_dir, const vvalue& memo_no)
{
    return app_dir + memo_folder + QLatin1Char('/') + QLatin1Char('m') + file_number(memo_no) +
           QStringLiteral(".txt");
}

QString image_list_path(const QString& app_dir, const vvalue& memo_no)
{
    return app_dir + memo_folder + QLatin1Char('/') + QLatin1Char('g') + file_number(memo_no) +
           QStringLiteral(".txt");
}

index_read load_index(const QString& path, shared_state& s)
{
    index_read r;
    index_bytes file = read_index_bytes(path);
    r.exists = file.exists;
    if (!file.error.isEmpty()) {
        r.error = file.error;
        return r;
    }
    // Rounds up, so a trailing part record still counts: 15 lines give (15 + 6) / 7 = 3 records.
    const qsizetype records = (count_lines(file.bytes.get(), file.size) + 6) / 7;
    // The check comes before memo_table is touched, so a refused file leaves the current table in
    // place.
    if (records > memo_capacity) {
        r.error = QStringLiteral("ファイル「%1」には%2件のメモがあり、上限の%3件を超えています。\n"
                                 "このファイルは変更せずに終了します。")
                      .arg(native(path))
                      .arg(records)
                      .arg(memo_capacity);
        return r;
    }
    // A table of its own: a version read before stays only while a grid row shows it.
    s.memo_table = memo_records(s.memo_table.size());
    // The file's bytes move into the call; the fresh table's version store holds the records read
    // from them.
    take_index_bytes(std::move(file), records, s);
    return r;
}

QStringList index_lines(const shared_state& s)
{
    // The encoded index ends every line with CR LF. An empty table decodes to an empty text and
    // yields no lines, rather than one empty line.
    QString text = cp932::decode(index_bytes_of(s));
    if (text.isEmpty())
        return {};
    // Drops the final CR LF so that split gives no empty last element.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QByteArray index_bytes_of(const shared_state& s)
{
    // Starts at position 1 because position 0 is never used, and takes only memo_total versions,
    // so positions past the total are not written.
    return s.memo_table.versions()->index_lines(s.memo_table.ids().data() + 1, size_t(s.memo_total));
}

result save_index(const shared_state& s)
{
    return write_backed_up(path_of(s.app_dir, index_file), index_bytes_of(s));
}

category_read load_category_file(const QString& path, std::vector<QString>& list, int& count)
{
    category_read r;
    lines_read l = read_watched_line_file(path);
    r.exists = l.exists;
    if (!l.error.isEmpty()) {
        r.error = l.error;
        return r;
    }
    if (l.lines.size() > category_capacity) {
        r.error = QStringLiteral("ファイル「%1」には%2個の分類があり、上限の%3個を超えています。\n"
                                 "このファイルは変更せずに終了します。")
                      .arg(native(path))
                      .arg(l.lines.size())
                      .arg(category_capacity);
        return r;
    }
    // Names go to positions 1..n. Older names past n stay in the list, but count hides them.
    count = 0;
    for (const QString& name : l.lines)
        list[size_t(++count)] = name;
    return r;
}

result save_category_file(const QString& path, const std::vector<QString>& list, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(list[size_t(i)]);
    return write_backed_up_lines(path, lines);
}

result save_bunrui1(const shared_state& s)
{
    return save_category_file(path_of(s.app_dir, bunrui1_file), s.bunrui1_list, s.bunrui1_count);
}

result save_bunrui2(const shared_state& s)
{
    return save_category_file(path_of(s.app_dir, bunrui2_file), s.bunrui2_list, s.bunrui2_count);
}

QStringList settings_lines(const shared_state& s)
{
    return {s.last_memo_no.file_form(),  s.saved_window_state.file_form(),
            s.saved_top.file_form(),     s.saved_left.file_form(),
            s.saved_height.file_form(),  s.saved_width.file_form(),
            s.saved_grid_height.file_form()};
}

result save_settings(const shared_state& s)
{
    return write_line_file(path_of(s.app_dir, settings_file), settings_lines(s));
}

settings_read load_settings(const QString& path, shared_state& s)
{
    settings_read r;
    lines_read l = read_watched_line_file(path);
    r.exists = l.exists;
    r.error = l.error;
    // With no file, nothing in the state changes, and complete stays false.
    if (!l.exists || !l.error.isEmpty())
        return r;
    // A line past the end reads as empty, so a short file still sets every field (to empty text)
    // but is not complete.
    auto line = [&](int k) { return k < l.lines.size() ? l.lines.at(k) : QString(); };
    s.last_memo_no = vvalue::from_text(line(0));
    s.saved_window_state = vvalue::from_text(line(1));
    s.saved_top = vvalue::from_text(line(2));
    s.saved_left = vvalue::from_text(line(3));
    s.saved_height = vvalue::from_text(line(4));
    s.saved_width = vvalue::from_text(line(5));
    s.saved_grid_height = vvalue::from_text(line(6));
    r.complete = l.lines.size() >= 7;
    for (int k = 1; k < 7 && r.complete; ++k) {
        bool ok = false;
        const double v = line(k).trimmed().toDouble(&ok);
        // Beyond any screen, a size turns into nonsense in pixels.
        r.complete = ok && std::isfinite(v) && std::abs(v) < 1e9;
    }
    // The program never keeps a grid lower than the splitter lets it drag; a
    // lower one would hide the memo list with the splitter out of reach.
    if (r.complete && s.saved_grid_height.numeric() < min_saved_grid_height)
        r.complete = false;
    return r;
}

result write_welcome_memo(shared_state& s)
{
    // The counter rises before either write, so the number stays taken even if a write fails.
    s.last_memo_no = vvalue::from_number(s.last_memo_no.numeric() + 1);
    const QStringList record = {date_text(now()),           QStringLiteral("雑メモ"),
                                QStringLiteral("その他"),   QStringLiteral("【ペリオ】ご利用のお礼"),
                                s.last_memo_no.file_form(), stamp_text(now()),
                                stamp_text(now())};
    // The index is written with only the welcome memo's seven lines, replacing whatever index was
    // there.
    result r = write_backed_up_lines(path_of(s.app_dir, index_file), record);
    if (!r.ok)
        return r;
    return write_memo_text(memo_text_path(s.app_dir, s.last_memo_no),
                           welcome_text_lines(s.app_dir).join(QLatin1Char('\n')));
}

reload_outcome reload_index_from_disk(shared_state& s, const file_notice& n)
{
    reload_outcome out;
    const QString index_path = path_of(s.app_dir, index_file);
    // Ours first, from memory: whatever happens next, it is on disk.
    const QString ours = file_guard::unused_dated_name(index_path);
    out.r = write_bytes(ours, index_bytes_of(s));
    if (!out.r.ok)
        return out;
    out.ours_copy = ours;

    // Still ours on disk: the other version is the conflict copy. Changed
    // again since: the newest other version is the one on disk.
    if (file_guard::unchanged_since_known(index_path)) {
        QFile f(n.copy);
        if (!f.open(QIODevice::ReadOnly)) {
            out.r = result::failure(QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2")
                                        .arg(native(n.copy), system_reason(f.errorString())));
            return out;
        }
        // The conflict copy's bytes are written unchanged, through the backed-up writer.
        out.r = write_backed_up(index_path, f.readAll());
        if (!out.r.ok)
            return out;
    }
    // The index is loaded in both branches. A load error becomes the result's failure, while
    // ours_copy still names the dated copy.
    const index_read read = load_index(index_path, s);
    if (!read.error.isEmpty())
        out.r = result::failure(read.error);
    return out;
}

} // namespace store
