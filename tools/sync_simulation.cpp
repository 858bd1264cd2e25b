/*
 * Simulates a two-way folder sync for tests. take reads a folder tree into a snapshot of bytes and
 * modification times. sync compares both folders and the base snapshot file by file, copies each
 * one-sided change or deletion to both folders, and for a file changed on both sides writes the
 * newer under its name and the older as a conflict copy. Each round must pass the base left by
 * copy_whole or the previous sync.
 */
#include "sync_simulation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace sync_simulation {
namespace {

using maybe_file = std::optional<file_state>;

maybe_file in(const snapshot& s, const QString& name)
{
    const auto it = s.find(name);
    return it == s.end() ? maybe_file() : maybe_file(*it);
}

bool same(const maybe_file& x, const maybe_file& y)
{
    // Files are equal when both are absent or both hold the same bytes; modification times are
    // ignored here.
    return x.has_value() == y.has_value() && (!x || x->bytes == y->bytes);
}

void put(const QString& folder, const QString& name, const maybe_file& f)
{
    const QString path = folder + name;
    if (!f) {
        QFile::remove(path);
        return;
    }
    // The modification time is set after writing so the copy keeps the time sync later compares to
    // pick a winner; any failure stops the program.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f->bytes) != f->bytes.size() ||
        !out.flush() || !out.setFileTime(f->modified, QFileDevice::FileModificationTime))
        qFatal("cannot write %s", qPrintable(path));
}

// pelio.dat -> pelio.sync-conflict-20261213-101010-ABCDEF7.dat; memo/m0000001.txt likewise.
QString conflict_name(const QString& name, const QDateTime& now, const QString& id)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot after the last slash, or with one only as its first character, gets the
    // suffix at the end. For memo/m0000001.txt: slash 4, dot 13, so the suffix goes before ".txt".
    const qsizetype cut = dot > slash + 1 ? dot : name.size();
    return name.left(cut) + QStringLiteral(".sync-conflict-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QLatin1Char('-') + id.left(7) + name.mid(cut);
}

} // namespace

snapshot take(const QString& folder)
{
    snapshot out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // Paths starting with ".st" never enter a snapshot.
        if (name.startsWith(QLatin1String(".st")))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(name, {f.readAll(), QFileInfo(path).lastModified()});
    }
    return out;
}

int sync(const device& a, const device& b, snapshot& base, const QDateTime& now)
{
    const snapshot left = take(a.folder), right = take(b.folder);
    QSet<QString> names(left.keyBegin(), left.keyEnd());
    // Base names are included so a file deleted on both sides is visited; same() then skips it.
    names.unite(QSet<QString>(right.keyBegin(), right.keyEnd())).unite(QSet<QString>(base.keyBegin(), base.keyEnd()));
    int conflicts = 0;
    for (const QString& name : names) {
        const maybe_file x = in(left, name), y = in(right, name), was = in(base, name);
        if (same(x, y))
            continue;
        if (same(x, was) || same(y, was) || !x || !y) {
            // Changed on one side only, or a change against a deletion: the change goes everywhere.
            const maybe_file kept = same(x, was) ? y : same(y, was) ? x : (x ? x : y);
            put(a.folder, name, kept);
            put(b.folder, name, kept);
            continue;
        }
        // Changed on both sides: the newer keeps the name.
        const bool a_wins = x->modified > y->modified || (x->modified == y->modified && a.id > b.id);
        const file_state& winner = a_wins ? *x : *y;
        const file_state& loser = a_wins ? *y : *x;
        const QString copy = conflict_name(name, now, a_wins ? b.id : a.id);
        for (const QString& folder : {a.folder, b.folder}) {
            put(folder, name, winner);
            put(folder, copy, loser);
        }
        ++conflicts;
    }
    // Both folders now match, so a's contents become the new base.
    base = take(a.folder);
    return conflicts;
}

void copy_whole(const device& a, const device& b, snapshot& base)
{
    base = take(a.folder);
    for (auto it = base.begin(); it != base.end(); ++it)
        put(b.folder, it.key(), *it);
}

} // namespace sync_simulation
