/*
 * Builds the labels, line edits and lists used by the picture-search window at fixed places. Each
 * edit or list takes its accessible name from its label and becomes that label's buddy.
 */
#include "missing_pictures/sagasu_controls.h"

#include "app/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace sagasu_controls {

QLabel* new_label(QWidget* parent, const char* name, const QString& text, double left, double top, double width)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Every label has the same height of 300.
    twips::place(l, left, top, width, 300);
    return l;
}

QLineEdit* new_edit(QWidget* parent, const char* name, QLabel* buddy, double top)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The label text serves as the accessible name, and the label points to the edit as its buddy.
    e->setAccessibleName(buddy->text());
    buddy->setBuddy(e);
    // Every edit sits at the same left edge and width; only its top varies.
    twips::place(e, 1560, top, 6720, 360);
    return e;
}

QTreeWidget* new_list(QWidget* parent, const char* name, QLabel* label, const QStringList& headers, double top,
                      double height)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setAccessibleName(label->text());
    label->setBuddy(t);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHeaderLabels(headers);
    // Column 0 takes the spare width and the others fit their contents. The list starts sorted
    // ascending on column 0.
    t->header()->setStretchLastSection(false);
    t->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headers.size(); ++c)
        t->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    t->sortByColumn(0, Qt::AscendingOrder);
    t->setSortingEnabled(true);
    twips::place(t, 120, top, 10080, height);
    return t;
}

} // namespace sagasu_controls
