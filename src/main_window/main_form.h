#pragma once
#include "layout/geometry.h"
#include "store/calendar/memo_dates.h"
#include "store/pictures/image_list.h"
#include "store/book/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/picture_paths.h"
#include "store/table/state.h"
#include "trash/file_notices.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUrl>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class F_gensun;
class F_insatu;
class F_kakidasi;
class F_gomi;
class F_karenda;
class F_kinyu;
class F_matome;
class F_sagasu;
class F_sakujo;
class F_torikomi;
class F_zenbun;
namespace pictures {
struct picture_caches;
}
class QAction;
class QFileSystemWatcher;
class QTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class category_editor;
class fitted_picture;
class memo_grid_model;
struct category_list_access;

// The main window: the program starts with it and ends when it closes. It
// opens every other window, giving each what it needs, and refreshes its own
// grid, filters, view pane and caption from what each one tells it.
class Main_form : public QMainWindow {
    Q_OBJECT
public:
    // app_dir: the notebook folder; empty means the folder notebook_folder() chooses.
    // caches: the run's pictures in memory, which this window and the windows
    // it opens share; they outlive the window.
    Main_form(const QString& app_dir, pictures::picture_caches& caches);
    ~Main_form() override;

    // Start-up. False when the program must end at once (another instance
    // runs, or a data file cannot be taken whole); then no file was written.
    bool Form_Load();
    // Shut-down: writes the settings, index and both category files once and
    // ends the program.
    void shut_down();
    bool ended() const { return ended_; }
    // The notebook this window owns. The windows it opens get only what they
    // read and hand back what they change; this window applies it through
    // the notebook's operations.
    store::notebook& notebook() { return book_; }
    const store::notebook& notebook() const { return book_; }

    // The windows this one opens, each built with what it needs and connected
    // to this window's refresh. The handlers exec() them; tests may show them.
    // new_editor sets the shared edit_mode first, as 登録 and 訂正 do.
    std::unique_ptr<F_kinyu> new_editor(edit_mode mode);
    std::unique_ptr<F_sakujo> new_deletion();
    std::unique_ptr<F_zenbun> new_search();
    std::unique_ptr<category_editor> new_category_editor(int level);
    std::unique_ptr<F_gensun> new_viewer();
    std::unique_ptr<F_sagasu> new_missing_picture_search();
    // The web album of the memos the grid lists now, in its order.
    std::unique_ptr<F_kakidasi> new_export();
    // The print preview of the memo whose row is current, as 訂正 finds it;
    // nullptr when no memo row is current.
    std::unique_ptr<F_insatu> new_print_preview();
    std::unique_ptr<F_gomi> new_trash();
    // 写真からメモを作る.
    std::unique_ptr<F_torikomi> new_import();
    // 画像をメモ帳にまとめる for the memos the grid lists; nullptr, after a
    // message, when it lists none.
    std::unique_ptr<F_matome> new_consolidation();
    // The calendar, on today's month, with the notebook's counts by date.
    std::unique_ptr<F_karenda> new_calendar();
    // The clock of この日の思い出 (tests set a fixed one before Form_Load).
    void set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // A command of the ﾌｧｲﾙ menu, placed above 終了 after those added before.
    QAction* add_file_command(const char* object_name, const QString& text, const std::function<void()>& run);

    // Grid operations. Rows are 1-based; shown_rows() follows every change.
    void add_row(int memo_position);
    int shown_rows() const { return shown_rows_; }
    void clear_grid();
    void grid_refill();          // under the two filter texts
    void list_all_memos();       // every memo, whatever the filters
    void empty_view_pane();
    void set_caption();
    void help(const QString& text);
    int current_row() const;     // 0 when no memo row is current
    QString current_memo_no() const;   // the hidden memo-number cell of the current row
    std::vector<memo_rec> listed_memos() const;   // the memos of the grid's rows, in their order

    // The picture area. show_picture asks for the file fitted into the area's
    // available size, never enlarged; it comes decoded in the background, a
    // preview first where the file has one. It does not check that the file
    // exists (callers report a missing file themselves); a file that cannot be
    // read as a picture is reported when `report` is set, and the area then
    // shows no picture.
    void show_picture(const QString& path, bool report = true);
    void clear_picture();
    // A picture (its preview or itself) is in the area.
    bool picture_shown() const;
    // Fits shown_picture_path() again into the area, when a picture is shown or coming.
    void refit_picture();
    // The picture shown now: its place in the memo's list (0: none chosen
    // from it) and its file. The viewer steps it on.
    int shown_picture_no() const { return shown_picture_no_; }
    const QString& shown_picture_path() const { return shown_picture_path_; }
    void set_shown_picture(int no, const QString& path);
    // The pictures of the memo the view pane shows; List1 lists their titles.
    const store::image_list& shown_pictures() const { return shown_pictures_; }
    // Size of the shown picture in twips, and whether it is scaled down.
    geometry::fitted shown_picture_size() const;

