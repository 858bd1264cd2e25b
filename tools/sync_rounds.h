#pragma once
// The two machines of pelio_sync_rounds: their changes through the store,
// their merges, and what a user expects to find on both afterwards.
#include "random_source.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct shared_state;

namespace sync_rounds {

// One version of a memo as a user sees it; the text's first line "版:N"
// tells the version apart from every other.
struct version {
    QString title;
    QString bunrui1;
    QString bunrui2;
    QString text;
    QStringList pictures;   // file names
    // What the user wrote: record and text. A picture list changed on one
    // side only has no copy of the other's left by the sync engine, so both
    // versions of a memo changed on both sides show the changed list; that
    // is counted apart.
    bool operator==(const version& o) const
    {
        return title == o.title && bunrui1 == o.bunrui1 && bunrui2 == o.bunrui2 && text == o.text;
    }
};

struct side {
    QString dir;       // ends in "/"
    QDateTime clock;   // this machine's time: each change a little later
};

struct round_check {
    int memos_a = 0;
    int memos_b = 0;
    int expected = 0;
    int lost = 0;    // expected versions missing from a side, or differing there
    int extra = 0;   // versions on a side that nobody expects (a deletion undone)
    int other_pictures = 0;   // expected versions found with another picture list
};

struct totals {
    int lost = 0;
    int changed_both = 0;
    int same_number = 0;
    int refused = 0;
};

struct shown {
    int found = 0;
    int total = 0;
};

class two_sides {
public:
    two_sides(const QString& root, const QString& a_dir, const QString& b_dir, quint64 seed);

    // Notebook a with its first memos and pictures copied into it.
    QString start();
    // The later of the two machines' clocks.
    QDateTime time() const;
    // Adds, changes and deletes on both sides, one memo changed on both and
    // one new memo on each (so one number is used on both).
    void change_both();
    // Merges every conflict copy on one side, keeping both versions of a memo changed on both.
    void merge(side& s);
    int merged_last() const { return merged_; }
    // Opens both sides and holds them against the expected memos; counts the losses.
    round_check check();
    const sync_rounds::totals& totals() const { return totals_; }

    // Memos on a with camera photos (a few large, many small), copied into it.
    QString add_camera_photos();
    // Pictures of every memo on that side that the picture lookup finds readable.
    shown pictures_shown(const side& s) const;

    side a, b;

private:
    void session(side& s, const std::function<void(shared_state&)>& work);
    void change(side& s, shared_state& st, int row);
    void add(side& s, shared_state& st);
    void remove(shared_state& st, side& s, int row);
    QString date();

    QString sources_;
    QStringList pool_;                 // small pictures to add and remove
    QMap<int, version> expected_;      // by version number
    int last_version_ = 0;
    int merged_ = 0;
    random_source rnd_;
    sync_rounds::totals totals_;
};

} // namespace sync_rounds
