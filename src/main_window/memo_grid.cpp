/*
 * Shows memo rows in a table without copying their text: the model holds a shared memo_versions
 * object and a list of row ids into it, and decodes a cell only when the view asks for it. Rows
 * arrive either all at once through set_rows, which also swaps in the versions object, or one at a
 * time through add_row, which first carries every listed row over into the versions object it is
 * given. The view tweaks Qt's key handling and scrolling so that row moves by key emit row_browsed
 * and only a keyboard column change scrolls sideways.
 */
#include "memo_grid.h"

#include <QKeyEvent>
#include <QScrollBar>

memo_grid_model::memo_grid_model(QObject* parent) : QAbstractTableModel(parent) {}

int memo_grid_model::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int memo_grid_model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant memo_grid_model::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Qt rows count from 0 and cell counts from 1, so Qt row 0 reads cell row 1, which is
    // rows_[0].
    return cell(index.row() + 1, index.column());
}

QVariant memo_grid_model::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < headers_.size() ? headers_.at(section) : QString();
    // Only the first four headers are centred; column 4 keeps the default alignment.
    if (role == Qt::TextAlignmentRole && section < 4)
        return int(Qt::AlignCenter);
    return {};
}

void memo_grid_model::set_headers(const QStringList& texts)
{
    headers_ = texts;
    // All five sections are reported changed, whether or not texts has five entries.
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void memo_grid_model::take_versions(const versions& v)
{
    // A row id only has meaning inside the versions object that issued it, so on a new object each
    // listed row's record is read from the old one and added to the new one. While v_ is still
    // null there is nothing to carry over.
    if (v == v_)
        return;
    // The table was read again: rows still listed are taken over as they are.
    if (v_)
        for (row& r : rows_)
            r = v->add(v_->record(r));
    v_ = v;
}

void memo_grid_model::add_row(const versions& v, row r)
{
    // Called before the push, so the existing rows and the new row r all belong to v.
    take_versions(v);
    const int n = int(rows_.size());
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(r);
    endInsertRows();
}

void memo_grid_model::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void memo_grid_model::set_rows(const versions& v, std::vector<row>&& rows)
{
    beginResetModel();
    // No carrying over here: every row is replaced, so the old ids are dropped with the old
    // object.
    v_ = v;
    rows_ = std::move(rows);
    // A filtered refill reserves room for every memo; the rest goes back.
    rows_.shrink_to_fit();
    endResetModel();
}

QString memo_grid_model::cell(int r, int column) const
{
    // Row 0 (the header) and any out-of-range row or column give an empty string.
    if (r < 1 || r > int(rows_.size()) || column < 0 || column >= columns)
        return {};
    // The columns follow the index's first five fields.
    return v_->text(rows_[size_t(r - 1)], store::index_field(column));
}

void memo_grid_view::keyPressEvent(QKeyEvent* e)
{
    // Read before the base class moves the current cell, so the move can be detected afterwards.
    const int before = currentIndex().row();
    QTableView::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // A key that leaves the row unchanged emits nothing, for example Up on the first row.
        if (currentIndex().isValid() && currentIndex().row() != before)
            emit row_browsed();
        break;
    default:
        break;
    }
}

QModelIndex memo_grid_view::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // With Control added, QTableView's Home and End change row as well, not only column within the
    // current row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void memo_grid_view::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A click makes its cell current without scrolling and scrolls to it a
    // moment later; only a move to another column by the keyboard scrolls
    // sideways here.
    sideways_ = previous.isValid() && current.column() != previous.column();
    QTableView::currentChanged(current, previous);
    // Cleared right after the base call, so the delayed scroll a click makes still goes through
    // the branch below that keeps the horizontal position.
    sideways_ = false;
}

void memo_grid_view::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (sideways_) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* across = horizontalScrollBar();
    // Vertical scrolling happens as usual; the horizontal bar is put back where it was.
    const int kept = across->value();
    QTableView::scrollTo(index, hint);
    across->setValue(kept);
}
