// The grid, its filters and the view pane of the memo in the current row.
#include "main_form.h"

#include "app/fitted_picture.h"
#include "app/messages.h"
#include "app/picture_file.h"
#include "app/platform.h"
#include "app/window_kit.h"
#include "main_window/memo_grid.h"
#include "store/files/data_files.h"
#include "store/notebook/memo_display.h"
#include "store/table/listed_memos.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// Damaged files in the memo folder: what the user is told instead of nothing.
QString damaged_image_list(const QString& path)
{
    return QStringLiteral("画像リスト「%1」が壊れています。読み取れた画像だけを表示します。")
        .arg(store::native(path));
}
QString too_many_pictures(const QString& path, int dropped)
{
    return QStringLiteral("画像リスト「%1」には%2枚を超える画像があります。残りの%3枚は表示しません。")
        .arg(store::native(path))
        .arg(image_capacity)
        .arg(dropped);
}
bool file_exists(const QString& path) { return picture_file::exists(path); }

} // namespace

void Main_form::add_row(int memo_position)
{
    const store::memo_records& memos = book_.memos();
    shown_rows_ += 1;
    // Cells taken from the record, as a refill takes them: a TAB in a
    // hand-made title would otherwise shift the memo number out of its column.
    grid->add_row(memos.versions(), memos.ids()[size_t(memo_position)]);
}

void Main_form::clear_grid()
{
    grid->clear();
    shown_rows_ = 0;
}

void Main_form::grid_refill()
{
    const store::memo_records& memos = book_.memos();
    const store::category_filter filter(Combo1->currentText(), Combo2->currentText());
    const std::vector<int> found = store::filtered_positions(memos, book_.memo_total(), filter, date_filter_);
    std::vector<memo_grid_model::row> rows;
    rows.reserve(found.size());
    for (int i : found)
        rows.push_back(memos.ids()[size_t(i)]);
    marked_words_.clear();
    shown_rows_ = int(rows.size());
    grid->set_rows(memos.versions(), std::move(rows));
}

void Main_form::list_all_memos()
{
    const store::memo_records& memos = book_.memos();
    const auto& ids = memos.ids();
    std::vector<memo_grid_model::row> rows(ids.begin() + 1, ids.begin() + 1 + book_.memo_total());
    date_filter_ = {};
    marked_words_.clear();
    shown_rows_ = int(rows.size());
    grid->set_rows(memos.versions(), std::move(rows));
}

void Main_form::empty_view_pane()
{
    Text1->clear();
    Text2->clear();
    Label3->clear();
    List1->clear();
    clear_picture();
}

void Main_form::set_caption()
{
    setWindowTitle(store::program_title + QStringLiteral(" (") + QString::number(book_.memo_total()) +
                   QStringLiteral("件)"));
}

void Main_form::help(const QString& text) { Text1->setText(text); }

