// The commands and menus, and the windows they open with what each tells this one.
#include "main_form.h"

#include "app/fitted_picture.h"
#include "pictures/picture_caches.h"
#include "app/notebook_folder.h"
#include "app/picture_file.h"
#include "app/platform.h"
#include "app/window_kit.h"
#include "categories/f_basyo.h"
#include "categories/f_hinsyu.h"
#include "desktop/f_tukaikata.h"
#include "editor/f_kinyu.h"
#include "export/windows/f_insatu.h"
#include "export/windows/f_kakidasi.h"
#include "images/f_gensun.h"
#include "import/f_torikomi.h"
#include "import/picture_drop.h"
#include "inside/f_matome.h"
#include "missing_pictures/f_sagasu.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "store/table/table_files.h"
#include "store/files/notebook_folder.h"
#include "store/import/photo_days.h"
#include "store/notebook/category_ops.h"
#include "store/notebook/delete_memo.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/picture_paths.h"
#include "store/search/search.h"
#include "store/table/memo_ops.h"
#include "store/table/state.h"
#include "store/trash/trash.h"
#include "trash/f_gomi.h"
#include "trash/file_notices.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Messages for a command that needs a current memo row, and the waiting texts shown in the help
// line while the editor is being built.
const QString no_memo_to_delete = QStringLiteral("削除する項目が選択されていません。");
const QString no_memo_to_correct = QStringLiteral("訂正する項目が選択されていません。");
const QString no_memo_to_print = QStringLiteral("印刷する項目が選択されていません。");
const QString registering = QStringLiteral("登録画面を起動中です。少々お待ち下さい。");
const QString correcting = QStringLiteral("訂正画面を起動中です。少々お待ち下さい。");
// Unlike the other messages here, this one is shown without the program title as caption.
const QString no_manual = QStringLiteral("MANUAL.WRIファイルが無いので、使い方を表示できません。");

// Adds a name to a filter combo without changing its text: an empty combo
// would otherwise take its first entry as the filter.
void append_keeping_text(QComboBox* c, const QString& name)
{
    // The text and index are saved before adding. On an empty combo addItem makes the new name
    // current (index -1 becomes 0), so both are put back. The blocker keeps this from reaching the
    // filter handlers.
    const QString text = c->currentText();
    const int index = c->currentIndex();
    const QSignalBlocker quiet(c);
    c->addItem(name);
    if (c->currentIndex() != index)
        c->setCurrentIndex(index);
    if (c->currentText() != text)
        c->setEditText(text);
}

// Existence as picture_file sees it, used when the viewer closes.
bool file_exists(const QString& path) { return picture_file::exists(path); }

} // namespace

// Each command is inserted directly above 終了. Commands added one after another therefore keep
// their order, and build_menus must already have created Menu_file_quit.
QAction* Main_form::add_file_command(const char* object_name, const QString& text, const std::function<void()>& run)
{
    auto* a = new QAction(text, Menu_file);
    a->setObjectName(QLatin1String(object_name));
    Menu_file->insertAction(Menu_file_quit, a);
    connect(a, &QAction::triggered, this, run);
    return a;
}

// This program's own commands, above 終了; W and P are free among the menu's access keys.
void Main_form::build_file_commands()
{
    // The order of these calls is the order of the entries in the ﾌｧｲﾙ menu, above 終了.
    Menu_kakidasi = add_file_command("Menu_kakidasi", QStringLiteral("Webアルバムの書き出し(&W)"),
                                     [this] { Menu_kakidasi_Click(); });
    Menu_insatu = add_file_command("Menu_insatu", QStringLiteral("印刷(&P)"), [this] { Menu_insatu_Click(); });
    Menu_insatu->setShortcut(QKeySequence::Print);
    add_file_command("Menu_sagasu", F_sagasu::menu_caption, [this] { Menu_sagasu_Click(); });
    Menu_gomi = add_file_command("Menu_gomi", QStringLiteral("ごみ箱(&G)"), [this] { Menu_gomi_Click(); });
    // The import window is opened straight from its lambda, with no Click handler of its own.
    add_file_command("Menu_torikomi", F_torikomi::menu_caption, [this] { new_import()->exec(); });
    Menu_karenda = add_file_command("Menu_karenda", QStringLiteral("カレンダー(&K)"), [this] { Menu_karenda_Click(); });
    Menu_omoide = add_file_command("Menu_omoide", QStringLiteral("この日の思い出(&O)"), [this] { Menu_omoide_Click(); });
    // new_consolidation returns nullptr after its own message when the grid lists nothing, so exec
    // is skipped then.
    add_file_command("Menu_matome", F_matome::menu_caption, [this] {
        if (auto w = new_consolidation())
            w->exec();
    });
}

