#pragma once
#include "store/table/memo_records.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <vector>

// The rows of Grid1: each row is a version of a memo record, which never
// changes, so a row shows what its memo held when it was listed whatever the
// table does later. Cells are decoded for the rows in view only.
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
    using versions = std::shared_ptr<store::memo_versions>;
    using row = store::memo_versions::id;
    void add_row(const versions& v, row r);
    void clear();
    // Replaces every row at once: one reset instead of one insert a row.
    void set_rows(const versions& v, std::vector<row>&& rows);
    QString cell(int r, int column) const;
    int rows() const { return int(rows_.size()); }

private:
    void take_versions(const versions& v);
    versions v_;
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

signals:
    // Up, Down, PageUp, PageDown, Home or End made another row current.
    void row_browsed();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Home and End go to the first and the last memo, as in a list.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool sideways_ = false;
};
