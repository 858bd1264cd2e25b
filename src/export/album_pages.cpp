/*
 * Produces the text of every album page: the style sheet, one page per memo, the index, and one
 * page per category name. name_pages runs first, and its names value supplies every memo stem and
 * category page number, so links and file names agree. Memo pages are returned whole, while index
 * and category pages go to a sink in pieces, so a long memo table is built a chunk at a time. The
 * up argument threaded through the helpers is the prefix leading from a page to the album's top:
 * empty for index.html and ../ for pages one folder down.
 */
#include "album_pages.h"

#include "html_text.h"

#include <QSet>
#include <cmath>

namespace album_pages {
namespace {

const QString album_title = QStringLiteral("ペリオ アルバム");
const QString head_date = QStringLiteral("年/月/日");
const QString head_bunrui1 = QStringLiteral("分類１");
const QString head_bunrui2 = QStringLiteral("分類２");
const QString head_title = QStringLiteral("タイトル");
const QString head_count = QStringLiteral("画像数");
const QString head_thumb = QStringLiteral("画像");
const QString to_index = QStringLiteral("一覧に戻る");
const QString before_memo = QStringLiteral("← 前のメモ：");
const QString after_memo = QStringLiteral("次のメモ：");
const QString after_arrow = QStringLiteral(" →");
const QString no_name = QStringLiteral("（なし）");
const QString no_title = QStringLiteral("（タイトルなし）");
const QString missing_mark = QStringLiteral("画像ファイルがありません");
const QString unreadable_mark = QStringLiteral("画像として読み込めません");
const QString original_link = QStringLiteral("元の大きさで見る");
const QString no_memos = QStringLiteral("メモはありません。");
const QString empty_memo = QStringLiteral("（メモも画像もありません）");
const QString count_suffix = QStringLiteral("件");

QString esc(const QString& t) { return html::escaped(t); }

// Starts every page. up is prepended to style.css so that a page in memo/ or bunrui1/ reaches the
// top-level sheet. The title is escaped here, so callers pass raw text.
QString head(const QString& title, const QString& up)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1</title>\n<link rel=\"stylesheet\" href=\"%2style.css\">\n</head>\n<body>\n")
        .arg(esc(title), up);
}

const QString tail = QStringLiteral("</body>\n</html>\n");

// Width and height let the browser reserve the image's space before it loads.
QString size_attributes(QSize s)
{
    return QStringLiteral(" width=\"%1\" height=\"%2\"").arg(s.width()).arg(s.height());
}

QString shown_title(const QString& title) { return title.isEmpty() ? no_title : title; }

// Returns the category name as a link, or the placeholder without a link when the memo has no such
// category. The page number comes from names; for example, level 2, page 7 and up ../ give
// ../bunrui2/007.html.
QString category_link(int level, const QString& name, const names& n, const QString& up)
{
    if (name.isEmpty())
        return esc(no_name);
    const QHash<QString, int>& pages = level == 1 ? n.bunrui1 : n.bunrui2;
    return QStringLiteral("<a href=\"%1bunrui%2/%3\">%4</a>")
        .arg(up)
        .arg(level)
        .arg(category_file_name(pages.value(name)), esc(name));
}

