/*
 * Keeps pasting to plain text through pasted_text(). line_box routes the paste key and the context
 * menu's paste entry to paste_plain(). plain_text_box filters Qt's MIME insertion hooks through
 * the same function.
 */
#include "app/text_boxes.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

QString pasted_text(const QMimeData* source)
{
    if (!source || !source->hasText())
        return {};
    return source->text();
}

void line_box::paste_plain()
{
    if (isReadOnly())
        return;
    const QString text = pasted_text(QGuiApplication::clipboard()->mimeData());
    // Qt's own paste of nothing would still delete the selection.
    if (!text.isEmpty())
        insert(text);
}

void line_box::keyPressEvent(QKeyEvent* e)
{
    // The paste key is handled before QLineEdit sees it, so Qt's own paste never runs from the
    // keyboard.
    if (e->matches(QKeySequence::Paste)) {
        paste_plain();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void line_box::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    // Qt 6.4 names none of this menu's entries; its paste is known by its text.
    for (QAction* a : menu->actions()) {
        // Only the part before the tab, without the shortcut, is compared with Qt's translated
        // label, so the match holds under an installed translation.
        if (a->text().section(QLatin1Char('\t'), 0, 0) != QLineEdit::tr("&Paste"))
            continue;
        a->setObjectName(QStringLiteral("edit-paste"));
        // Drops Qt's own paste connection before paste_plain is connected, so one click triggers
        // only the plain paste.
        a->disconnect();
        connect(a, &QAction::triggered, this, &line_box::paste_plain);
    }
    // The menu deletes itself once closed, because popup() returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

bool plain_text_box::canInsertFromMimeData(const QMimeData* source) const
{
    return !isReadOnly() && !pasted_text(source).isEmpty();
}

void plain_text_box::insertFromMimeData(const QMimeData* source)
{
    const QString text = pasted_text(source);
    if (!isReadOnly() && !text.isEmpty())
        insertPlainText(text);
}
