/*
 * Gives one open notebook a single owner for its tables: every member reads or changes the private
 * shared_state s_ by handing it to a free store function of the same or a near name, so the class
 * holds no logic of its own. Callers open the notebook before the other calls, since only open
 * fills s_ from app_dir, and close it at the end. The set_edit_mode field is set before save_memo,
 * which reads it from s_.
 */
#include "store/book/notebook.h"

#include "store/notebook/delete_memo.h"
#include "store/pictures/missing_pictures.h"
#include "store/table/listed_memos.h"
#include "store/table/memo_ops.h"

namespace store {

QStringList notebook::category_names(int level) const { return store::category_names(s_, level); }

int notebook::find_memo(const QString& memo_no_cell) const { return store::find_memo(s_, memo_no_cell); }

QStringList notebook::memo_numbers() const { return store::memo_numbers(s_); }

std::vector<memo_rec> notebook::memos_of_cells(const QStringList& cells) const
{
    return store::memos_of_cells(s_, cells);
}

window_values notebook::saved_window() const
{
    // The braces fill window_values in member order: window state, top, left, height, width, then
    // grid height, each as its saved setting's number.
    return {s_.saved_window_state.numeric(), s_.saved_top.numeric(),   s_.saved_left.numeric(),
            s_.saved_height.numeric(),       s_.saved_width.numeric(), s_.saved_grid_height.numeric()};
}

std::unique_ptr<full_text_search> notebook::search(const QString& keyword, const search_options& options) const
{
    // The search is built over s_ itself, so later changes to the notebook are what it sees.
    return std::make_unique<full_text_search>(s_, keyword, options);
}

notebook_report notebook::open(const QString& app_dir, const window_values& window)
{
    return open_notebook(s_, app_dir, window);
}

QStringList notebook::close(const window_values& window) { return save_notebook(s_, window); }

save_result notebook::save_memo(const memo_fields& fields, int edit_row) { return store::save_memo(s_, fields, edit_row); }

result notebook::delete_memo(int k) { return store::delete_memo(s_, k); }

save_result notebook::register_proposal(const import::proposal& p) { return import::register_proposal(s_, p); }

restore_result notebook::restore(const std::vector<trashed_memo>& chosen) { return restore_from_trash(s_, chosen); }

reload_outcome notebook::reload_index(const file_notice& n)
{
    reload_outcome r = reload_index_from_disk(s_, n);
    // The trash counter step is skipped when the reload failed.
    if (r.r.ok)
        raise_counter_from_trash(s_);
    return r;
}

merge_plan notebook::plan_merge(const std::vector<conflict_copy>& found) const { return store::plan_merge(s_, found); }

merge_outcome notebook::apply_merge(const merge_plan& p, const std::vector<merge_choice>& choices)
{
    return store::apply_merge(s_, p, choices);
}

add_check notebook::check_new_category(int level, const QString& name) const
{
    return store::check_new_category(s_, level, name);
}

result notebook::add_category(int level, const QString& name) { return store::add_category(s_, level, name); }

bool notebook::swap_categories(int level, int pos) { return store::swap_categories(s_, level, pos); }

bool notebook::remove_category(int level, int pos) { return store::remove_category(s_, level, pos); }

result notebook::save_category(int level) const { return store::save_category(s_, level); }

category_memo_deletion notebook::delete_memos_of_category(int level, const QString& name)
{
    return store::delete_memos_of_category(s_, level, name);
}

} // namespace store
