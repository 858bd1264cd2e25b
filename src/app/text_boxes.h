#pragma once
#include <QLineEdit>
#include <QPlainTextEdit>

class QMimeData;

// The text boxes of every window. They hold plain text only, as the files do,
// and a paste takes the plain text offered, or nothing at all: a clipboard
// that is empty, offers no format or lost its owner pastes nothing and keeps
// the selection. Qt 6.4's own multi-line paste reads the first format of the
// data without asking whether there is one, and crashes on such a clipboard.

// The plain text that pasting source gives; empty when it gives none.
QString pasted_text(const QMimeData* source);

class line_box : public QLineEdit {
    Q_OBJECT
public:
    explicit line_box(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void paste_plain();
};

class plain_text_box : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit plain_text_box(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

protected:
    // Every paste (keys, context menu, middle button) and every drop comes here.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
