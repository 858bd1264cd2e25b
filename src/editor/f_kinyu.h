#pragma once
#include "app/window_kit.h"
#include "store/pictures/image_list.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/picker.h"
#include "store/table/state.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class F_picture;
namespace pictures {
struct picture_caches;
}
class fitted_picture;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// What the editor opens on.
struct editor_opening {
    edit_mode mode = edit_mode::none;
    int edit_row = 0;           // teisei: memo_table position of the memo; 0 when it was not found
    std::optional<memo_rec> memo;   // teisei: the memo at edit_row, when there is one
    QString app_dir;            // the notebook folder, where the memo's files are
    QStringList bunrui1_names;  // the two category lists, for the combos
    QStringList bunrui2_names;
    QPoint position;            // the main window's place, which the editor covers
    double outer_width = 0;     // the main window's outer size in twips
    double outer_height = 0;
    // The owner's save of the memo as 登録 hands it over: it applies it to its
    // notebook through the store, refreshes its own windows, and says how it went.
    std::function<store::save_result(const store::memo_fields& fields, int edit_row)> save;
};

// The memo editor: registers a new memo (mode sinki) or corrects the memo at
// edit_row (teisei). It works on its own copy of the memo's pictures
// and hands them to the save; 中止 leaves nothing behind.
class F_kinyu : public QDialog {
    Q_OBJECT
public:
    // caches: the run's, for its picture area and the picker it opens.
    F_kinyu(QWidget* owner, editor_opening opening, pictures::picture_caches& caches, const help_line& help);

    // Handlers, named as in the design.
    void Command1_Click();   // 登録
    void Command2_Click();   // 中止, also Esc
    void Command3_Click();   // 今日
    void Command4_Click();   // 画像削除
    void Command5_Click();   // 画像追加
    void Command6_Click();   // ↓一つ下
    void Command7_Click();   // ↑一つ上
    void List1_Click();
    void List1_DblClick();

    // The picker as 画像追加 opens it, its registrations appended here.
    std::unique_ptr<F_picture> new_picker(std::vector<store::drive> drives);
    // A picture registered in the picker: appended to the pictures and the list.
    void add_picture(const store::picture_entry& picture);
    // The date box's text (a memo made from dropped photos takes their date).
    void set_date(const QString& date);
    // The memo's pictures as the editor holds them.
    const store::image_list& pictures() const { return pictures_; }

    // Shows picture path p in Image1 by the editor's fit rule; it comes
    // decoded in the background, a preview first where the file has one.
    void show_picture(const QString& path);
    // A picture (its preview or itself) is in Image1.
    bool picture_shown() const;
    // The path of the picture the editor showed last; a resize shows it again.
    const QString& shown_picture_path() const { return shown_path_; }
    // The selected entry of List1, or -1.
    int selected_entry() const;
    int edit_row() const { return edit_row_; }

    // The window's outer size in twips (no menu bar).
    double outer_width() const;
    double outer_height() const;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build_fields();
    void build_picture_column();
    void set_tab_order();
    void connect_handlers();
    void Form_Load();
    void open_new_memo();
    void open_correction();
    void place_controls();
    void refill_list();
    void show_first_picture();
    void clear_picture();
    void place_picture();
    void help(const QString& text);
    void refit_picture();

    editor_opening opening_;
    edit_mode mode_;
    int edit_row_ = 0;
    help_line help_;
    pictures::picture_caches& caches_;
    store::image_list pictures_;
    QStringList added_;   // paths added while editing: these are copied into the notebook when it asks
    QString shown_path_;

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text2 = nullptr;        // title
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;        // date
    QPushButton* Command3 = nullptr;   // 今日
    QLabel* Label5 = nullptr;
    QPlainTextEdit* Text3 = nullptr;   // free text
    QListWidget* List1 = nullptr;      // titles of the memo's pictures
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Image1 = nullptr;
    fitted_picture* Image1_picture = nullptr;   // what Image1 shows, decoded in the background
    QLabel* Label4 = nullptr;          // path of the picture shown
    QPushButton* Command2 = nullptr;   // 中止
    QPushButton* Command1 = nullptr;   // 登録
};
