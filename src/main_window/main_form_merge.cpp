// Other versions of the notebook's files left by a sync engine, offered for a
// merge at start-up and whenever the notebook folder changes while the
// program runs.
#include "main_form.h"

#include "app/platform.h"
#include "app/window_kit.h"
#include "merge/f_tougou.h"
#include "store/files/data_files.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/category_ops.h"
#include "store/trash/trash.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace {

const QString renumbered_note = QStringLiteral("次のメモは、同じ番号のメモがあったため、新しい番号で残しました。\n%1");

// A sync engine writes a copy in several steps: the look waits for quiet.
constexpr int look_delay_ms = 1500;

bool dialog_open()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    return QApplication::activeModalWidget() != nullptr ||
           std::any_of(tops.begin(), tops.end(), [](QWidget* w) { return w->isVisible() && qobject_cast<QDialog*>(w); });
}

} // namespace

// Each copy of the index in turn; a memo left as it is ends the offers (its
// own files' copies wait for the next start), and so does 中止: the copies
// then shown are not offered again in this run.
bool Main_form::offer_merges(std::optional<std::vector<store::conflict_copy>> first_look)
{
    bool merged = false;
    for (int round = 0; round < 100; ++round) {
        std::vector<store::conflict_copy> found =
            round == 0 && first_look ? std::move(*first_look) : store::find_conflict_copies(book_.folder());
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const store::conflict_copy& c) { return merges_left_.contains(c.path); }),
                    found.end());
        const store::merge_plan plan = book_.plan_merge(found);
        for (const QString& why : plan.refused)
            if (!merge_refusals_told_.contains(why)) {
                merge_refusals_told_.append(why);
                show_error(why);
            }
        if (plan.copies.empty())
            return merged;
        std::vector<store::merge_choice> choices;
        if (!plan.nothing_to_take()) {
            F_tougou w(this, plan, help_sink());
            w.exec();
            if (!w.outcome().accepted) {
                for (const store::conflict_copy& c : plan.copies)
                    merges_left_.insert(c.path);
                return merged;
            }
            choices = w.outcome().choices;
        }
        const store::merge_outcome out = book_.apply_merge(plan, choices);
        if (!out.r.ok) {
            show_error(out.r.error);
            return merged;
        }
        merged = true;
        if (!out.renumbered.isEmpty())
            platform::message(this, renumbered_note.arg(out.renumbered.join(QLatin1Char('\n'))), store::program_title);
        if (!out.left.isEmpty())
            return merged;
    }
    return merged;
}

// The notebook folder, its memo folder and its trash folder, each watched
// once it exists; a change is looked at when the folder has been quiet.
void Main_form::watch_notebook_folder()
{
    if (!folder_watcher_) {
        folder_watcher_ = new QFileSystemWatcher(this);
        merge_look_ = new QTimer(this);
        merge_look_->setSingleShot(true);
        merge_look_->setInterval(look_delay_ms);
        connect(folder_watcher_, &QFileSystemWatcher::directoryChanged, merge_look_, qOverload<>(&QTimer::start));
        connect(merge_look_, &QTimer::timeout, this, &Main_form::look_for_new_copies);
    }
    const QString folders[] = {app_dir_, app_dir_ + store::memo_folder, store::trash_path(app_dir_)};
    for (const QString& f : folders)
        if (QFileInfo(f).isDir() && !folder_watcher_->directories().contains(f))
            folder_watcher_->addPath(f);
}

void Main_form::look_for_new_copies()
{
    if (ended_)
        return;
    // Never under one of our windows, which holds a view of the notebook.
    if (dialog_open()) {
        merge_look_->start();
        return;
    }
    if (offer_merges()) {
        refill_combo(Combo1, book_.category_names(1));
        refill_combo(Combo2, book_.category_names(2));
        memos_changed();
    }
    watch_notebook_folder();
}