int Main_form::current_row() const
{
    const QModelIndex i = Grid1->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

std::vector<memo_rec> Main_form::listed_memos() const
{
    QStringList cells;
    cells.reserve(grid->rows());
    for (int r = 1; r <= grid->rows(); ++r)
        cells << grid->cell(r, memo_grid_model::memo_no_column);
    return book_.memos_of_cells(cells);
}

QString Main_form::current_memo_no() const
{
    const int r = current_row();
    if (r < 1)
        return {};
    // Read straight from the hidden column: making it current would scroll
    // the grid sideways to a column nobody can see.
    return grid->cell(r, memo_grid_model::memo_no_column);
}

void Main_form::show_picture(const QString& path, bool report)
{
    Image1_picture->show(path, layout_.Image1.width, layout_.Image1.height, report);
}

void Main_form::clear_picture() { Image1_picture->clear(); }

bool Main_form::picture_shown() const { return Image1_picture->shown(); }

geometry::fitted Main_form::shown_picture_size() const { return Image1_picture->size(); }

void Main_form::refit_picture()
{
    if (!Image1_picture->wanted())
        return;
    // The picture at shown_picture_path_: the viewer may have stepped on from
    // the one in the area. A file deleted since it was shown leaves the area
    // empty; one damaged since, too, without a message in the middle of a resize.
    const QString& path = shown_picture_path_;
    if (!file_exists(path))
        clear_picture();
    else if (path == Image1_picture->path())
        Image1_picture->refit(layout_.Image1.width, layout_.Image1.height);
    else
        show_picture(path, false);
}

// Filters.

void Main_form::filter_change()
{
    if (!Combo1->currentText().isEmpty() || !Combo2->currentText().isEmpty() || date_filter_.active())
        grid_refill();
    empty_view_pane();
}

void Main_form::Combo1_Click() { filter_change(); }
void Main_form::Combo2_Click() { filter_change(); }

void Main_form::Command2_Click()
{
    list_all_memos();
    blank_combo(Combo1);
    blank_combo(Combo2);
    empty_view_pane();
}

// View pane.

void Main_form::Grid1_Click()
{
    // Only whether a memo row is current: a hand-made index may hold an
    // untitled memo, and the table position r may be another memo than row r.
    if (!memo_row_selected()) {
        Text2->clear();
        return;
    }
    // The memo shown before keeps no picture here, not even one still on its way.
    clear_picture();
    const store::memo_display memo =
        store::load_memo_for_display(book_.folder(), vvalue::from_text(current_memo_no()));
    if (!memo.text_error.isEmpty())
        show_error(memo.text_error);
    Text2->setPlainText(memo.text);
    mark_found_words();
    List1->clear();
    if (!memo.list_error.isEmpty())
        show_error(memo.list_error);
    // Without a readable list file the view pane keeps the pictures it had.
    if (!memo.list_exists || !memo.list_error.isEmpty()) {
        clear_picture();
        Label3->clear();
        return;
    }
    shown_pictures_ = memo.pictures;
    {
        const QSignalBlocker quiet(List1);
        List1->addItems(store::picture_titles(shown_pictures_));
        mark_found_titles();
        List1->setCurrentRow(-1);
    }
    if (memo.list_dropped > 0)
        show_error(too_many_pictures(memo.list_path, memo.list_dropped));
    else if (memo.list_damaged)
        show_error(damaged_image_list(memo.list_path));
    show_first_picture();
}

void Main_form::show_first_picture()
{
    if (shown_pictures_.empty()) {
        clear_picture();
        Label3->clear();
        return;
    }
    const QString first = shown_pictures_.front().path;
    if (file_exists(first)) {
        {
            // The selection shows the same picture that is loaded just below.
            const QSignalBlocker quiet(List1);
            List1->setCurrentRow(0);
        }
        show_listed_picture(1);
    } else {
        clear_picture();
        platform::message(this, messages::picture_missing(first));
    }
    Label3->setText(first);
    Label3->adjustSize();
}

// Shows picture p of the view pane's pictures, whose file exists. A file that
// cannot be read as a picture is reported once its decode has failed.
void Main_form::show_listed_picture(int p)
{
    set_shown_picture(p, shown_pictures_[size_t(p - 1)].path);
    show_picture(shown_picture_path_);
}

void Main_form::set_shown_picture(int no, const QString& path)
{
    shown_picture_no_ = no;
    shown_picture_path_ = path;
}

void Main_form::Grid1_DblClick() { Command8_Click(); }

void Main_form::List1_Click(int index)
{
    if (index < 0 || size_t(index) >= shown_pictures_.size() || shown_pictures_[size_t(index)].path.isEmpty())
        return;
    const QString path = shown_pictures_[size_t(index)].path;
    if (file_exists(path)) {
        show_listed_picture(index + 1);
        Label3->setText(path);
        Label3->adjustSize();
    } else {
        clear_picture();
        platform::message(this, messages::picture_missing(path));
    }
}

void Main_form::List1_DblClick() { Image1_DblClick(); }

bool Main_form::memo_row_selected() const
{
    const int r = current_row();
    return r >= 1 && r <= shown_rows_;
}