    // Filters. The date filter (a day, a month, 日付なし, この日の思い出)
    // narrows the grid together with the two combo texts.
    void show_dates(const store::date_filter& dates);
    const store::date_filter& date_filter() const { return date_filter_; }
    void Combo1_Click();
    void Combo2_Click();
    void Command2_Click();
    // View pane and its commands.
    void Grid1_Click();
    void Grid1_DblClick();
    void List1_Click(int index);
    void List1_DblClick();
    void Image1_DblClick();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    // Menus.
    void Menu_zenbun_Click();
    void Menu_basyo_Click();
    void Menu_hinsyu_Click();
    void menu_tukaikata_Click();
    void Menu_sagasu_Click();   // 見つからない画像を探す
    void Menu_kakidasi_Click();
    void Menu_insatu_Click();
    void Menu_gomi_Click();
    void Menu_karenda_Click();
    void Menu_omoide_Click();   // この日の思い出
    // Layout and splitter; y is a client coordinate in twips.
    void Form_Resize();
    void Form_MouseMove(double y);
    void Form_MouseDown();
    void Form_MouseUp(double y);
    bool splitter_dragging() const { return splitter_dragging_; }
    // Where the controls stand now, in twips; Image1 is the picture area.
    const geometry::main_layout& layout() const { return layout_; }
    // The window's own surface, under all controls.
    QWidget* form_surface() const { return surface; }

    // The window's outer size and the grid's height in twips, as the design measures them.
    double outer_width() const;
    double outer_height() const;
    double grid_height() const;
    void set_outer_size(double width, double height);
    void set_grid_height(double g);
    void place_controls();

signals:
    // Emitted once the data files are written; the application quits on it.
    void program_ended();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_filters();
    void build_grid();
    void build_view_pane();
    void build_commands();
    void build_menus();
    void build_file_commands();
    void connect_handlers();
    void connect_help_texts();
    bool surface_event(QEvent* e);
    bool control_event(QObject* watched, QEvent* e);

    void centre_on_screen();
    void apply_saved_geometry();
    store::window_values window_values() const;
    void show_error(const QString& message);
    // Conflict copies of the data files offered for a merge, at start-up and
    // when the folder changes; true when the notebook took something.
    // first_look: the copies found by a look already made.
    bool offer_merges(std::optional<std::vector<store::conflict_copy>> first_look = std::nullopt);
    void watch_notebook_folder();
    void look_for_new_copies();
    void apply_layout();
    void place_image();
    void filter_change();
    bool memo_row_selected() const;
    void show_first_picture();
    void show_listed_picture(int p);
    void open_editor(const QString& wait_text, edit_mode mode);
    std::function<void(const QString&)> help_sink();

    // What the windows it opens tell it.
    store::save_result save_memo(const store::memo_fields& fields, int edit_row);
    void delete_memo(QWidget* asking, const QString& memo_no_cell);
    void search_started();
    category_list_access category_list(int level);
    void category_list_closed(int level);
    void category_memos_deleted();
    void viewer_closed_on(const QString& path);
    void path_map_kept(const store::path_map& map);
    void memos_changed();
    void pictures_dropped(const QList<QUrl>& urls);
    void show_write_notices();
    // The memos of this day in earlier years, told once at start-up.
    void note_this_day();
    // The words of the last search, marked in the memo shown from its result.
    void words_searched(const QStringList& words) { marked_words_ = words; }
    void mark_found_words();
    void mark_found_titles();
    index_reloader reload_index();

    QString app_dir_;
    store::notebook book_;
    int shown_rows_ = 0;
    int shown_picture_no_ = 0;
    QString shown_picture_path_;
    pictures::picture_caches& caches_;
    store::image_list shown_pictures_;
    QWidget* surface = nullptr;
    double grid_height_ = geometry::main_design_grid_height;
    bool ended_ = false;
    bool splitter_dragging_ = false;
    geometry::main_layout layout_;
    store::date_filter date_filter_;
    QStringList marked_words_;
    std::function<QDateTime()> clock_;
    QFileSystemWatcher* folder_watcher_ = nullptr;
    QTimer* merge_look_ = nullptr;
    QSet<QString> merges_left_;          // copies whose merge was cancelled in this run
    QStringList merge_refusals_told_;

    // Controls, named as in the design.
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* Command2 = nullptr;
    QTableView* Grid1 = nullptr;
    memo_grid_model* grid = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Image1 = nullptr;
    fitted_picture* Image1_picture = nullptr;   // what Image1 shows, decoded in the background
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command6 = nullptr;

    QMenu* Menu_file = nullptr;
    QAction* Menu_file_quit = nullptr;
    QAction* Menu_zenbun = nullptr;
    QMenu* Menu_bunrui_edit = nullptr;
    QAction* Menu_basyo = nullptr;
    QAction* Menu_hinsyu = nullptr;
    QAction* menu_tukaikata = nullptr;
    QAction* Menu_quit = nullptr;
    QAction* Menu_kakidasi = nullptr;
    QAction* Menu_insatu = nullptr;
    QAction* Menu_gomi = nullptr;
    QAction* Menu_karenda = nullptr;
    QAction* Menu_omoide = nullptr;
};
