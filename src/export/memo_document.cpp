#include "memo_document.h"

#include "reduced_picture.h"
#include "store/files/data_files.h"
#include "store/notebook/memo_display.h"
#include "store/pictures/picture_paths.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace memo_print {
namespace {

const QString gothic = QStringLiteral("ＭＳ ゴシック");
const QString missing_mark = QStringLiteral("画像ファイルがありません");
const QString unreadable_mark = QStringLiteral("画像として読み込めません");
const QString cannot_print = QStringLiteral("印刷を始められませんでした。");
const QString cannot_write_pdf = QStringLiteral("ファイル「%1」に書き込めませんでした。");

// Pictures are drawn at their natural size as the screen shows them, never
// larger than the page, and decoded at no more than this resolution.
constexpr double screen_dpi = 96;
constexpr double picture_dpi = 150;

struct placed {
    enum kind { shown, missing, unreadable } what = shown;
    int page = 0;
    int picture = 0;
    QRectF image;      // the picture, or the box that marks a missing one
    QRectF caption;
    QString caption_text;
};

QString categories_line(const memo_rec& m)
{
    return QStringLiteral("分類１：%1　　分類２：%2").arg(m.bunrui1, m.bunrui2);
}

} // namespace

QFont default_font()
{
    QFont f(gothic);
    f.setPointSizeF(10.5);
    return f;
}

document::document(const memo_rec& memo, store::memo_display content, const QFont& font)
    : memo_(memo), content_(std::move(content)), font_(font)
{
}

void prepare_printer(QPrinter& printer, const memo_rec& memo)
{
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(memo.title);
    printer.setCreator(QStringLiteral("ペリオ"));
}

namespace {

// The page in printer pixels: the printable area less the footer with the
// page number, and the fonts measured on the printer.
struct page_frame {
    QPaintDevice* device = nullptr;
    QFont font;
    QFont small;
    double dpi = 0;
    double width = 0;
    double height = 0;     // for the memo, above the footer
    double footer = 0;
    double gap = 0;        // one line of the memo's font
};

constexpr int caption_flags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

page_frame frame_for(QPrinter* printer, const QFont& font)
{
    page_frame f;
    f.device = printer;
    f.font = font;
    f.small = font;
    f.small.setPointSizeF(font.pointSizeF() * 0.8);
    const QRectF area = printer->pageRect(QPrinter::DevicePixel);
    f.dpi = printer->resolution();
    f.width = area.width();
    f.footer = QFontMetricsF(f.small, printer).height() * 2;
    f.height = area.height() - f.footer;
    f.gap = QFontMetricsF(font, printer).height();
    return f;
}

// Heading and text, laid out in pages of the printable height.
void lay_out_text(QTextDocument& doc, QPrinter* printer, const page_frame& f, const memo_rec& memo,
                  const QString& text)
{
    doc.documentLayout()->setPaintDevice(printer);
    doc.setDefaultFont(f.font);
    doc.setDocumentMargin(0);
    doc.setPageSize(QSizeF(f.width, f.height));
    QTextCursor cur(&doc);
    QTextCharFormat meta;
    meta.setFont(f.small);
    cur.setBlockFormat(QTextBlockFormat());
    cur.insertText(memo.date + QStringLiteral("　　") + categories_line(memo), meta);
    QTextCharFormat title;
    QFont title_font = f.font;
    title_font.setPointSizeF(f.font.pointSizeF() * 1.6);
    title_font.setBold(true);
    title.setFont(title_font);
    // Block margins are in screen pixels; the layout scales them to the printer.
    QTextBlockFormat title_block;
    title_block.setTopMargin(6);
    title_block.setBottomMargin(12);
    title_block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                            QTextLength(QTextLength::PercentageLength, 100));
    cur.insertBlock(title_block);
    cur.insertText(memo.title, title);
    QTextCharFormat body;
    body.setFont(f.font);
    cur.insertBlock(QTextBlockFormat());
    cur.insertText(text, body);
}

// One picture's box before it is put on a page: its size and its caption.
placed measure_picture(const store::picture_entry& e, int p, const page_frame& f, QSizeF* size)
{
    placed it;
    it.picture = p;
    *size = QSizeF();
    // A path stored on another machine is found through the notebook's path map.
    const QString file = e.path.isEmpty() ? QString() : store::locate_picture(e.path).path;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        it.what = placed::missing;
    } else {
        const QSize natural = export_picture::natural_size(file);
        if (natural.isValid())
            *size = QSizeF(natural) * (f.dpi / screen_dpi);
        else
            it.what = placed::unreadable;
    }
    if (it.what == placed::shown) {
        it.caption_text = e.title;
        return it;
    }
    it.caption_text = (it.what == placed::missing ? missing_mark : unreadable_mark) + QLatin1Char('\n');
    if (!e.title.isEmpty())
        it.caption_text += e.title + QLatin1Char('\n');
    it.caption_text += store::native(e.path);
    *size = QSizeF(f.width, 0);
    return it;
}

