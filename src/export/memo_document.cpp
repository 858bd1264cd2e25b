#include "memo_document.h"

#include "reduced_picture.h"
#include "store/data_files.h"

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

document::document(const memo_rec& memo, export_source::memo_content content, const QFont& font)
    : memo_(memo), content_(std::move(content)), font_(font)
{
}

void prepare_printer(QPrinter& printer, const memo_rec& memo)
{
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(memo.title);
    printer.setCreator(QStringLiteral("ペリオ"));
}

QString document::print(QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return cannot_print;
    const QRectF area = printer->pageRect(QPrinter::DevicePixel);
    const double dpi = printer->resolution();
    const double width = area.width();

    QFont small = font_;
    small.setPointSizeF(font_.pointSizeF() * 0.8);
    const QFontMetricsF small_metrics(small, printer);
    const double footer = small_metrics.height() * 2;
    const double height = area.height() - footer;
    const double gap = QFontMetricsF(font_, printer).height();

    // Heading and text, laid out in pages of the printable height.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(printer);
    doc.setDefaultFont(font_);
    doc.setDocumentMargin(0);
    doc.setPageSize(QSizeF(width, height));
    QTextCursor cur(&doc);
    QTextCharFormat meta;
    meta.setFont(small);
    QTextBlockFormat block;
    cur.setBlockFormat(block);
    cur.insertText(memo_.date + QStringLiteral("　　") + categories_line(memo_), meta);
    QTextCharFormat title;
    QFont title_font = font_;
    title_font.setPointSizeF(font_.pointSizeF() * 1.6);
    title_font.setBold(true);
    title.setFont(title_font);
    // Block margins are in screen pixels; the layout scales them to the printer.
    QTextBlockFormat title_block;
    title_block.setTopMargin(6);
    title_block.setBottomMargin(12);
    title_block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                            QTextLength(QTextLength::PercentageLength, 100));
    cur.insertBlock(title_block);
    cur.insertText(memo_.title, title);
    QTextCharFormat body;
    body.setFont(font_);
    cur.insertBlock(QTextBlockFormat());
    cur.insertText(content_.text, body);
    const int text_pages = qMax(1, doc.pageCount());
    const double text_end = doc.documentLayout()->blockBoundingRect(doc.lastBlock()).bottom();
    double y = text_end - (text_pages - 1) * height;
    if (content_.text.isEmpty())
        y = doc.documentLayout()->blockBoundingRect(doc.lastBlock()).top() - (text_pages - 1) * height;

    // The pictures follow, each with its title below it.
    std::vector<placed> items;
    int page = text_pages - 1;
    const int caption_flags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    for (size_t p = 0; p < content_.pictures.size(); ++p) {
        const export_source::picture_entry& e = content_.pictures[p];
        placed it;
        it.picture = int(p);
        QSizeF size;
        if (e.path.isEmpty() || !QFileInfo(e.path).isFile()) {
            it.what = placed::missing;
        } else {
            const QSize natural = export_picture::natural_size(e.path);
            if (natural.isValid())
                size = QSizeF(natural) * (dpi / screen_dpi);
            else
                it.what = placed::unreadable;
        }
        if (it.what == placed::shown) {
            it.caption_text = e.title;
        } else {
            it.caption_text = (it.what == placed::missing ? missing_mark : unreadable_mark) + QLatin1Char('\n');
            if (!e.title.isEmpty())
                it.caption_text += e.title + QLatin1Char('\n');
            it.caption_text += store::native(e.path);
            size = QSizeF(width, 0);
        }
        const double caption_h =
            it.caption_text.isEmpty()
                ? 0
                : small_metrics.boundingRect(QRectF(0, 0, width, 1e9), caption_flags, it.caption_text).height() +
                      gap * 0.3;
        const double room = height - caption_h - gap;
        if (size.width() > width)
            size *= width / size.width();
        if (size.height() > room && room > 0)
            size *= room / size.height();
        const double needed = gap + size.height() + caption_h;
        if (y > 0 && y + needed > height) {
            ++page;
            y = 0;
        }
        it.page = page;
        it.image = QRectF(0, y + gap, size.width(), size.height());
        it.caption = QRectF(0, y + gap + size.height() + (caption_h > 0 ? gap * 0.3 : 0), width, caption_h);
        y += needed;
        items.push_back(it);
    }
    pages_ = page + 1;

    int from = printer->fromPage();
    int to = printer->toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = pages_;
    }
    to = qMin(to, pages_);
    bool first = true;
    size_t next_item = 0;
    for (int pg = from - 1; pg <= to - 1; ++pg) {
        if (!first && !printer->newPage()) {
            painter.end();
            return cannot_print;
        }
        first = false;
        if (pg < text_pages) {
            painter.save();
            painter.translate(0, -pg * height);
            doc.drawContents(&painter, QRectF(0, pg * height, width, height));
            painter.restore();
        }
        while (next_item < items.size() && items[next_item].page < pg)
            ++next_item;
        for (size_t k = next_item; k < items.size() && items[k].page == pg; ++k) {
            const placed& it = items[k];
            painter.setFont(small);
            painter.setPen(Qt::black);
            if (it.what == placed::shown) {
                const double longer = qMax(it.image.width(), it.image.height()) * qMin(1.0, picture_dpi / dpi);
                const export_picture::reduced pic =
                    export_picture::load(content_.pictures[size_t(it.picture)].path, int(std::ceil(longer)));
                if (pic.ok())
                    painter.drawImage(it.image, pic.image);
                else
                    painter.drawRect(it.image);
            } else {
                painter.setPen(QPen(QColor(192, 0, 0), dpi / 72));
                painter.drawRect(it.caption.adjusted(0, -gap * 0.15, 0, gap * 0.15));
                painter.setPen(Qt::black);
            }
            painter.drawText(it.caption, caption_flags, it.caption_text);
        }
        painter.setFont(small);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, height, width, footer), Qt::AlignHCenter | Qt::AlignBottom,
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
    document doc(memo, export_source::load_memo(app_dir, memo.memo_no));
    const QString error = doc.print(&printer);
    if (!error.isEmpty())
        return error == cannot_print ? cannot_write_pdf.arg(store::native(pdf_path)) : error;
    return {};
}

} // namespace memo_print
