// One notebook on two machines, measured: rounds of changes made on both
// sides through the store's own operations, a sync, and a merge of every
// conflict copy on each side; after each round every memo a side added or
// last changed and nobody deleted must be on both sides as last written.
// Then photos copied into the notebook on one side are looked up on the other.
//
//   pelio_sync_rounds [--rounds N] [--minutes M] [--seed S] [--syncthing]
//
// Without --syncthing the sync is simulated (sync_simulation.h); with it two
// Syncthing instances on the loopback address do it, discovery, relays and
// reports off. --minutes ends the rounds early once that much time has passed.
// Prints "lost: N" and "pictures shown: K of T"; exits 1 unless nothing was
// lost and every picture was shown.

#include "camera_photos.h"
#include "random_source.h"
#include "sync_rounds.h"
#include "sync_simulation.h"

#include "common/syncthing_pair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct options {
    int rounds = 100;
    int minutes = 0;
    quint64 seed = 27;
    bool syncthing = false;
};

bool parse(const QStringList& args, options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool has_value = i + 1 < args.size();
        if (a == QLatin1String("--syncthing"))
            o.syncthing = true;
        else if (a == QLatin1String("--rounds") && has_value)
            o.rounds = args.at(++i).toInt();
        else if (a == QLatin1String("--minutes") && has_value)
            o.minutes = args.at(++i).toInt();
        else if (a == QLatin1String("--seed") && has_value)
            o.seed = args.at(++i).toULongLong();
        else
            return false;
    }
    return o.rounds > 0;
}

// The sync of one kind or the other, behind one call.
class syncer {
public:
    syncer(const QString& root, bool engine) : engines_(engine ? new syncthing::pair(root) : nullptr)
    {
        const QString base = root + QStringLiteral("/notebook-");
        a_ = {base + QStringLiteral("a/"), QStringLiteral("MFZWI3D")};
        b_ = {base + QStringLiteral("b/"), QStringLiteral("KZXHJQA")};
        QDir().mkpath(a_.folder);
        QDir().mkpath(b_.folder);
    }
    QString set_up() { return engines_ ? engines_->set_up() : QString(); }
    QString a() const { return engines_ ? engines_->a.notebook : a_.folder; }
    QString b() const { return engines_ ? engines_->b.notebook : b_.folder; }

    // The first sync: b receives a's notebook.
    QString first()
    {
        if (!engines_) {
            sync_simulation::copy_whole(a_, b_, base_);
            return {};
        }
        return run_engines();
    }
    // Brings both sides into step; counts the conflict copies it leaves.
    QString both(const QDateTime& now, int& conflicts)
    {
        if (!engines_) {
            conflicts += sync_simulation::sync(a_, b_, base_, now);
            return {};
        }
        const QString why = run_engines();
        // The engine's copies still to be merged (settled ones lie in the trash folder).
        const QStringList names = syncthing::contents(engines_->a.notebook).keys();
        for (const QString& name : names)
            conflicts += name.contains(QLatin1String(".sync-conflict-")) && !name.startsWith(QLatin1String("gomi/"));
        return why;
    }

private:
    QString run_engines()
    {
        QString why = engines_->start();
        if (why.isEmpty() && !engines_->in_step(120, {}, &why) && why.isEmpty())
            why = QStringLiteral("the two folders did not come into step");
        engines_->stop();
        return why;
    }

    std::unique_ptr<syncthing::pair> engines_;
    sync_simulation::device a_, b_;
    sync_simulation::snapshot base_;
};

int fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    options o;
    if (!parse(app.arguments(), o))
        return fail(QStringLiteral("usage: pelio_sync_rounds [--rounds N] [--minutes M] [--seed S] [--syncthing]"));
    if (o.syncthing && !syncthing::installed())
        return fail(QStringLiteral("syncthing is not installed"));
    QTemporaryDir root;
    syncer sync(root.path(), o.syncthing);
    if (const QString e = sync.set_up(); !e.isEmpty())
        return fail(e);

    sync_rounds::two_sides sides(root.path(), sync.a(), sync.b(), o.seed);
    if (const QString e = sides.start(); !e.isEmpty())
        return fail(e);
    if (const QString e = sync.first(); !e.isEmpty())
        return fail(e);

    QElapsedTimer t;
    t.start();
    int done = 0;
    for (int round = 1; round <= o.rounds; ++round) {
        sides.change_both();
        int conflicts = 0;
        // Both sync, a merges and syncs, b merges what is left and syncs.
        for (int side = 0; side < 3; ++side) {
            if (const QString e = sync.both(sides.time(), conflicts); !e.isEmpty())
                return fail(QStringLiteral("round %1: %2").arg(round).arg(e));
            if (side < 2)
                sides.merge(side == 0 ? sides.a : sides.b);
        }
        const sync_rounds::round_check c = sides.check();
        std::printf("round %d: a %d memos, b %d memos, expected %d, conflict copies %d, merged %d, lost %d, "
                    "other picture lists %d\n",
                    round, c.memos_a, c.memos_b, c.expected, conflicts, sides.merged_last(), c.lost,
                    c.other_pictures);
        std::fflush(stdout);
        done = round;
        if (o.minutes > 0 && t.elapsed() > qint64(o.minutes) * 60000)
            break;
    }
    const sync_rounds::round_check c = sides.check();
    std::printf("rounds: %d in %.1f s (%s)\n", done, double(t.elapsed()) / 1000,
                o.syncthing ? "two Syncthing instances on 127.0.0.1" : "simulated sync");
    std::printf("sides: a %d memos, b %d memos, expected %d; changed on both sides %d, one number on both sides %d, "
                "extra memos %d, other picture lists %d, refused copies %d\n",
                c.memos_a, c.memos_b, c.expected, sides.totals().changed_both, sides.totals().same_number, c.extra,
                c.other_pictures, sides.totals().refused);
    std::printf("lost: %d\n", sides.totals().lost);

    int conflicts = 0;
    if (const QString e = sides.add_camera_photos(); !e.isEmpty())
        return fail(e);
    if (const QString e = sync.both(sides.time(), conflicts); !e.isEmpty())
        return fail(e);
    const sync_rounds::shown pictures = sides.pictures_shown(sides.b);
    std::printf("pictures shown: %d of %d\n", pictures.found, pictures.total);
    return sides.totals().lost == 0 && pictures.found == pictures.total ? 0 : 1;
}
