/*
 * Opens and saves a notebook folder. open_notebook runs fixed steps in order: it clears write
 * leftovers, makes the memo folder, loads or creates the settings and raises the counter from the
 * trash. It then loads the index and both category files, and the picture path map is set only
 * when all three loaded. Errors are collected in notebook_report rather than stopping the open.
 * save_notebook attempts all four writes even when an earlier one fails.
 */
#include "store/notebook/notebook.h"

#include "store/files/backed_up_writes.h"
#include "store/notebook/category_ops.h"
#include "store/notebook/write_leftovers.h"
#include "store/table/table_files.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/path_map.h"
#include "store/trash/trash.h"

#include <QDir>
#include <QFileInfo>

namespace store {
namespace {

void take_window_values(shared_state& s, const window_values& w)
{
    // The window values are stored as vvalue numbers in shared_state so that save_settings writes
    // them out.
    s.saved_window_state = vvalue::from_number(w.state);
    s.saved_top = vvalue::from_number(w.top);
    s.saved_left = vvalue::from_number(w.left);
    s.saved_height = vvalue::from_number(w.height);
    s.saved_width = vvalue::from_number(w.width);
    s.saved_grid_height = vvalue::from_number(w.grid_height);
}

void make_memo_folder(const shared_state& s, notebook_report& report)
{
    const QString memo_dir = path_of(s.app_dir, memo_folder);
    // A folder that cannot be made is reported, but the open goes on.
    if (!QFileInfo::exists(memo_dir) && !QDir().mkpath(memo_dir))
        report.errors << QStringLiteral("フォルダ「%1」を作成できませんでした。").arg(native(memo_dir));
}

void open_settings(shared_state& s, const window_values& window, notebook_report& report)
{
    const settings_read settings = load_settings(path_of(s.app_dir, settings_file), s);
    if (!settings.exists) {
        // With no settings file, the memo counter starts at 0, the window values come from the
        // caller, and a new file is written at once.
        s.last_memo_no = vvalue::from_number(0);
        take_window_values(s, window);
        const result written = save_settings(s);
        if (!written.ok)
            report.errors << written.error;
    } else if (!settings.error.isEmpty()) {
        report.errors << settings.error;
    }
    // Damaged settings leave the window at its design size.
    report.restore_window = settings.exists ? settings.complete : true;
}

bool open_index(shared_state& s, notebook_report& report)
{
    const QString path = path_of(s.app_dir, index_file);
    if (!QFileInfo::exists(path)) {
        // The welcome memo is written before load_index, so a new notebook loads it. A failed
        // write is only reported, and the load is still tried.
        const result welcome = write_welcome_memo(s);
        if (!welcome.ok)
            report.errors << welcome.error;
    }
    // A file that cannot be taken whole is left as it is on disk.
    const index_read index = load_index(path, s);
    if (index.error.isEmpty())
        return true;
    report.errors << index.error;
    return false;
}

bool open_category(shared_state& s, int level, notebook_report& report)
{
    const QString path = path_of(s.app_dir, level == 2 ? bunrui2_file : bunrui1_file);
    std::vector<QString>& list = category_list(s, level);
    int& count = category_count(s, level);
    if (!QFileInfo::exists(path)) {
        const QStringList defaults = level == 2 ? default_bunrui2() : default_bunrui1();
        const result written = write_backed_up_lines(path, defaults);
        if (!written.ok) {
            report.errors << written.error;
            // When the defaults cannot be written, they are placed in memory at positions 1
            // onward, so the notebook still has categories.
            count = 0;
            for (const QString& name : defaults)
                list[size_t(++count)] = name;
        }
    }
    // A file that is still missing is not an error: the in-memory defaults stand.
    if (!QFileInfo::exists(path))
        return true;
    const category_read read = load_category_file(path, list, count);
    if (read.error.isEmpty())
        return true;
    report.errors << read.error;
    return false;
}

// Where the pictures of a notebook from another machine now are. A damaged
// map is named and taken as empty: the notebook opens all the same.
void open_path_map(const QString& app_dir, notebook_report& report)
{
    const path_map_read map = load_path_map(app_dir);
    // A map error is reported, and the map that was read is still applied.
    if (!map.error.isEmpty())
        report.errors << map.error;
    set_picture_map(map.map);
    set_notebook_places(earlier_places(app_dir), app_dir);
}

} // namespace

notebook_report open_notebook(shared_state& s, const QString& app_dir, const window_values& window)
{
    notebook_report report;
    s.app_dir = app_dir;
    // Runs before any file is read, so no leftover from an interrupted write is taken for data.
    remove_write_leftovers(app_dir);
    make_memo_folder(s, report);
    open_settings(s, window, report);
    // The trash's numbers have been given too, also when a crash kept the
    // counter from reaching the settings file; the welcome memo counts on it.
    raise_counter_from_trash(s);
    // The && stops at the first load that fails. A failed index leaves both category files unread,
    // and the path map stays unset.
    report.usable = open_index(s, report) && open_category(s, 1, report) && open_category(s, 2, report);
    if (report.usable)
        open_path_map(app_dir, report);
    return report;
}

QStringList save_notebook(shared_state& s, const window_values& window)
{
    take_window_values(s, window);
    // A braced list evaluates left to right, so settings, index, bunrui1 and bunrui2 are all
    // attempted in that order even if one fails.
    const result results[] = {save_settings(s), save_index(s), save_bunrui1(s), save_bunrui2(s)};
    QStringList errors;
    for (const result& r : results)
        if (!r.ok)
            errors << r.error;
    return errors;
}

} // namespace store
