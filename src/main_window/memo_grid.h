#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <array>
#include <vector>

// The rows of Grid1: each row keeps its five cell texts. Texts taken from the
// memo table are shared with it, so a refill of 30000 memos copies no text.
class memo_grid_model : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int columns = 5;
    // The one-twip column that holds each row's memo number.
    static constexpr int memo_no_column = 4;

    explicit memo_grid_model(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void set_headers(const QStringList& texts);
    // Grid rows are 1-based as the design counts them; row 0 is the header.
    void add_row(const QString& tab_text);
    void remove_row(int r);
    void clear();
    using row = std::array<QString, columns>;
    // A row from its cells: a TAB inside a field stays in its own cell.
    void add_row(row&& cells);
    // Room for n rows that will all be filled, its memory made in one call:
    // thirty thousand rows are a thousand pages, and a fault for each costs
    // more than the rows.
    static std::vector<row> room_for(size_t n);
    // Replaces every row at once: one reset instead of one insert a row.
    void set_rows(std::vector<row>&& rows);
    QString cell(int r, int column) const;
    int rows() const { return int(rows_.size()); }

private:
    std::vector<row> rows_;
    QStringList headers_;
};

// Grid1's view. The title column is wider than the grid, so the view's own
// scroll to a clicked cell would move the grid sideways and hide the date
// column. A click never scrolls it sideways; the keyboard does only when it
// moves to another column, and the scroll bar as always.
class memo_grid_view : public QTableView {
    Q_OBJECT
public:
    explicit memo_grid_view(QWidget* parent = nullptr) : QTableView(parent) {}
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool sideways_ = false;
};
