// Start-up and shut-down: the notebook opened, the window placed, the files written back.
#include "main_form.h"

#include "app/platform.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "store/files/data_files.h"
#include "store/merge/conflict_copies.h"
#include "store/notebook/category_ops.h"
#include "store/table/state.h"
#include "trash/file_notices.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString already_running = QStringLiteral("【ペリオ】はすでに起動されています。");

} // namespace

bool Main_form::Form_Load()
{
    // 1. Single instance, before any file is touched.
    if (!platform::acquire_single_instance(app_dir_)) {
        platform::message(this, already_running);
        ended_ = true;
        return false;
    }
    centre_on_screen();
    // The look for conflict copies reads memo/, tens of thousands of names: on
    // the other core while the notebook opens. The safe writes' leftovers,
    // removed meanwhile, are no copies.
    QFuture<std::vector<store::conflict_copy>> first_look = QtConcurrent::run(store::find_conflict_copies, app_dir_);

    // 3 to 10: the folder's files, each created on a first run.
    const store::notebook_report opened = book_.open(app_dir_, window_values());
    for (const QString& error : opened.errors)
        show_error(error);
    if (!opened.usable) {
        ended_ = true;
        return false;
    }
    if (opened.restore_window)
        apply_saved_geometry();
    offer_merges(first_look.result());
    watch_notebook_folder();
    refill_combo(Combo1, book_.category_names(1));
    refill_combo(Combo2, book_.category_names(2));

    // 11 to 14.
    list_all_memos();
    set_caption();
    Text1->clear();
    Text2->clear();
    Label3->clear();
    shown_pictures_.clear();
    note_this_day();
    return true;
}

// 2. Centred on the screen at the design size.
void Main_form::centre_on_screen()
{
    set_outer_size(geometry::main_min_width, geometry::main_min_height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->geometry();
        move(a.x() + (a.width() - frameGeometry().width()) / 2,
             a.y() + (a.height() - frameGeometry().height()) / 2);
    }
}

store::window_values Main_form::window_values() const
{
    int state = 0;
    if (windowState() & Qt::WindowMinimized)
        state = 1;
    else if (windowState() & Qt::WindowMaximized)
        state = 2;
    return {double(state),   twips::from_px(frameGeometry().top()), twips::from_px(frameGeometry().left()),
            outer_height(),  outer_width(),                         grid_height()};
}

void Main_form::apply_saved_geometry()
{
    const store::window_values saved = book_.saved_window();
    const int state = int(saved.state);
    if (state == 0) {
        set_grid_height(saved.grid_height);
        QRect frame(twips::to_px(saved.left), twips::to_px(saved.top), twips::to_px(saved.width),
                    twips::to_px(saved.height));
        set_outer_size(saved.width, saved.height);
        // A place that no screen shows any more keeps the centred position.
        bool visible = false;
        for (const QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->geometry().intersects(frame);
        if (visible)
            move(frame.topLeft());
    } else if (state == 1) {
        setWindowState(Qt::WindowMinimized);
    } else if (state == 2) {
        setWindowState(Qt::WindowMaximized);
    }
}

void Main_form::shut_down()
{
    if (ended_)
        return;
    for (const QString& error : book_.close(window_values()))
        show_error(error);
    // Another program's version kept beside ours is named; nothing is left to reload.
    show_file_notices(this, {});
    ended_ = true;
    platform::release_single_instance();
    close();
    emit program_ended();
}

void Main_form::closeEvent(QCloseEvent* e)
{
    shut_down();
    e->accept();
}