// The memo table of the index and of the category pages; up leads from the
// page to the album's top.
void memo_table(const std::vector<const row*>& rows, const names& n, const QString& up, const sink& put)
{
    if (rows.empty()) {
        put(QStringLiteral("<p>%1</p>\n").arg(no_memos));
        return;
    }
    // Rows are put to the sink every 256 rows. When the 257th row arrives, the header and the
    // first 256 rows are put, out is cleared, and the count restarts at 1 for the current row. The
    // last partial piece and the closing tags go out after the loop.
    constexpr int rows_a_piece = 256;
    QString out;
    out += QStringLiteral("<table class=\"memos\">\n<thead><tr><th scope=\"col\">%1</th><th scope=\"col\">%2</th>"
                          "<th scope=\"col\">%3</th><th scope=\"col\">%4</th><th scope=\"col\">%5</th>"
                          "<th scope=\"col\">%6</th></tr></thead>\n<tbody>\n")
               .arg(head_date, head_bunrui1, head_bunrui2, head_title, head_count, head_thumb);
    int in_piece = 0;
    for (const row* r : rows) {
        if (++in_piece > rows_a_piece) {
            put(out);
            out.clear();
            in_piece = 1;
        }
        // Memo pages live in memo/ and thumbnails in thumbs/ under the same stem: stem 0000012
        // gives memo/0000012.html and thumbs/0000012.jpg, names that album_folder's patterns
        // accept.
        const QString href = up + QStringLiteral("memo/") + r->stem + QStringLiteral(".html");
        out += QStringLiteral("<tr><td class=\"date\">");
        out += esc(r->memo->date);
        out += QStringLiteral("</td><td>");
        out += category_link(1, r->memo->bunrui1, n, up);
        out += QStringLiteral("</td><td>");
        out += category_link(2, r->memo->bunrui2, n, up);
        out += QStringLiteral("</td><td><a href=\"") + href + QStringLiteral("\">");
        out += esc(shown_title(r->memo->title));
        out += QStringLiteral("</a></td><td class=\"count\">") + QString::number(r->pictures);
        out += QStringLiteral("</td><td class=\"thumb\">");
        // An invalid thumbnail size leaves the cell empty. Otherwise the image links to the memo
        // page like the title does, and loads lazily so that images far down the table are not
        // fetched at once.
        if (r->thumbnail.isValid()) {
            out += QStringLiteral("<a href=\"") + href + QStringLiteral("\"><img src=\"") + up +
                   QStringLiteral("thumbs/") + r->stem + QStringLiteral(".jpg\"") + size_attributes(r->thumbnail) +
                   QStringLiteral(" loading=\"lazy\" alt=\"") + esc(shown_title(r->memo->title)) +
                   QStringLiteral("\"></a>");
        }
        out += QStringLiteral("</td></tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n");
    put(out);
}

// Lists the names of one level in names' order, skipping any name with no memo in counts, and
// shows each name's memo count. Links use an empty up because the index at the album's top is the
// caller. When no name remains, the section shows the placeholder instead of an empty list.
QString category_list(int level, const names& n, const QHash<QString, int>& counts)
{
    const std::vector<QString>& order = level == 1 ? n.bunrui1_order : n.bunrui2_order;
    QString items;
    for (const QString& name : order) {
        const int c = counts.value(name);
        if (c == 0)
            continue;
        items += QStringLiteral("<li>") + category_link(level, name, n, QString()) +
                 QStringLiteral(" <span class=\"count\">(%1%2)</span></li>\n").arg(c).arg(count_suffix);
    }
    const QString heading = level == 1 ? head_bunrui1 : head_bunrui2;
    if (items.isEmpty())
        return QStringLiteral("<section>\n<h2>%1</h2>\n<p>%2</p>\n</section>\n").arg(heading, no_name);
    return QStringLiteral("<section>\n<h2>%1</h2>\n<ul>\n%2</ul>\n</section>\n").arg(heading, items);
}

// Appends each name of file that is non-empty, used by some memo and not yet placed; its page
// number is its 1-based position in order. For example, file A, B, C with used {C, A} gives A page
// 1 and C page 2, and B gets no page. The pages.contains test skips duplicates.
void add_names(const QStringList& file, std::vector<QString>& order, QHash<QString, int>& pages,
               const QSet<QString>& used)
{
    for (const QString& name : file) {
        if (!name.isEmpty() && used.contains(name) && !pages.contains(name)) {
            order.push_back(name);
            pages.insert(name, int(order.size()));
        }
    }
}

// Turns a memo number into a zero-padded stem of at least seven digits, truncating toward zero: 42
// gives 0000042, 3.7 gives 0000003, and 123456789 keeps all nine digits. A value that is not
// finite, is negative or is at least 1e12 becomes 0, giving 0000000.
QString stem_of(const vvalue& memo_no)
{
    double v = memo_no.numeric();
    // Hand-made index files can hold anything; such a memo still gets a plain name.
    if (!std::isfinite(v) || v < 0 || v >= 1e12)
        v = 0;
    return QStringLiteral("%1").arg(qint64(v), 7, 10, QLatin1Char('0'));
}

} // namespace