void Main_form::open_editor(const QString& wait_text, edit_mode mode)
{
    // repaint paints at once, so the waiting text is visible while the modal editor is built and
    // run.
    help(wait_text);
    repaint();
    new_editor(mode)->exec();
}

void Main_form::Command6_Click()
{
    // The caption is refreshed after the editor closes, whether or not a memo was saved.
    open_editor(registering, edit_mode::sinki);
    set_caption();
}

void Main_form::Command7_Click()
{
    // The deletion window is opened only when a memo row is selected; otherwise a message is shown
    // and nothing else happens.
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_delete, store::program_title);
        return;
    }
    new_deletion()->exec();
}

void Main_form::Command8_Click()
{
    if (!memo_row_selected()) {
        platform::message(this, no_memo_to_correct, store::program_title);
        return;
    }
    open_editor(correcting, edit_mode::teisei);
}

void Main_form::Image1_DblClick()
{
    // A picture still on its way counts: a double-click comes before a large photo's decode ends.
    if (Image1_picture->wanted())
        new_viewer()->exec();
}

// Menus.

void Main_form::Menu_zenbun_Click() { new_search()->exec(); }
// Level 1 and level 2 pick the category editor in new_category_editor.
void Main_form::Menu_basyo_Click() { new_category_editor(1)->exec(); }
void Main_form::Menu_hinsyu_Click() { new_category_editor(2)->exec(); }
void Main_form::Menu_gomi_Click() { new_trash()->exec(); }

void Main_form::menu_tukaikata_Click()
{
    // An empty path means no manual file was found in the notebook folder or the program folder.
    const QString path = store::find_manual(book_.folder(), program_folder());
    if (path.isEmpty()) {
        platform::message(this, no_manual);
        return;
    }
    // Nothing on this desktop opens it: the program shows the manual itself.
    if (!platform::open_document(path)) {
        // An existing manual window among this window's children is reused, so repeated clicks
        // raise one window. It is shown without exec and stays open beside the main window.
        F_tukaikata* manual = findChild<F_tukaikata*>();
        if (!manual)
            manual = new F_tukaikata(this);
        manual->show();
        manual->raise();
        manual->activateWindow();
    }
}

void Main_form::Menu_kakidasi_Click() { new_export()->exec(); }

void Main_form::Menu_insatu_Click()
{
    // A null preview means no memo row is current, or the current row's memo number was not found.
    const std::unique_ptr<F_insatu> preview = new_print_preview();
    if (!preview) {
        platform::message(this, no_memo_to_print, store::program_title);
        return;
    }
    preview->exec();
}

// The windows this one opens, and what they tell it.

// Every window writes its help texts into this window's help line.
help_line Main_form::help_sink()
{
    // The lambda holds this window, so help texts from other windows always land in this window's
    // help line.
    return [this](const QString& text) { help(text); };
}

