// Build tool: writes the user manual's two forms from its one source.
//
//   make_manual SOURCE RTF_OUT HTML_OUT
//
// The source is UTF-8 text: a line "# " gives the title, "## " a heading,
// "- " a list item; any other non-blank line is a paragraph. The RTF form is
// manual.wri, handed to the desktop's word processor; the HTML form is what
// the program's own manual window shows. Both come from the same lines, so
// they never disagree.
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

enum class kind { title, heading, item, paragraph };

struct block {
    kind k;
    QString text;
};

QList<block> parse(const QString& source)
{
    QList<block> blocks;
    for (QString line : source.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1String("## ")))
            blocks.append({kind::heading, line.mid(3)});
        else if (line.startsWith(QLatin1String("# ")))
            blocks.append({kind::title, line.mid(2)});
        else if (line.startsWith(QLatin1String("- ")))
            blocks.append({kind::item, line.mid(2)});
        else
            blocks.append({kind::paragraph, line});
    }
    return blocks;
}

// Plain ASCII stays readable; everything else is a \u escape (a signed 16-bit
// value, as RTF wants) with "?" for readers that cannot show it.
QByteArray rtf_text(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(short(u))) + '?';
        }
    }
    return out;
}

QByteArray to_rtf(const QList<block>& blocks)
{
    QString title;
    for (const block& b : blocks)
        if (b.k == kind::title && title.isEmpty())
            title = b.text;
    QByteArrayList lines = {
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1",
        "{\\fonttbl{\\f0\\fmodern\\fcharset128 MS Gothic;}}",
        "{\\info{\\title " + rtf_text(title) + "}}",
        "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440",
        "\\f0\\fs21",
    };
    for (const block& b : blocks) {
        const QByteArray t = rtf_text(b.text);
        switch (b.k) {
        case kind::title:
            lines << "\\pard\\qc\\sa240\\b\\fs32 " + t + "\\b0\\fs21\\par";
            break;
        case kind::heading:
            lines << "\\pard\\sb240\\sa120\\b\\fs24 " + t + "\\b0\\fs21\\par";
            break;
        case kind::item:
            lines << "\\pard\\fi-210\\li420\\sa60 " + rtf_text(QStringLiteral("・")) + "\\tab " + t + "\\par";
            break;
        case kind::paragraph:
            lines << "\\pard\\sa120 " + t + "\\par";
            break;
        }
    }
    lines << "}";
    return lines.join("\r\n") + "\r\n";
}

QString to_html(const QList<block>& blocks)
{
    QString title;
    for (const block& b : blocks)
        if (b.k == kind::title && title.isEmpty())
            title = b.text;
    QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<title>%1</title>\n</head>\n<body>\n")
                      .arg(title.toHtmlEscaped());
    bool in_list = false;
    for (const block& b : blocks) {
        if (in_list && b.k != kind::item) {
            out += QLatin1String("</ul>\n");
            in_list = false;
        }
        const QString t = b.text.toHtmlEscaped();
        switch (b.k) {
        case kind::title:
            out += QStringLiteral("<h1>%1</h1>\n").arg(t);
            break;
        case kind::heading:
            out += QStringLiteral("<h2>%1</h2>\n").arg(t);
            break;
        case kind::item:
            if (!in_list)
                out += QLatin1String("<ul>\n");
            in_list = true;
            out += QStringLiteral("<li>%1</li>\n").arg(t);
            break;
        case kind::paragraph:
            out += QStringLiteral("<p>%1</p>\n").arg(t);
            break;
        }
    }
    if (in_list)
        out += QLatin1String("</ul>\n");
    // Nothing after the last tag: QTextDocument would add it to the last
    // paragraph as a space.
    out += QLatin1String("</body></html>");
    return out;
}

bool write(const char* path, const QByteArray& data)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "make_manual: cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_manual SOURCE RTF_OUT HTML_OUT\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QList<block> blocks = parse(QString::fromUtf8(source.readAll()));
    if (blocks.isEmpty() || blocks.first().k != kind::title) {
        std::fprintf(stderr, "make_manual: %s must start with a title line \"# \"\n", argv[1]);
        return 1;
    }
    return write(argv[2], to_rtf(blocks)) && write(argv[3], to_html(blocks).toUtf8()) ? 0 : 1;
}
