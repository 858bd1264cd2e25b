#pragma once
#include "store/import/photo_days.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/category_ops.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/search/search.h"
#include "store/table/state.h"
#include "store/table/table_files.h"
#include "store/trash/trash.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace store {

// One open notebook: its tables, what the windows read of them, and the
// operations that change them. The main window owns one and reads only the
// narrow views below; every change is one of these operations, each writing
// its files before it returns.
class notebook {
public:
    notebook() = default;
    notebook(const notebook&) = delete;
    notebook& operator=(const notebook&) = delete;

    // Start-up and shut-down of the folder app_dir (ending in "/").
    notebook_report open(const QString& app_dir, const window_values& window);
    QStringList close(const window_values& window);

    // The whole tables, read by the tests and the benchmarks.
    const shared_state& tables() const { return s_; }

    // What the windows read.
    const QString& folder() const { return s_.app_dir; }
    const memo_records& memos() const { return s_.memo_table; }
    int memo_total() const { return s_.memo_total; }
    QStringList category_names(int level) const;
    // The position of the memo whose number the grid's hidden cell holds; 0 when none.
    int find_memo(const QString& memo_no_cell) const;
    QStringList memo_numbers() const;
    std::vector<memo_rec> memos_of_cells(const QStringList& cells) const;
    // The window's place and size as the settings keep them.
    window_values saved_window() const;
    // A search over the notebook as it is now; it must not outlive the notebook.
    std::unique_ptr<full_text_search> search(const QString& keyword, const search_options& options) const;

    // How the editor opened: 登録 saves a new memo, 訂正 the one it shows.
    void set_edit_mode(::edit_mode mode) { s_.edit_mode = mode; }
    save_result save_memo(const memo_fields& fields, int edit_row);
    result delete_memo(int k);
    save_result register_proposal(const import::proposal& p);
    restore_result restore(const std::vector<trashed_memo>& chosen);
    // Another program's index taken in place of ours; the trash's numbers still count as given.
    reload_outcome reload_index(const file_notice& n);

    merge_plan plan_merge(const std::vector<conflict_copy>& found) const;
    merge_outcome apply_merge(const merge_plan& p, const std::vector<merge_choice>& choices);

    // The category lists: level 1 is 分類１, level 2 分類２.
    add_check check_new_category(int level, const QString& name) const;
    result add_category(int level, const QString& name);
    bool swap_categories(int level, int pos);
    bool remove_category(int level, int pos);
    result save_category(int level) const;
    category_memo_deletion delete_memos_of_category(int level, const QString& name);

    // The tables themselves, for the fixtures of tests and benchmarks that
    // need a notebook in a state no operation makes quickly.
    shared_state& tables_for_fixtures() { return s_; }

private:
    shared_state s_;
};

} // namespace store