// The pictures follow the text, each with its title below it, fitted to the
// page and moved to the next page when they do not fit below. y: where the
// text ends on its last page. Returns the pictures; *pages: the memo's pages.
std::vector<placed> place_pictures(const store::image_list& pictures, const page_frame& f, int text_pages,
                                   double y, int* pages)
{
    std::vector<placed> items;
    int page = text_pages - 1;
    const QFontMetricsF small_metrics(f.small, f.device);
    for (size_t p = 0; p < pictures.size(); ++p) {
        QSizeF size;
        placed it = measure_picture(pictures[p], int(p), f, &size);
        const double caption_h =
            it.caption_text.isEmpty()
                ? 0
                : small_metrics.boundingRect(QRectF(0, 0, f.width, 1e9), caption_flags, it.caption_text).height() +
                      f.gap * 0.3;
        const double room = f.height - caption_h - f.gap;
        if (size.width() > f.width)
            size *= f.width / size.width();
        if (size.height() > room && room > 0)
            size *= room / size.height();
        const double needed = f.gap + size.height() + caption_h;
        if (y > 0 && y + needed > f.height) {
            ++page;
            y = 0;
        }
        it.page = page;
        it.image = QRectF(0, y + f.gap, size.width(), size.height());
        it.caption = QRectF(0, y + f.gap + size.height() + (caption_h > 0 ? f.gap * 0.3 : 0), f.width, caption_h);
        y += needed;
        items.push_back(it);
    }
    *pages = page + 1;
    return items;
}

// A picture is decoded only now, at the size it is printed, and dropped after.
void paint_picture(QPainter& painter, const placed& it, const QString& path, const page_frame& f)
{
    painter.setFont(f.small);
    painter.setPen(Qt::black);
    if (it.what == placed::shown) {
        const double longer = qMax(it.image.width(), it.image.height()) * qMin(1.0, picture_dpi / f.dpi);
        const export_picture::reduced pic =
            export_picture::load(store::locate_picture(path).path, int(std::ceil(longer)));
        if (pic.ok())
            painter.drawImage(it.image, pic.image);
        else
            painter.drawRect(it.image);
    } else {
        painter.setPen(QPen(QColor(192, 0, 0), f.dpi / 72));
        painter.drawRect(it.caption.adjusted(0, -f.gap * 0.15, 0, f.gap * 0.15));
        painter.setPen(Qt::black);
    }
    painter.drawText(it.caption, caption_flags, it.caption_text);
}

} // namespace

QString document::print(QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return cannot_print;
    const page_frame f = frame_for(printer, font_);
    QTextDocument doc;
    lay_out_text(doc, printer, f, memo_, content_.text);
    const int text_pages = qMax(1, doc.pageCount());
    const QRectF last_block = doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    const double y = (content_.text.isEmpty() ? last_block.top() : last_block.bottom()) - (text_pages - 1) * f.height;
    const std::vector<placed> items = place_pictures(content_.pictures, f, text_pages, y, &pages_);

    int from = printer->fromPage();
    int to = printer->toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = pages_;
    }
    to = qMin(to, pages_);
    size_t next_item = 0;
    for (int pg = from - 1; pg <= to - 1; ++pg) {
        if (pg > from - 1 && !printer->newPage()) {
            painter.end();
            return cannot_print;
        }
        if (pg < text_pages) {
            painter.save();
            painter.translate(0, -pg * f.height);
            doc.drawContents(&painter, QRectF(0, pg * f.height, f.width, f.height));
            painter.restore();
        }
        while (next_item < items.size() && items[next_item].page < pg)
            ++next_item;
        for (size_t k = next_item; k < items.size() && items[k].page == pg; ++k)
            paint_picture(painter, items[k], content_.pictures[size_t(items[k].picture)].path, f);
        painter.setFont(f.small);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, f.height, f.width, f.footer), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("%1 / %2").arg(pg + 1).arg(pages_));
    }
    if (!painter.end())
        return cannot_print;
    return {};
}

QString print_to_pdf(const QString& app_dir, const memo_rec& memo, const QString& pdf_path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    prepare_printer(printer, memo);
    document doc(memo, store::load_memo_for_display(app_dir, memo.memo_no));
    const QString error = doc.print(&printer);
    if (!error.isEmpty())
        return error == cannot_print ? cannot_write_pdf.arg(store::native(pdf_path)) : error;
    return {};
}

} // namespace memo_print
