/*
 * Shared helpers that every window uses to set itself up as a dialog, place controls by twips,
 * fill read-only lists and show help lines. text_rows_model keeps its rows in a vector: set_rows
 * replaces the whole vector inside a model reset, and set_cell changes one cell and reports only
 * that index. help_texts installs itself as an event filter on each widget added to it and looks
 * the watched object up in its hash. On a match it passes that entry's text to the sink, and it
 * never consumes the event.
 */
#include "app/window_kit.h"

#include "app/platform.h"
#include "app/twips.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

QFont gothic_font(double points, bool bold)
{
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons; extra_flags are or'ed in. Auto-fill is needed for the palette's Window colour
// to be painted at all.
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

void place_in_box(QWidget* w, const geometry::box& b) { twips::place(w, b.left, b.top, b.width, b.height); }

// adjustSize runs first so the label takes its text's size. Only the box's top-left corner is
// used; its width and height are ignored.
void place_label_in_box(QLabel* w, const geometry::box& b)
{
    w->adjustSize();
    twips::move(w, b.left, b.top);
}

text_rows_model::text_rows_model(QObject* parent, const QStringList& headers, bool count_last)
    : QAbstractTableModel(parent), headers_(headers), count_last_(count_last)
{
}

// A flat table: no index has child rows.
int text_rows_model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int text_rows_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant text_rows_model::data(const QModelIndex& index, int role) const
{
    // An index past the current rows yields an empty value.
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const row& cells = rows_[size_t(index.row())];
    // A row shorter than the headers leaves its extra columns empty. With three headers and a
    // two-text row, column 2 returns an empty value.
    if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && index.column() < cells.size())
        return cells.at(index.column());
    // Only the last column is right-aligned: with three headers, column 2.
    if (role == Qt::TextAlignmentRole && count_last_ && index.column() == headers_.size() - 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant text_rows_model::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_.at(section);
    // The centred alignment is returned for every horizontal section, not just the last.
    if (o == Qt::Horizontal && role == Qt::TextAlignmentRole && count_last_)
        return int(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, o, role);
}

// A reset rather than insert signals, so views drop their selection and re-read everything.
void text_rows_model::set_rows(std::vector<row>&& rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// r must be an existing row and c a column inside that row's list. Only that one cell is reported
// as changed.
void text_rows_model::set_cell(int r, int c, const QString& text)
{
    rows_[size_t(r)][c] = text;
    emit dataChanged(index(r, c), index(r, c));
}

void set_up_list(QTableView* grid, QAbstractItemModel* model, QAbstractItemView::SelectionMode selection,
                 const std::vector<double>& column_twips)
{
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(selection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    // Row height is the font's line height plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // Columns past column_twips keep their default width. An entry of 1440 twips becomes 96 px at
    // 96 dpi.
    for (size_t c = 0; c < column_twips.size(); ++c)
        grid->setColumnWidth(int(c), twips::to_px(column_twips[c]));
}

QPushButton* new_button(QWidget* parent, const char* name, const QString& text, double left, double top,
                        double width)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    // A line high is 420 twips, 28 px at 96 dpi.
    twips::place(b, left, top, width, 420);
    return b;
}

void refill_combo(QComboBox* combo, const QStringList& names)
{
    combo->clear();
    combo->addItems(names);
    // Adding items to an empty combo makes the first one current, so the combo is blanked
    // afterwards.
    blank_combo(combo);
}

void blank_combo(QComboBox* combo)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

bool enter_presses_focused_button(QWidget* window, const QKeyEvent* e)
{
    // Any other key is left to the caller.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(window->focusWidget()); b && b->isEnabled())
        b->click();
    // Returns true for Enter even when no enabled button has focus, so the key presses nothing
    // else.
    return true;
}

help_texts::help_texts(QObject* parent, help_line sink, int triggers)
    : QObject(parent), sink_(std::move(sink)), triggers_(triggers)
{
}

void help_texts::add(QWidget* w, const QString& text, bool arrow_pointer)
{
    // Adding the same widget again replaces its entry, and the filter is installed on each call.
    entries_.insert(w, {text, arrow_pointer});
    // Mouse tracking delivers moves without a button held down.
    if (triggers_ & on_mouse_move)
        w->setMouseTracking(true);
    w->installEventFilter(this);
}

// Returns false in every case, so the watched widget still handles the event itself.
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