// Pads to three digits, so page 7 is 007.html and page 1234 is 1234.html, both matching the bunrui
// folders' pattern.
QString category_file_name(int page) { return QStringLiteral("%1.html").arg(page, 3, 10, QLatin1Char('0')); }

// Assigns stems in the order of memos, so stems[i] belongs to memos[i]. Category pages are
// numbered first for the names in the user's category files, in file order, then for names used by
// memos but absent from the files, in order of first use.
names name_pages(const std::vector<memo_rec>& memos, const QStringList& bunrui1_file,
                 const QStringList& bunrui2_file)
{
    names n;
    n.stems.reserve(memos.size());
    QHash<QString, int> taken;
    QSet<QString> used1, used2;
    for (const memo_rec& m : memos) {
        const QString stem = stem_of(m.memo_no);
        // taken counts how often each stem has appeared, so the second memo numbered 5 becomes
        // 0000005_2 and a third becomes 0000005_3.
        const int seen = taken.value(stem);
        taken.insert(stem, seen + 1);
        // Numbers are unique in files the program writes; a copied line in a
        // hand-made index still gets a page of its own.
        n.stems.push_back(seen == 0 ? stem : stem + QLatin1Char('_') + QString::number(seen + 1));
        // These sets decide which names from the files get a page; a name listed in a file but
        // used by no memo gets none.
        used1.insert(m.bunrui1);
        used2.insert(m.bunrui2);
    }
    add_names(bunrui1_file, n.bunrui1_order, n.bunrui1, used1);
    add_names(bunrui2_file, n.bunrui2_order, n.bunrui2, used2);
    // The second pass feeds the memos' own names in memo order. Names already placed from the file
    // are skipped, so only unlisted names are appended after them.
    QStringList in_use1, in_use2;
    for (const memo_rec& m : memos) {
        in_use1.append(m.bunrui1);
        in_use2.append(m.bunrui2);
    }
    add_names(in_use1, n.bunrui1_order, n.bunrui1, used1);
    add_names(in_use2, n.bunrui2_order, n.bunrui2, used2);
    return n;
}

// The text for style.css, which head links from every page.
QString style_sheet()
{
    return QStringLiteral(
        "body {\n"
        "  margin: 0;\n"
        "  font-family: \"IPAGothic\", \"IPAexGothic\", \"Noto Sans CJK JP\", \"Hiragino Kaku Gothic ProN\",\n"
        "    \"Yu Gothic\", \"Meiryo\", \"MS Gothic\", sans-serif;\n"
        "  line-height: 1.6;\n"
        "  color: #000;\n"
        "  background: #fff;\n"
        "}\n"
        "header.page { background: #ffffc0; color: #0000ff; padding: 0.5em 1em; border-bottom: 1px solid #c8c890; }\n"
        "header.page h1 { margin: 0.1em 0; font-size: 1.5em; }\n"
        "header.page p { margin: 0; }\n"
        "header.page ul { margin: 0.2em 0 0; padding: 0; list-style: none; display: flex; flex-wrap: wrap; gap: 0 2em; }\n"
        "header.page a { color: #0000c0; }\n"
        "nav.pager { display: flex; flex-wrap: wrap; gap: 0.5em 2em; padding: 0.4em 1em; background: #ececec; }\n"
        "main { padding: 0 1em 1em; }\n"
        ".memo-text p { white-space: pre-wrap; overflow-wrap: anywhere; }\n"
        "figure.picture { margin: 1.5em 0; }\n"
        "figure.picture img {\n"
        "  display: block; max-width: 100%; max-height: 90vh; width: auto; height: auto;\n"
        "  border: 1px solid #c0c0c0;\n"
        "}\n"
        "figure.picture figcaption { margin-top: 0.3em; }\n"
        "figure.missing { border: 2px dashed #c00000; padding: 0.5em 1em; max-width: 40em; }\n"
        ".missing-mark { margin: 0; color: #c00000; font-weight: bold; }\n"
        ".path { font-family: monospace; overflow-wrap: anywhere; }\n"
        "nav.categories h2 { font-size: 1.1em; margin: 0.8em 0 0.2em; }\n"
        "nav.categories ul { display: flex; flex-wrap: wrap; gap: 0.1em 1.5em; margin: 0; padding: 0; list-style: none; }\n"
        "nav.categories .count { color: #606060; }\n"
        "table.memos { border-collapse: collapse; margin-top: 1em; }\n"
        "table.memos th, table.memos td { border: 1px solid #c0c0c0; padding: 0.2em 0.5em; }\n"
        "table.memos th { background: #e8e8e8; font-weight: normal; }\n"
        "table.memos td.count { text-align: right; }\n"
        "table.memos td.date { white-space: nowrap; }\n"
        "table.memos td.thumb { text-align: center; }\n"
        "table.memos td.thumb img { display: block; margin: auto; }\n");
}

