#pragma once
#include "app/window_kit.h"
#include "store/merge/merge_plan.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The differences a conflict copy holds, memo by memo. 取り込む takes every
// change that does not collide; a memo changed on both sides is shown side
// by side, to keep one version, both, or leave it for later. The owner
// applies what was chosen.
class F_tougou : public QDialog {
    Q_OBJECT
public:
    struct merge_outcome {
        bool accepted = false;                    // 取り込む was pressed
        std::vector<store::merge_choice> choices; // one per memo changed on both sides, in the plan's order
    };

    F_tougou(QWidget* owner, const store::merge_plan& plan, help_line help);
    ~F_tougou() override;

    const merge_outcome& outcome() const { return outcome_; }

    void Grid1_RowChanged();
    void Option_Click(int id);
    void Command1_Click();   // 取り込む
    void Command2_Click();   // 中止, also Esc

private:
    void place_controls();
    void place_list();
    void place_versions();   // the two versions side by side and the choices
    void place_buttons();
    void refill();
    int collision_of_row(int row) const;   // index into choices, or -1

    store::merge_plan plan_;
    merge_outcome outcome_;

    QLabel* Label1 = nullptr;
    QTableView* Grid1 = nullptr;
    text_rows_model* model_ = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;   // こちらを残す
    QRadioButton* Option2 = nullptr;   // あちらを残す
    QRadioButton* Option3 = nullptr;   // 両方残す
    QRadioButton* Option4 = nullptr;   // そのまま
    QButtonGroup* options_ = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
