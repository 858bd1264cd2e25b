/*
 * Shows the user each pending data-file notice as a message, in turn. A notice that offers
 * reloading, when a reloader is given, instead asks first, reloads only on yes, and reports where
 * our version was kept. Returns whether at least one reload succeeded.
 */
#include "trash/file_notices.h"

#include "app/platform.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"

bool show_file_notices(QWidget* parent, const index_reloader& reload)
{
    bool reloaded = false;
    for (const store::file_notice& n : store::take_file_notices()) {
        if (!reload || !store::offers_reload(n)) {
            platform::message(parent, n.message, store::program_title);
            continue;
        }
        // Keeping ours is the default: it is what the user just did.
        if (platform::ask_yes_no(parent, store::reload_question(n), store::program_title, false) !=
            platform::answer::yes)
            continue;
        const store::reload_outcome r = reload(n);
        // A failed reload shows its error and leaves the result untouched, so later notices still
        // get their turn.
        if (!r.r.ok) {
            platform::message(parent, r.r.error, store::program_title);
            continue;
        }
        reloaded = true;
        platform::message(parent,
                          QStringLiteral("メモの一覧を読み込み直しました。\nペリオの内容は「%1」に残しました。")
                              .arg(store::native(r.ours_copy)),
                          store::program_title);
    }
    return reloaded;
}
