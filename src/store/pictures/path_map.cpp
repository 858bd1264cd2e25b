/*
 * Loads, saves and checks the path map, which is kept as pairs of lines: a stored folder, then the
 * folder here. Loading rejects the whole file at its first bad pair, so the map is either complete
 * or empty. longest_holding picks an entry as a lookup does, by the longest stored folder that
 * holds a path, compared component by component in name_key form; leads_round follows those picks
 * to find circles. entry_problem checks one new entry against the map it would join, map_problems
 * checks a kept map, and with_entry gives both the map with an entry in place.
 */
#include "store/pictures/path_map.h"

#include "store/files/cp932.h"

#include <QFileInfo>

namespace store {
namespace {

// The user's message for a damaged file; load_path_map returns it with an empty map.
QString damaged(const QString& path, const QString& why)
{
    return QStringLiteral("画像の場所の対応を記録したファイル「%1」が壊れているため、対応を使わずに開きます。\n%2")
        .arg(native(path), why);
}

// A line break inside a folder would split an entry over more lines and shift every pair after it.
bool has_line_break(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// A folder that ends in a byte kept raw (a lone lead byte) would pair with the
// separator after it and come back as another folder.
bool reads_back(const QString& line)
{
    // Text that does not encode passes here, since entry_problem refuses it through
    // unmappable_chars; text that encodes must decode to itself.
    const cp932::encoded e = cp932::encode(line);
    return !e.ok() || cp932::decode(e.bytes) == line;
}

// A prefix that names a folder: a root with, for a UNC path, its server and share.
bool names_a_folder(const path_parts& p)
{
    // A UNC root needs a server and a share: \\srv\share names a folder, \\srv does not. Any other
    // root, or a single part, is enough.
    if (p.root == QLatin1String("\\\\"))
        return p.parts.size() >= 2;
    return !p.root.isEmpty() || !p.parts.isEmpty();
}

// An entry in the form longest_holding compares: a case-folded root and one name_key per
// component.
struct keyed_entry {
    QString root;
    QStringList keys;
    QString to;
};

keyed_entry keyed(const path_map_entry& e)
{
    const path_parts p = split_path(e.from);
    keyed_entry k{p.root.toCaseFolded(), {}, e.to};
    for (const QString& part : p.parts)
        k.keys.append(name_key(part));
    return k;
}

// The entry with the longest folder that holds path; -1 when none does.
int longest_holding(const std::vector<keyed_entry>& entries, const path_parts& path)
{
    QStringList keys;
    for (const QString& part : path.parts)
        keys.append(name_key(part));
    const QString root = path.root.toCaseFolded();
    int best = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        const keyed_entry& e = entries[size_t(i)];
        if (e.root != root || e.keys.size() > keys.size())
            continue;
        bool match = true;
        for (qsizetype k = 0; k < e.keys.size() && match; ++k)
            match = e.keys.at(k) == keys.at(k);
        if (match && (best < 0 || e.keys.size() > entries[size_t(best)].keys.size()))
            best = i;
    }
    return best;
}

// Follows the map from entry i's folder here as a lookup would; true when it
// comes back to an entry it has used, through another one.
bool leads_round(const path_map& map, int start)
{
    std::vector<keyed_entry> entries;
    for (const path_map_entry& e : map)
        entries.push_back(keyed(e));
    // Each step marks a new entry or returns, so the walk ends within map.size() steps.
    std::vector<bool> used(map.size(), false);
    used[size_t(start)] = true;
    int last = start;
    path_parts at = split_path(map[size_t(start)].to);
    for (;;) {
        const int e = longest_holding(entries, at);
        // e == last means the folder reached is still under the entry just used, as when a folder
        // here lies inside its own stored folder; that is not counted as a loop.
        if (e < 0 || e == last)
            return false;
        if (used[size_t(e)])
            return true;
        used[size_t(e)] = true;
        last = e;
        // The path below the entry's folder is kept: the parts past its key count are appended
        // under its folder here.
        QString mapped = map[size_t(e)].to;
        for (qsizetype i = entries[size_t(e)].keys.size(); i < at.parts.size(); ++i)
            mapped += at.parts.at(i) + QLatin1Char('/');
        at = split_path(mapped);
    }
}

bool same_folder(const QString& a, const QString& b)
{
    // canonicalFilePath is empty for a path that does not exist here, so a stored folder absent on
    // this machine is never the same folder.
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath() &&
           !QFileInfo(a).canonicalFilePath().isEmpty();
}

QString loop_problem(const QString& from)
{
    return QStringLiteral("「%1」の対応は、ほかの対応を経て元のフォルダに戻ってしまいます（循環しています）。").arg(from);
}

QString nowhere_problem(const path_map_entry& e)
{
    return QStringLiteral("「%1」の今の場所「%2」が見つかりません。").arg(e.from, native(e.to));
}

} // namespace

path_map_read load_path_map(const QString& app_dir)
{
    path_map_read r;
    const QString path = path_of(app_dir, path_map_file);
    const lines_read l = read_line_file(path);
    r.exists = l.exists;
    // No file means no map and no error.
    if (!l.exists)
        return r;
    if (!l.error.isEmpty()) {
        r.error = damaged(path, l.error);
        return r;
    }
    if (l.lines.size() % 2 != 0) {
        r.error = damaged(path, QStringLiteral("行の数が奇数です（%1行）。").arg(l.lines.size()));
        return r;
    }
    path_map map;
    // Every pair is checked before the map is kept. The first bad pair returns an empty map with a
    // message naming its 1-based line: i + 1 for the stored folder, i + 2 for the folder here.
    for (qsizetype i = 0; i + 1 < l.lines.size(); i += 2) {
        const QString& from = l.lines.at(i);
        const QString& to = l.lines.at(i + 1);
        if (!names_a_folder(split_path(from))) {
            r.error = damaged(path, QStringLiteral("%1行目に元のフォルダがありません。").arg(i + 1));
            return r;
        }
        if (!to.startsWith(QLatin1Char('/'))) {
            r.error = damaged(path, QStringLiteral("%1行目の今の場所が「/」で始まっていません。").arg(i + 2));
            return r;
        }
        // Separators are added before the round-trip test, since a trailing raw byte would pair
        // with the separator.
        const path_map_entry e{with_trailing_separator(from), with_trailing_separator(to)};
        if (!reads_back(e.from) || !reads_back(e.to)) {
            r.error = damaged(path, QStringLiteral("%1行目のフォルダ名が壊れた文字で終わっています。")
                                        .arg(i + (reads_back(e.from) ? 2 : 1)));
            return r;
        }
        map.push_back(e);
    }
    r.map = std::move(map);
    return r;
}

result save_path_map(const QString& app_dir, const path_map& map)
{
    const QString path = path_of(app_dir, path_map_file);
    QStringList lines;
    for (const path_map_entry& e : map) {
        // The first bad entry refuses the whole map, and write_line_file is not reached, so the
        // file is left as it was.
        if (has_line_break(e.from) || has_line_break(e.to))
            return result::failure(QStringLiteral("ファイル「%1」に書き込めませんでした。\n"
                                                  "フォルダ名に改行が含まれています。")
                                       .arg(native(path)));
        if (!reads_back(e.from) || !reads_back(e.to))
            return result::failure(QStringLiteral("ファイル「%1」に書き込めませんでした。\n"
                                                  "フォルダ名が壊れた文字で終わっています。")
                                       .arg(native(path)));
        lines << e.from << e.to;
    }
    return write_line_file(path, lines);
}

path_map with_entry(const path_map& map, const path_map_entry& entry)
{
    path_map out = map;
    for (path_map_entry& e : out) {
        // Holding each other both ways means the same folder. The first such entry is replaced
        // where it stands; otherwise the new entry goes last.
        if (folder_holds(e.from, entry.from) && folder_holds(entry.from, e.from)) {
            e = entry;
            return out;
        }
    }
    out.push_back(entry);
    return out;
}

QString entry_problem(const path_map& map, const path_map_entry& entry)
{
    // Only the first problem found is returned; the text checks run before isDir and the canonical
    // paths, which touch the disk.
    if (entry.from.isEmpty())
        return QStringLiteral("元のフォルダを入力して下さい。");
    if (entry.to.isEmpty())
        return QStringLiteral("今の場所のフォルダを選んで下さい。");
    if (has_line_break(entry.from) || has_line_break(entry.to))
        return QStringLiteral("フォルダ名に改行が含まれているため、対応を保存できません。");
    const QString bad = cp932::unmappable_chars(entry.from + entry.to);
    if (!bad.isEmpty())
        return unmappable_message(QStringLiteral("フォルダ名"), bad);
    const path_parts from = split_path(entry.from);
    if (!names_a_folder(from))
        return from.root == QLatin1String("\\\\")
                   ? QStringLiteral("「%1」には、コンピュータ名と共有フォルダ名まで入力して下さい。").arg(entry.from)
                   : QStringLiteral("元のフォルダを入力して下さい。");
    if (!entry.to.startsWith(QLatin1Char('/')))
        return QStringLiteral("今の場所は「/」で始まるフォルダで指定して下さい。");
    if (!QFileInfo(entry.to).isDir())
        return QStringLiteral("フォルダ「%1」が見つかりません。").arg(native(entry.to));
    if (same_folder(entry.from, entry.to))
        return QStringLiteral("元のフォルダと今の場所が同じです。");
    // The loop test runs on the map as it would be with entry, for entries whose stored text
    // equals entry.from; after with_entry these include the entry itself.
    const path_map next = with_entry(map, entry);
    for (int i = 0; i < int(next.size()); ++i)
        if (next[size_t(i)].from == entry.from && leads_round(next, i))
            return loop_problem(entry.from);
    return {};
}

QStringList map_problems(const path_map& map)
{
    QStringList out;
    for (int i = 0; i < int(map.size()); ++i) {
        const path_map_entry& e = map[size_t(i)];
        // A folder here that is gone is reported instead of a loop, one message per entry.
        if (!QFileInfo(e.to).isDir())
            out.append(nowhere_problem(e));
        else if (leads_round(map, i))
            out.append(loop_problem(e.from));
    }
    return out;
}

} // namespace store
