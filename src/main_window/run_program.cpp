#include "main_window/run_program.h"

#include "app/platform.h"
#include "desktop/identity.h"
#include "desktop/termination.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "pictures/picture_loader.h"
#include "store/files/data_files.h"
#include "store/files/notebook_folder.h"
#include "store/table/index_table.h"

#include <QApplication>
#include <QDir>

namespace {

const QString usage = QStringLiteral("起動方法：pelio [メモ帳のフォルダ]\n"
                                     "フォルダを一つだけ指定してください。");
const QString cannot_create = QStringLiteral("フォルダ「%1」を作成できませんでした。");

int run_notebook(QApplication& app, const QString& folder, pictures::picture_caches& caches,
                 const std::function<void(QMainWindow&)>& before_show)
{
    Main_form form(folder, caches);
    if (!form.Form_Load())
        return 0;
    termination::close_on_signals(&form);
    QObject::connect(&form, &Main_form::program_ended, &app, &QApplication::quit, Qt::QueuedConnection);
    if (before_show)
        before_show(form);
    form.show();
    return app.exec();
}

} // namespace

int run_program(int argc, char* argv[], const std::function<void(QMainWindow&)>& before_show)
{
    QApplication app(argc, argv);
    identity::apply();
    platform::install_fonts();
    platform::install_japanese_texts();

    // The notebook's folder exists before the single-instance lock is
    // taken, since the lock is keyed on its real path.
    const store::notebook_choice notebook = store::choose_notebook_folder(store::this_start_place());
    if (notebook.usage_error) {
        platform::message(nullptr, usage);
        return 2;
    }
    if (!QDir().mkpath(notebook.folder)) {
        platform::message(nullptr, cannot_create.arg(store::native(notebook.folder)));
        return 1;
    }

    // The index is read and decoded on the second core while the windows are made.
    store::prefetch_index(store::path_of(notebook.folder, store::index_file));
    // The run's pictures in memory, for every window that shows them.
    pictures::picture_caches caches;
    const int code = run_notebook(app, notebook.folder, caches, before_show);
    // Decodes still running were told to stop when their windows closed.
    pictures::picture_loader::wait_for_idle();
    return code;
}
