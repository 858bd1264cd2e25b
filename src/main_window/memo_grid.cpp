#include "memo_grid.h"

#include <QScrollBar>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

memo_grid_model::memo_grid_model(QObject* parent) : QAbstractTableModel(parent) {}

int memo_grid_model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int memo_grid_model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant memo_grid_model::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cell(index.row() + 1, index.column());
}

QVariant memo_grid_model::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < headers_.size() ? headers_.at(section) : QString();
    if (role == Qt::TextAlignmentRole && section < 4)
        return int(Qt::AlignCenter);
    return {};
}

void memo_grid_model::set_headers(const QStringList& texts)
{
    headers_ = texts;
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void memo_grid_model::add_row(const QString& tab_text)
{
    const int n = int(rows_.size());
    beginInsertRows(QModelIndex(), n, n);
    // Cells past the last TAB are empty; the last cell keeps any further TABs.
    row cells;
    qsizetype start = 0;
    for (int c = 0; c < columns; ++c) {
        const qsizetype tab = c < columns - 1 ? tab_text.indexOf(QLatin1Char('\t'), start) : -1;
        if (start > tab_text.size())
            break;
        cells[size_t(c)] = tab < 0 ? tab_text.mid(start) : tab_text.mid(start, tab - start);
        start = tab < 0 ? tab_text.size() + 1 : tab + 1;
    }
    rows_.push_back(std::move(cells));
    endInsertRows();
}

void memo_grid_model::add_row(row&& cells)
{
    const int n = int(rows_.size());
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(std::move(cells));
    endInsertRows();
}

void memo_grid_model::remove_row(int r)
{
    if (r < 1 || r > int(rows_.size()))
        return;
    beginRemoveRows(QModelIndex(), r - 1, r - 1);
    rows_.erase(rows_.begin() + (r - 1));
    endRemoveRows();
}

void memo_grid_model::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

std::vector<memo_grid_model::row> memo_grid_model::room_for(size_t n)
{
    std::vector<row> rows;
    rows.reserve(n);
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(rows.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(rows.data() + n)) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    return rows;
}

void memo_grid_model::set_rows(std::vector<row>&& rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // A filtered refill reserves room for every memo; the rest goes back.
    rows_.shrink_to_fit();
    endResetModel();
}

QString memo_grid_model::cell(int r, int column) const
{
    if (r < 1 || r > int(rows_.size()) || column < 0 || column >= columns)
        return {};
    return rows_[size_t(r - 1)][size_t(column)];
}

void memo_grid_view::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A click makes its cell current without scrolling and scrolls to it a
    // moment later; only a move to another column by the keyboard scrolls
    // sideways here.
    sideways_ = previous.isValid() && current.column() != previous.column();
    QTableView::currentChanged(current, previous);
    sideways_ = false;
}

void memo_grid_view::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (sideways_) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* across = horizontalScrollBar();
    const int kept = across->value();
    QTableView::scrollTo(index, hint);
    across->setValue(kept);
}
