#pragma once
#include "app/window_kit.h"

#include "store/notebook/category_ops.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;

// What tells the two category editors apart; everything else is shared.
struct category_editor_config {
    int level;                    // 1: bunrui1_list, 2: bunrui2_list
    const char* object_name;
    QString caption;
    QColor background;
    QString delete_question_start;
    QString duplicate_start;
    QString limit_message;
    QString limit_title;
    QString memo_delete_question;
};

// The one list an editor works on, as its owner gives it: what the editor
// reads, and the changes it asks for, which the owner makes in its notebook.
// Positions are 1-based, as the store counts them.
struct category_list_access {
    std::function<QStringList()> names;
    std::function<store::add_check(const QString& name)> check_new;
    std::function<store::result(const QString& name)> add;
    std::function<void(int pos)> swap_with_next;
    std::function<void(int pos)> remove;
    std::function<store::result()> save;
    std::function<store::category_memo_deletion(const QString& name)> delete_memos_of;
};

// The category list editor: add, move, remove a name and delete every memo of
// a name. It tells its owner what changed; the owner refreshes its own filters,
// grid and caption.
class category_editor : public QDialog {
    Q_OBJECT
public:
    category_editor(QWidget* owner, category_list_access list, const category_editor_config& config,
                    const help_line& help);

    void Form_Load();
    void Command1_Click();   // ↑一つ上に
    void Command2_Click();   // ↓一つ下に
    void Command3_Click();   // 分類削除
    void Command4_Click();   // 終了
    void Command5_Click();   // メモ削除
    void Command6_Click();   // 分類追加

    // List1's selected row, 0-based; -1 when none is selected.
    int selected_row() const;

    // Esc and a close request from the window system run 終了.
    void reject() override;

signals:
    // 終了: the list is written; its filter combo offers the list's names again.
    void list_closed(int level);
    // メモ削除: the memos of a name are gone; every memo is to be listed, both
    // filters and the view pane emptied.
    void memos_deleted();
    // The number of memos changed: the caption is set again.
    void memo_count_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    void build_controls();
    QPushButton* add_button(const char* name, const QString& caption, double top);
    void place_buttons();
    void connect_help();
    void rebuild_list();
    void tell(const QString& text);

    category_list_access list_;
    category_editor_config config_;
    help_line help_;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command6 = nullptr;
    QFrame* Line1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command4 = nullptr;
};