// Links are relative to the memo/ folder: the index is one level up and the neighbours are
// siblings named by stem. A null neighbour leaves its link out, so the first memo has no previous
// link.
QString pager(const row* before, const row* after)
{
    QString out = QStringLiteral("<nav class=\"pager\"><a href=\"../index.html\">%1</a>").arg(to_index);
    if (before)
        out += QStringLiteral(" <a rel=\"prev\" href=\"%1.html\">%2%3</a>")
                   .arg(before->stem, before_memo, esc(shown_title(before->memo->title)));
    if (after)
        out += QStringLiteral(" <a rel=\"next\" href=\"%1.html\">%2%3%4</a>")
                   .arg(after->stem, after_memo, esc(shown_title(after->memo->title)), after_arrow);
    out += QStringLiteral("</nav>\n");
    return out;
}

// The memo's own text becomes escaped paragraphs, and the placeholder for an empty memo appears
// only when there is neither text nor picture. pager_html is placed both before the header and
// after main.
QString memo_page(const row& r, const names& n, const QString& text, const std::vector<picture_view>& pictures,
                  const QString& pager_html)
{
    const memo_rec& m = *r.memo;
    QString out = head(shown_title(m.title) + QStringLiteral(" - ") + album_title, QStringLiteral("../"));
    out += pager_html;
    out += QStringLiteral("<header class=\"page\">\n<p class=\"date\">") + esc(m.date) + QStringLiteral("</p>\n<h1>") +
           esc(shown_title(m.title)) + QStringLiteral("</h1>\n<ul class=\"memo-categories\"><li>") + head_bunrui1 +
           QStringLiteral("：") + category_link(1, m.bunrui1, n, QStringLiteral("../")) + QStringLiteral("</li><li>") +
           head_bunrui2 + QStringLiteral("：") + category_link(2, m.bunrui2, n, QStringLiteral("../")) +
           QStringLiteral("</li></ul>\n</header>\n<main>\n");
    if (!text.isEmpty())
        out += QStringLiteral("<div class=\"memo-text\">\n") + html::paragraphs(text) + QStringLiteral("</div>\n");
    else if (pictures.empty())
        out += QStringLiteral("<p class=\"empty\">") + empty_memo + QStringLiteral("</p>\n");
    if (!pictures.empty()) {
        out += QStringLiteral("<section class=\"pictures\">\n");
        for (const picture_view& p : pictures) {
            // A shown picture is linked to its copy in originals/ when one was copied. It gets a
            // caption only if it has a title or an original, and its alt text is the escaped
            // title.
            if (p.what == picture_view::shown) {
                out += QStringLiteral("<figure class=\"picture\">\n");
                const QString img = QStringLiteral("<img src=\"../pictures/") + p.picture + QLatin1Char('"') +
                                    size_attributes(p.size) + QStringLiteral(" alt=\"") + esc(p.title) +
                                    QStringLiteral("\">");
                if (p.original.isEmpty())
                    out += img;
                else
                    out += QStringLiteral("<a href=\"../originals/") + p.original + QStringLiteral("\">") + img +
                           QStringLiteral("</a>");
                out += QLatin1Char('\n');
                if (!p.title.isEmpty() || !p.original.isEmpty()) {
                    out += QStringLiteral("<figcaption>") + esc(p.title);
                    if (!p.original.isEmpty())
                        out += QStringLiteral(" <a class=\"original\" href=\"../originals/") + p.original +
                               QStringLiteral("\">") + original_link + QStringLiteral("</a>");
                    out += QStringLiteral("</figcaption>\n");
                }
                out += QStringLiteral("</figure>\n");
            } else {
                out += QStringLiteral("<figure class=\"picture missing\">\n<p class=\"missing-mark\">") +
                       (p.what == picture_view::missing ? missing_mark : unreadable_mark) +
                       QStringLiteral("</p>\n<figcaption>");
                if (!p.title.isEmpty())
                    out += esc(p.title) + QStringLiteral("<br>");
                out += QStringLiteral("<span class=\"path\">") + esc(p.path) +
                       QStringLiteral("</span></figcaption>\n</figure>\n");
            }
        }
        out += QStringLiteral("</section>\n");
    }
    out += QStringLiteral("</main>\n");
    out += pager_html;
    out += tail;
    return out;
}

