#pragma once
#include "store/trash/trash.h"
#include "trash/file_notices.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class text_rows_model;

// The trash: lists the deleted memos, puts chosen ones back into the notebook
// with their numbers and files, and empties it after a question.
class F_gomi : public QDialog {
    Q_OBJECT
public:
    // What the owner refreshes afterwards.
    struct trash_outcome {
        std::vector<vvalue> restored;   // numbers of the memos back in memo_table
        bool emptied = false;
        bool reloaded = false;          // memo_table was read again from disk
        bool changed() const { return !restored.empty() || reloaded; }
    };

    // The owner's restore of chosen memos into its table, through the store.
    using restorer = std::function<store::restore_result(const std::vector<store::trashed_memo>& chosen)>;

    // app_dir: the notebook folder, whose trash the window lists.
    F_gomi(QWidget* owner, const QString& app_dir, restorer restore, index_reloader reload);
    ~F_gomi() override;

    const trash_outcome& outcome() const { return outcome_; }

    void Form_Load();
    void Command1_Click();   // 元に戻す
    void Command2_Click();   // ごみ箱を空にする
    void Command3_Click();   // 閉じる, also Esc

private:
    void refill();
    void tell(const QString& text);

    QString app_dir_;
    restorer restore_;
    index_reloader reload_;
    trash_outcome outcome_;
    std::vector<store::trashed_memo> listed_;   // newest deletion first, as the rows

    QLabel* Label1 = nullptr;
    QTableView* Grid1 = nullptr;
    text_rows_model* model_ = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
};
