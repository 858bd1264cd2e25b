#include "memo_grid.h"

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

memo_grid_model::row memo_grid_model::make_row(QString text)
{
    row r;
    r.text = std::move(text);
    int c = 0;
    r.start[0] = 0;
    for (int i = 0; i < r.text.size() && c < columns - 1; ++i)
        if (r.text.at(i) == QLatin1Char('\t'))
            r.start[++c] = i + 1;
    // Cells past the last TAB are empty.
    for (int k = c + 1; k < columns; ++k)
        r.start[k] = int(r.text.size()) + 1;
    r.start[columns] = int(r.text.size()) + 1;
    return r;
}

void memo_grid_model::add_row(const QString& tab_text)
{
    const int n = int(rows_.size());
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(make_row(tab_text));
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

void memo_grid_model::set_rows(std::vector<QString>&& tab_texts)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(tab_texts.size());
    for (QString& t : tab_texts)
        rows_.push_back(make_row(std::move(t)));
    endResetModel();
}

QString memo_grid_model::cell(int r, int column) const
{
    if (r < 1 || r > int(rows_.size()) || column < 0 || column >= columns)
        return {};
    const row& w = rows_[size_t(r - 1)];
    const int b = w.start[column];
    const int e = w.start[column + 1] - 1;   // the TAB (or end) after the cell
    if (b > w.text.size())
        return {};
    // The last column keeps everything after its TAB.
    if (column == columns - 1)
        return w.text.mid(b);
    return w.text.mid(b, e - b);
}
