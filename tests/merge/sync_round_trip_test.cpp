/*
 * Runs two real sync engine instances over one notebook and checks that no memo is lost when both
 * machines change it while apart. A memo is saved on the first machine and synced across, then the
 * engines stop so each machine saves a new memo and corrects the shared one without seeing the
 * other's change. When the engines restart, the index is expected to produce a conflict copy. Each
 * machine then merges with keep_both for every plan item, and the test waits for the engines to
 * agree after each merge. Engines must be set up in initTestCase before any start, and are stopped
 * between phases and at the end.
 */
#include "common/syncthing_pair.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

QStringList titles_in(const QString& notebook)
{
    shared_state s;
    store::open_notebook(s, notebook, {});
    QStringList titles;
    // memo_table is read from index 1 through memo_total inclusive, so a notebook holding two
    // memos reads rows 1 and 2.
    for (int i = 1; i <= s.memo_total; ++i)
        titles.append(s.memo_table[size_t(i)].title);
    // Sorting makes the comparison independent of the numbers the merge gives to memos on each
    // machine.
    titles.sort();
    return titles;
}

store::memo_fields fields(const QString& title)
{
    store::memo_fields f;
    // Every field except the title is fixed, so saved memos differ only by their title and the
    // body derived from it.
    f.date = QStringLiteral("2026/12/13");
    f.bunrui1 = QStringLiteral("旅行");
    f.bunrui2 = QStringLiteral("その他");
    f.title = title;
    f.text = title + QStringLiteral("の本文");
    return f;
}

} // namespace

class sync_round_trip_test : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Members are built in declaration order, so root exists and has its path before engines is
    // constructed from it.
    syncthing::pair engines{root.path()};
    syncthing::pair::instance &a = engines.a, &b = engines.b;

    bool in_step(int seconds, const std::function<bool(const syncthing::pair::files&)>& also = {})
    {
        // When the engines do not agree within the time, the reason they report is logged before
        // false is returned.
        QString why;
        const bool ok = engines.in_step(seconds, also, &why);
        if (!ok)
            qWarning("%s", qPrintable(why));
        return ok;
    }

    static void save_new(shared_state& s, const QString& title)
    {
        // The mode is set before every save_memo call because the same shared_state also serves
        // corrections.
        s.edit_mode = edit_mode::sinki;
        QVERIFY(store::save_memo(s, fields(title), 0).ok);
    }

    static void correct(shared_state& s, const QString& old_title, const QString& title)
    {
        // Only the first memo with the old title is corrected, under its own row number i; QFAIL
        // is reached only if no title matches.
        for (int i = 1; i <= s.memo_total; ++i)
            if (s.memo_table[size_t(i)].title == old_title) {
                s.edit_mode = edit_mode::teisei;
                QVERIFY(store::save_memo(s, fields(title), i).ok);
                return;
            }
        QFAIL("no such memo");
    }

    static void merge(const QString& notebook)
    {
        store::file_guard::forget_all();
        shared_state s;
        QVERIFY(store::open_notebook(s, notebook, {}).usable);
        const store::merge_plan p = store::plan_merge(s, store::find_conflict_copies(notebook));
        QVERIFY2(p.refused.isEmpty(), qPrintable(p.refused.join(QLatin1Char('\n'))));
        // One keep_both choice per plan item, so neither side's version of any conflicting memo is
        // dropped.
        const std::vector<store::merge_choice> both(p.items.size(), store::merge_choice::keep_both);
        QVERIFY2(store::apply_merge(s, p, both).r.ok, "merge failed");
        // An empty list from save_notebook is taken as a save without errors.
        QVERIFY(store::save_notebook(s, {}).isEmpty());
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class.
        if (!syncthing::installed())
            QSKIP("syncthing is not installed: the round trip through a real sync engine is skipped");
        QVERIFY(root.isValid());
        const QString error = engines.set_up();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { engines.stop(); }

    void both_machines_change_the_notebook_and_no_memo_is_lost()
    {
        // One notebook, synced to the second machine.
        shared_state sa;
        QVERIFY(store::open_notebook(sa, a.notebook, {}).usable);
        save_new(sa, QStringLiteral("共通"));
        QVERIFY(store::save_notebook(sa, {}).isEmpty());
        QVERIFY(engines.start().isEmpty());
        // The fresh notebook already holds one memo, the 【ペリオ】 title seen in the final list, so 共通
        // is saved as the second and appears on the other machine as memo/m0000002.txt.
        QVERIFY2(in_step(40, [](const auto& files) { return files.contains(QStringLiteral("memo/m0000002.txt")); }),
                 "the notebook did not reach the second machine");
        // Stopping here keeps the next edits on each machine unseen by the other, which is what
        // makes them conflict.
        engines.stop();

        // Both change it apart: a new memo each under the same number, the same memo corrected on both.
        store::file_guard::forget_all();
        save_new(sa, QStringLiteral("Aの新規"));
        correct(sa, QStringLiteral("共通"), QStringLiteral("共通A"));
        QVERIFY(store::save_notebook(sa, {}).isEmpty());
        // Keeps the two machines' saves at least one second apart.
        QThread::sleep(1);
        store::file_guard::forget_all();
        shared_state sb;
        QVERIFY(store::open_notebook(sb, b.notebook, {}).usable);
        save_new(sb, QStringLiteral("Bの新規"));
        correct(sb, QStringLiteral("共通"), QStringLiteral("共通B"));
        QVERIFY(store::save_notebook(sb, {}).isEmpty());

        QVERIFY(engines.start().isEmpty());
        // A conflict copy of the index is recognised by its name alone: a pelio.sync-conflict-
        // prefix and a .dat suffix.
        auto has_conflict = [](const QMap<QString, QByteArray>& files) {
            for (auto it = files.begin(); it != files.end(); ++it)
                if (it.key().startsWith(QLatin1String("pelio.sync-conflict-")) && it.key().endsWith(QLatin1String(".dat")))
                    return true;
            return false;
        };
        QVERIFY2(in_step(40, has_conflict), "no conflict copy of the index reached both machines");

        // ペリオ on the first machine merges; the result reaches the second, which finds nothing left.
        merge(a.notebook);
        // After the first merge, the test waits until no conflict copy remains on either machine.
        QVERIFY2(in_step(40, [&](const auto& files) { return !has_conflict(files); }), "the merge did not reach b");
        // The second machine merges again with whatever is left after the sync; its plan must
        // still refuse nothing.
        merge(b.notebook);
        QVERIFY(in_step(40));
        engines.stop();

        // Written in sorted order to match titles_in: each machine's new memo plus both
        // corrections of 共通 are kept side by side.
        const QStringList every = {"Aの新規", "Bの新規", "【ペリオ】ご利用のお礼", "共通A", "共通B"};
        QCOMPARE(titles_in(a.notebook), every);
        QCOMPARE(titles_in(b.notebook), every);
        QCOMPARE(store::find_conflict_copies(a.notebook).size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(sync_round_trip_test)
#include "sync_round_trip_test.moc"
