#pragma once
#include "layout/geometry.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QDialog;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

// The shapes every window of the program shares, written once.

// Where a window writes the explanation of the control under the mouse: the
// main window's help line, handed to each window that its opener builds.
using help_line = std::function<void(const QString&)>;

// The explanations of a window's controls, written into its help line when
// the mouse (or the focus) comes to one. Each window chooses which events
// show them; a view's mouse moves arrive on its viewport.
class help_texts : public QObject {
public:
    enum trigger { on_enter = 1, on_mouse_move = 2, on_focus = 4 };
    help_texts(QObject* parent, help_line sink, int triggers);
    // arrow_pointer: showing the text also sets the pointer back to the arrow.
    void add(QWidget* w, const QString& text, bool arrow_pointer = false);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct entry {
        QString text;
        bool arrow_pointer;
    };
    help_line sink_;
    int triggers_;
    QHash<QObject*, entry> entries_;
};

// The design's font "ＭＳ ゴシック" (mapped onto the installed gothic).
QFont gothic_font(double points, bool bold = false);

// A secondary window: its design name, a title bar without buttons and its
// background colour filling the window.
void set_up_dialog(QDialog* dialog, const char* object_name, const QColor& background,
                   Qt::WindowFlags extra_flags = {});
void set_text_colour(QWidget* w, const QColor& colour);

// A control in its box of a layout; a label takes its text's size at the
// box's top-left corner.
void place_in_box(QWidget* w, const geometry::box& b);
void place_label_in_box(QLabel* w, const geometry::box& b);

// A button with its design name, in its place and a line high; never the
// dialog's default button, so Enter in another control does not press it.
QPushButton* new_button(QWidget* parent, const char* name, const QString& text, double left, double top,
                        double width);

// The rows of a window's list: each row's cell texts under fixed headers.
class text_rows_model : public QAbstractTableModel {
public:
    using row = QStringList;
    // count_last: the last column holds counts, right-aligned, under centred headers.
    text_rows_model(QObject* parent, const QStringList& headers, bool count_last = false);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void set_rows(std::vector<row>&& rows);
    void set_cell(int r, int c, const QString& text);

private:
    QStringList headers_;
    bool count_last_;
    std::vector<row> rows_;
};

// A read-only list of whole rows over model that Tab leaves: no row numbers,
// rows a line high, columns as wide as column_twips says.
void set_up_list(QTableView* grid, QAbstractItemModel* model, QAbstractItemView::SelectionMode selection,
                 const std::vector<double>& column_twips);

// A combo box offering names, with an empty text, so that nothing is chosen.
void refill_combo(QComboBox* combo, const QStringList& names);
void blank_combo(QComboBox* combo);

// Enter presses the button that has the focus, and nothing else: the windows
// keep no default button, so Enter in a text box presses nothing. True when
// the key was Enter.
bool enter_presses_focused_button(QWidget* window, const QKeyEvent* e);
