#pragma once
#include <QDialog>
#include <QHash>
#include <QString>

#include "store/image_list.h"

class Main_form;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The memo editor: registers a new memo ("sinki") or corrects the memo of the
// main grid's current row ("teisei"), as the shared edit_mode says.
class F_kinyu : public QDialog {
    Q_OBJECT
public:
    explicit F_kinyu(Main_form* main);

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

    // The memo's pictures as the editor holds them; 登録 hands them to the save.
    const store::image_list& pictures() const { return pictures_; }
    // A picture registered in the picker: appended to the pictures and the list.
    void add_picture(const store::picture_entry& picture);
    // The path of the picture the editor showed last; a resize shows it again.
    const QString& shown_picture_path() const { return shown_path_; }

    // Shows picture path p in Image1 by the editor's fit rule.
    void show_picture(const QString& path);
    bool picture_shown() const;
    // The selected entry of List1, or -1.
    int selected_entry() const;
    int edit_row() const { return edit_row_; }
    Main_form* main_window() const { return main_; }

    // The window's outer size in twips (no menu bar).
    double outer_width() const;
    double outer_height() const;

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
    QLabel* Label4 = nullptr;          // path of the picture shown
    QPushButton* Command2 = nullptr;   // 中止
    QPushButton* Command1 = nullptr;   // 登録

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build_controls();
    void Form_Load();
    void place_controls();
    void fill_combo(QComboBox* combo, int which);
    void refill_list();
    void clear_picture();
    void help(const QString& text);
    void refit_picture();

    Main_form* main_ = nullptr;
    int edit_row_ = 0;
    store::image_list pictures_;
    QString shown_path_;
    QHash<QObject*, QString> help_texts_;
};
