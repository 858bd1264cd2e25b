#include "bench_merge.h"

#include "store/files/cp932.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/merge/merge_plan.h"
#include "store/notebook/notebook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace bench_merge {
namespace {

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The two machines' indexes: the other one registered the notebook's last
// 50 memos, which this one lacks (a full notebook has room for them only
// so), and corrected 50 of the others; `changes` tells how many in all.
struct two_indexes {
    QByteArray here;
    QByteArray there;
};

QByteArray encoded(const QStringList& lines)
{
    return cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).bytes;
}

two_indexes other_machine(const QByteArray& index, int& changes)
{
    QStringList lines = cp932::decode(index).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Saves stop at memo_save_limit memos, a merge's too: the copy holds no more.
    lines = lines.mid(0, std::min<qsizetype>(lines.size() / 7, memo_save_limit) * 7);
    const qsizetype memos = lines.size() / 7;
    const qsizetype added = std::min<qsizetype>(50, memos / 2);
    const qsizetype kept = memos - added;
    const qsizetype corrected = std::min<qsizetype>(50, kept);
    changes = int(corrected + added);
    two_indexes out;
    out.here = encoded(lines.mid(0, kept * 7));
    for (qsizetype k = 0; k < corrected; ++k) {
        const qsizetype r = (k * kept / corrected) * 7;
        lines[r + 3] += QStringLiteral("（あちらで訂正）");
        lines[r + 6] = QStringLiteral("2099/01/01 00:00:00");
    }
    out.there = encoded(lines);
    return out;
}

} // namespace

figure merge_figure(const QString& app_dir, const figure& startup, int runs)
{
    figure f;
    f.baseline = QStringLiteral("one start-up (the figure above)");
    f.goal_ratio = 2;
    f.base = startup.values;
    f.name = QStringLiteral("Merge of a conflict copy");
    if (startup.values.empty()) {
        f.note = QStringLiteral("no start-up figure to compare with");
        return f;
    }
    // The notebook's data files in a folder of its own; its memo files are only read.
    QTemporaryDir work;
    const QString dir = QDir(work.path()).absolutePath() + QLatin1Char('/');
    for (const QString& name : {store::bunrui1_file, store::bunrui2_file, store::settings_file})
        QFile::copy(app_dir + name, dir + name);
    QFile::link(app_dir + store::memo_folder, dir + store::memo_folder);
    int changes = 0;
    const two_indexes indexes = other_machine(read_all(app_dir + store::index_file), changes);
    f.name = QStringLiteral("Merge of a conflict copy with %1 changes (find, compare, write)").arg(changes);
    const QString copy_name = QStringLiteral("pelio.sync-conflict-20991231-235959-ABCDEF7.dat");
    for (int run = 0; run < runs; ++run) {
        write_all(dir + store::index_file, indexes.here);
        write_all(dir + copy_name, indexes.there);
        QDir(dir + QStringLiteral("gomi")).removeRecursively();
        store::file_guard::forget_all();
        shared_state s;
        store::open_notebook(s, dir, {});
        QElapsedTimer t;
        t.start();
        const store::merge_plan p = store::plan_merge(s, store::find_conflict_copies(dir));
        // This version kept where both changed: the merge writes nothing into the memo folder it shares.
        const store::merge_outcome out =
            store::apply_merge(s, p, std::vector<store::merge_choice>(p.items.size(), store::merge_choice::keep_here));
        f.values.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!out.r.ok || p.items.size() != size_t(changes))
            f.note = QStringLiteral("the merge found %1 changes: %2").arg(p.items.size()).arg(out.r.error);
    }
    return f;
}

} // namespace bench_merge
