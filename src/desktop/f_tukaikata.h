#pragma once
#include <QDialog>

class QPushButton;
class QTextBrowser;

// The user manual in a window of the program's own, for a desktop that has
// no application for manual.wri. Read-only; 閉じる or Esc closes it. It is
// not modal: like a manual opened by another program, it may stay open
// while the notebook is used.
class F_tukaikata : public QDialog {
    Q_OBJECT
public:
    explicit F_tukaikata(QWidget* owner);

    // The manual as this window shows it (HTML, built from the manual's source).
    static QString manual_html();

private:
    QTextBrowser* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
};