// Counts memos per non-empty category name for the category lists. The page then goes out in three
// steps: the head with title, memo total and written_at; the memo table in its own pieces; and the
// closing tags.
void index_page(const std::vector<row>& rows, const names& n, const QString& written_at, const sink& put)
{
    QHash<QString, int> count1, count2;
    std::vector<const row*> all;
    all.reserve(rows.size());
    for (const row& r : rows) {
        all.push_back(&r);
        if (!r.memo->bunrui1.isEmpty())
            ++count1[r.memo->bunrui1];
        if (!r.memo->bunrui2.isEmpty())
            ++count2[r.memo->bunrui2];
    }
    QString out = head(album_title, QString());
    out += QStringLiteral("<header class=\"page\">\n<h1>%1</h1>\n<p>%2%3（%4）</p>\n</header>\n<main>\n")
               .arg(album_title, QString::number(rows.size()), count_suffix, esc(written_at));
    out += QStringLiteral("<nav class=\"categories\">\n") + category_list(1, n, count1) +
           category_list(2, n, count2) + QStringLiteral("</nav>\n");
    put(out);
    memo_table(all, n, QString(), put);
    put(QStringLiteral("</main>\n") + tail);
}

// The page sits in bunrui1/ or bunrui2/, so its links use ../. The raw name is built into heading
// and escaped where it is used, both in head and in the h1. The count shown is the size of rows.
void category_page(int level, const QString& name, const std::vector<const row*>& rows, const names& n,
                   const sink& put)
{
    const QString heading = (level == 1 ? head_bunrui1 : head_bunrui2) + QStringLiteral("：") + name;
    QString out = head(heading + QStringLiteral(" - ") + album_title, QStringLiteral("../"));
    out += QStringLiteral("<nav class=\"pager\"><a href=\"../index.html\">%1</a></nav>\n").arg(to_index);
    out += QStringLiteral("<header class=\"page\">\n<h1>%1</h1>\n<p>%2%3</p>\n</header>\n<main>\n")
               .arg(esc(heading), QString::number(rows.size()), count_suffix);
    put(out);
    memo_table(rows, n, QStringLiteral("../"), put);
    put(QStringLiteral("</main>\n") + tail);
}

} // namespace album_pages