std::unique_ptr<F_kinyu> Main_form::new_editor(edit_mode mode)
{
    // The notebook's edit mode is set before the editor is built, so the editor and the save see
    // the same mode.
    book_.set_edit_mode(mode);
    editor_opening opening;
    opening.mode = mode;
    // Only in teisei is the row looked up, by the hidden memo number, so a filtered grid still
    // finds the right memo.
    if (mode == edit_mode::teisei)
        opening.edit_row = book_.find_memo(current_memo_no());
    // The memo is copied only for a row from 1 to memo_total. memos() is indexed directly by that
    // 1-based row, and any other value leaves the memo at its default.
    if (opening.edit_row >= 1 && opening.edit_row <= book_.memo_total())
        opening.memo = book_.memos()[size_t(opening.edit_row)];
    opening.app_dir = book_.folder();
    opening.bunrui1_names = book_.category_names(1);
    opening.bunrui2_names = book_.category_names(2);
    // The main window's position and outer size in twips are handed to the editor.
    opening.position = pos();
    opening.outer_width = outer_width();
    opening.outer_height = outer_height();
    // The editor saves through this window, so the filters, grid and caption follow each
    // registration.
    opening.save = [this](const store::memo_fields& fields, int edit_row) { return save_memo(fields, edit_row); };
    auto editor = std::make_unique<F_kinyu>(this, std::move(opening), caches_, help_sink());
    // When the editor closes, any notices from its file writes are shown.
    connect(editor.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return editor;
}

std::unique_ptr<F_torikomi> Main_form::new_import()
{
    import_opening opening;
    opening.app_dir = book_.folder();
    // Memo numbers are read through a lambda, so the import window sees the current numbers each
    // time it asks.
    opening.memo_numbers = [this] { return book_.memo_numbers(); };
    opening.bunrui1_names = book_.category_names(1);
    opening.bunrui2_names = book_.category_names(2);
    opening.register_proposal = [this](const store::import::proposal& p) {
        return book_.register_proposal(p);
    };
    auto w = std::make_unique<F_torikomi>(this, std::move(opening), caches_.thumbnails, help_sink());
    // Memos registered by the import refresh the grid, the view pane and the caption.
    connect(w.get(), &F_torikomi::memos_registered, this, &Main_form::memos_changed);
    connect(w.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return w;
}

std::unique_ptr<F_matome> Main_form::new_consolidation()
{
    // Only the memos the grid lists now are consolidated, in the grid's order.
    const std::vector<memo_rec> memos = listed_memos();
    if (memos.empty()) {
        platform::message(this, F_matome::no_memos, store::program_title);
        return nullptr;
    }
    auto w = std::make_unique<F_matome>(this, book_.folder(), memos, store::picture_map(), help_sink());
    // The raw window pointer is valid in this lambda, because finished is emitted inside exec
    // while the caller still owns the window.
    connect(w.get(), &QDialog::finished, this, [this, window = w.get()] {
        if (window->lists_changed())
            memos_changed();
    });
    return w;
}

// Pictures dropped on the window open the editor for a new memo with them,
// after the drop has ended.
void Main_form::pictures_dropped(const QList<QUrl>& urls)
{
    // Refused files are reported first. With no usable picture left, the drop does nothing else.
    const picture_drop::new_memo m = picture_drop::memo_from(urls);
    picture_drop::tell_refusals(this, m.refusals);
    if (m.pictures.empty())
        return;
    // The zero-delay timer runs the editor from the event loop after the drop has finished, not
    // inside the drop's own handling. m is captured by copy for that later run.
    QTimer::singleShot(0, this, [this, m] {
        help(registering);
        auto editor = new_editor(edit_mode::sinki);
        for (const store::picture_entry& p : m.pictures)
            editor->add_picture(p);
        // A date is set only when the drop yielded one; otherwise the editor keeps its default
        // date.
        if (!m.date.isEmpty())
            editor->set_date(m.date);
        editor->exec();
        set_caption();
    });
}

// 登録 in the editor: the memo goes into the notebook, and a new category
// name joins its filter without changing what the filter shows.
store::save_result Main_form::save_memo(const store::memo_fields& fields, int edit_row)
{
    // A failed save returns its result unchanged and leaves the grid and filters untouched.
    const store::save_result r = book_.save_memo(fields, edit_row);
    if (!r.ok)
        return r;
    // A name added is the list's last.
    if (r.bunrui1_added)
        append_keeping_text(Combo1, book_.category_names(1).constLast());
    if (r.bunrui2_added)
        append_keeping_text(Combo2, book_.category_names(2).constLast());
    // After a save the grid is refilled under the current filters, and the view pane is emptied
    // until a row is clicked again.
    grid_refill();
    empty_view_pane();
    set_caption();
    return r;
}

std::unique_ptr<F_sakujo> Main_form::new_deletion()
{
    // The memo number is captured when the window is built, so a later change of the current row
    // does not change which memo is deleted.
    auto d = std::make_unique<F_sakujo>(this, help_sink());
    connect(d.get(), &F_sakujo::deletion_confirmed, this,
            [this, window = d.get(), memo_no = current_memo_no()] { delete_memo(window, memo_no); });
    connect(d.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return d;
}

// Found by its number, so a filtered or searched grid deletes the right memo.
void Main_form::delete_memo(QWidget* asking, const QString& memo_no_cell)
{
    // A memo number no longer found (below 1) deletes nothing and shows no message.
    const int deleting = book_.find_memo(memo_no_cell);
    if (deleting < 1)
        return;
    const store::result r = book_.delete_memo(deleting);
    if (!r.ok) {
        // The error is shown over the asking window, which is still open, rather than over the
        // main window.
        platform::message(asking, r.error, store::program_title);
        return;
    }
    grid_refill();
    empty_view_pane();
    set_caption();
}

std::unique_ptr<F_zenbun> Main_form::new_search()
{
    // The search runs on this window's notebook. Every memo_found adds one grid row, and
    // all_listed lists every memo instead.
    auto start = [this](const QString& keyword, const store::search_options& options) {
        return book_.search(keyword, options);
    };
    auto z = std::make_unique<F_zenbun>(this, start, help_sink());
    connect(z.get(), &F_zenbun::search_started, this, &Main_form::search_started);
    connect(z.get(), &F_zenbun::memo_found, this, &Main_form::add_row);
    connect(z.get(), &F_zenbun::all_listed, this, &Main_form::list_all_memos);
    connect(z.get(), &F_zenbun::words_searched, this, &Main_form::words_searched);
    return z;
}

void Main_form::search_started()
{
    // A new search drops the date filter, the marked words, both filter texts, the view pane and
    // the grid rows, so only the found memos appear.
    date_filter_ = {};
    marked_words_.clear();
    blank_combo(Combo1);
    blank_combo(Combo2);
    empty_view_pane();
    clear_grid();
}

std::unique_ptr<category_editor> Main_form::new_category_editor(int level)
{
    std::unique_ptr<category_editor> e;
    // Level 2 builds the category-2 editor; any other level builds the category-1 editor.
    if (level == 2)
        e = std::make_unique<F_hinsyu>(this, category_list(2), help_sink());
    else
        e = std::make_unique<F_basyo>(this, category_list(1), help_sink());
    connect(e.get(), &category_editor::list_closed, this, &Main_form::category_list_closed);
    connect(e.get(), &category_editor::memos_deleted, this, &Main_form::category_memos_deleted);
    connect(e.get(), &category_editor::memo_count_changed, this, &Main_form::set_caption);
    connect(e.get(), &QDialog::finished, this, &Main_form::show_write_notices);
    return e;
}

// A category list as its editor sees it; every change goes through the store.
category_list_access Main_form::category_list(int level)
{
    category_list_access a;
    // Each accessor is bound to one level, so the editor cannot touch the other category list.
    a.names = [this, level] { return book_.category_names(level); };
    a.check_new = [this, level](const QString& name) { return book_.check_new_category(level, name); };
    a.add = [this, level](const QString& name) { return book_.add_category(level, name); };
    a.swap_with_next = [this, level](int pos) { book_.swap_categories(level, pos); };
    a.remove = [this, level](int pos) { book_.remove_category(level, pos); };
    a.save = [this, level] { return book_.save_category(level); };
    a.delete_memos_of = [this, level](const QString& name) { return book_.delete_memos_of_category(level, name); };
    return a;
}

void Main_form::category_list_closed(int level)
{
    QComboBox* combo = level == 2 ? Combo2 : Combo1;
    // Refilling the list is no choice of the user's: the grid stays as it is.
    const QSignalBlocker quiet(combo);
    // The refill happens with the combo's signals blocked, so the grid keeps its current rows.
    refill_combo(combo, book_.category_names(level));
}

void Main_form::category_memos_deleted()
{
    // Deleting a category's memos lists every memo. The filter texts are cleared with signals
    // blocked, so they do not narrow the new list.
    list_all_memos();
    const QSignalBlocker quiet1(Combo1);
    const QSignalBlocker quiet2(Combo2);
    Combo1->setEditText(QString());
    Combo2->setEditText(QString());
    empty_view_pane();
}

std::unique_ptr<F_gensun> Main_form::new_viewer()
{
    // The viewer gets the memo's picture list, the shown path from Label3, the shown picture's
    // number and path, and List1's titles in list order.
    viewer_opening opening{shown_pictures_, {}, Label3->text(), shown_picture_no_, shown_picture_path_};
    for (int i = 0; i < List1->count(); ++i)
        opening.listed_titles << List1->item(i)->text();
    auto v = std::make_unique<F_gensun>(this, std::move(opening), caches_.decoded, help_sink());
    // Each step in the viewer updates the picture number and path held here.
    connect(v.get(), &F_gensun::stepped, this, &Main_form::set_shown_picture);
    connect(v.get(), &F_gensun::closed_on, this, &Main_form::viewer_closed_on);
    return v;
}

void Main_form::viewer_closed_on(const QString& path)
{
    // If the file the viewer ended on no longer exists, the area is simply emptied.
    if (!file_exists(path)) {
        clear_picture();
        return;
    }
    // An unreadable picture is not reported here, and Label3 is resized to the new path.
    show_picture(path, false);
    Label3->setText(path);
    Label3->adjustSize();
}

void Main_form::Menu_sagasu_Click() { new_missing_picture_search()->exec(); }

std::unique_ptr<F_sagasu> Main_form::new_missing_picture_search()
{
    auto w = std::make_unique<F_sagasu>(this, book_.folder(), book_.memo_numbers(), store::picture_map(),
                                        help_sink());
    // The picture map is applied only when the search window reports a changed map.
    connect(w.get(), &QDialog::finished, this, [this, window = w.get()] {
        if (window->what_changed().map_changed)
            path_map_kept(window->what_changed().map);
    });
    return w;
}

void Main_form::path_map_kept(const store::path_map& map)
{
    // The new map becomes the run's picture map before the view pane is emptied.
    store::set_picture_map(map);
    // Pictures missing a moment ago may show now: the memo is shown afresh when clicked.
    empty_view_pane();
}

std::unique_ptr<F_kakidasi> Main_form::new_export()
{
    // The export covers the memos the grid lists now.
    return std::make_unique<F_kakidasi>(this, book_.folder(), listed_memos(), help_sink());
}

std::unique_ptr<F_insatu> Main_form::new_print_preview()
{
    // No selected row gives 0, the same result as a memo number that is not found.
    const int k = memo_row_selected() ? book_.find_memo(current_memo_no()) : 0;
    if (k < 1)
        return nullptr;
    return std::make_unique<F_insatu>(this, book_.folder(), book_.memos()[size_t(k)], help_sink());
}

std::unique_ptr<F_gomi> Main_form::new_trash()
{
    auto restore = [this](const std::vector<store::trashed_memo>& chosen) {
        return book_.restore(chosen);
    };
    // The trash window restores through the notebook and can reload the index after its file
    // notices.
    auto g = std::make_unique<F_gomi>(this, book_.folder(), restore, reload_index());
    F_gomi* w = g.get();
    connect(w, &QDialog::finished, this, [this, w] {
        // The grid is refreshed only when the trash window's outcome reports a change.
        if (w->outcome().changed())
            memos_changed();
    });
    return g;
}

// Memos came back from the trash, or the index was read again from disk.
void Main_form::memos_changed()
{
    // Refill, empty and caption together bring every view in line with the notebook.
    grid_refill();
    empty_view_pane();
    set_caption();
}

// What a window's writes found besides writing: another program's version
// kept beside ours, a deleted file written again, a backup that failed.
void Main_form::show_write_notices()
{
    // A true result means an index was read again from disk, so the views are refreshed.
    if (show_file_notices(this, reload_index()))
        memos_changed();
}

// Another program's index taken instead of ours; the numbers in the trash
// still count as given.
index_reloader Main_form::reload_index()
{
    // The reload goes through this window's notebook, so the grid and caption can follow it
    // afterwards.
    return [this](const store::file_notice& n) { return book_.reload_index(n); };
}
