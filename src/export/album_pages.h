#pragma once
#include "store/table/state.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

// The album's pages as text. Every user text passes through html::escaped;
// every file name comes from memo numbers and positions.
namespace album_pages {

// Where each memo's and each category's page goes.
struct names {
    std::vector<QString> stems;                 // memo page and picture names, per memo
    QHash<QString, int> bunrui1, bunrui2;       // category name -> page number
    std::vector<QString> bunrui1_order, bunrui2_order;
};
// category_file_order: the names of each category file, so category lists
// follow the user's order; names not in the file follow in order of use.
names name_pages(const std::vector<memo_rec>& memos, const QStringList& bunrui1_file,
                 const QStringList& bunrui2_file);
QString category_file_name(int page);   // "001.html"

struct picture_view {
    enum kind { shown, missing, unreadable };
    kind what = missing;
    QString title;
    QString path;             // as stored in the image list
    QString picture;          // file name in pictures/
    QSize size;               // of the reduced picture
    QString original;         // file name in originals/, empty when not copied
};

struct row {
    const memo_rec* memo = nullptr;
    QString stem;
    int pictures = 0;
    QSize thumbnail;          // invalid when the memo has no picture to show
};

QString style_sheet();
// The pager: links to the index and to the memos before and after (nullptr
// for none). Written twice in a memo page, and rewritten when a stop leaves
// a neighbour unwritten.
QString pager(const row* before, const row* after);
QString memo_page(const row& r, const names& n, const QString& text,
                  const std::vector<picture_view>& pictures, const QString& pager_html);
// The lists come out piece by piece, so the list of a large notebook is
// never held whole in memory.
using sink = std::function<void(const QString&)>;
void index_page(const std::vector<row>& rows, const names& n, const QString& written_at, const sink& put);
void category_page(int level, const QString& name, const std::vector<const row*>& rows, const names& n,
                   const sink& put);

} // namespace album_pages
