#pragma once
// The controls of the window that finds missing pictures, made alike: each
// with its design name, placed in twips, named for screen readers.
#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QLabel;
class QLineEdit;
class QWidget;

namespace sagasu_controls {

// A row whose last column sorts by its number.
class count_item : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == columnCount() - 1)
            return data(c, Qt::UserRole).toInt() < other.data(c, Qt::UserRole).toInt();
        return QTreeWidgetItem::operator<(other);
    }
};

QLabel* new_label(QWidget* parent, const char* name, const QString& text, double left, double top, double width);
// A text box named for screen readers by its label.
QLineEdit* new_edit(QWidget* parent, const char* name, QLabel* buddy, double top);
// A list of rows with a header, sorted by a click on a column's header.
QTreeWidget* new_list(QWidget* parent, const char* name, QLabel* label, const QStringList& headers, double top,
                      double height);

} // namespace sagasu_controls
