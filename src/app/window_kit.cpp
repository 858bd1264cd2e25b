#include "app/window_kit.h"

#include "app/platform.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

QFont gothic_font(double points, bool bold)
{
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void set_up_dialog(QDialog* dialog, const char* object_name, const QColor& background, Qt::WindowFlags extra_flags)
{
    dialog->setObjectName(QLatin1String(object_name));
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | extra_flags);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, background);
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);
}

void set_text_colour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

void refill_combo(QComboBox* combo, const QStringList& names)
{
    combo->clear();
    combo->addItems(names);
    blank_combo(combo);
}

void blank_combo(QComboBox* combo)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

bool enter_presses_focused_button(QWidget* window, const QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(window->focusWidget()); b && b->isEnabled())
        b->click();
    return true;
}

help_texts::help_texts(QObject* parent, help_line sink, int triggers)
    : QObject(parent), sink_(std::move(sink)), triggers_(triggers)
{
}

void help_texts::add(QWidget* w, const QString& text, bool arrow_pointer)
{
    entries_.insert(w, {text, arrow_pointer});
    if (triggers_ & on_mouse_move)
        w->setMouseTracking(true);
    w->installEventFilter(this);
}

bool help_texts::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    const bool shows = ((triggers_ & on_enter) && type == QEvent::Enter) ||
                       ((triggers_ & on_mouse_move) && type == QEvent::MouseMove) ||
                       ((triggers_ & on_focus) && type == QEvent::FocusIn);
    if (!shows)
        return false;
    const auto it = entries_.constFind(watched);
    if (it == entries_.cend())
        return false;
    if (sink_)
        sink_(it->text);
    if (it->arrow_pointer)
        platform::set_pointer(platform::pointer::arrow);
    return false;
}
