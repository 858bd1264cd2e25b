// Other versions of the notebook's files left by a sync engine, offered for a
// merge at start-up.
#include "main_form.h"

#include "app/platform.h"
#include "merge/f_tougou.h"
#include "store/files/data_files.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"

namespace {

const QString renumbered_note = QStringLiteral("次のメモは、同じ番号のメモがあったため、新しい番号で残しました。\n%1");

} // namespace

void Main_form::offer_merges(shared_state& s)
{
    QStringList told;
    // Each copy of the index in turn; a memo left as it is ends the offers
    // (its own files' copies wait for the next start).
    for (int round = 0; round < 100; ++round) {
        const store::merge_plan plan = store::plan_merge(s, store::find_conflict_copies(s.app_dir));
        for (const QString& why : plan.refused)
            if (!told.contains(why)) {
                told.append(why);
                show_error(why);
            }
        if (plan.copies.empty())
            return;
        std::vector<store::merge_choice> choices;
        if (!plan.nothing_to_take()) {
            F_tougou w(this, plan, help_sink());
            w.exec();
            if (!w.outcome().accepted)
                return;
            choices = w.outcome().choices;
        }
        const store::merge_outcome out = store::apply_merge(s, plan, choices);
        if (!out.r.ok) {
            show_error(out.r.error);
            return;
        }
        if (!out.renumbered.isEmpty())
            platform::message(this, renumbered_note.arg(out.renumbered.join(QLatin1Char('\n'))), store::program_title);
        if (!out.left.isEmpty())
            return;
    }
}
