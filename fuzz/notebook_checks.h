#pragma once
// What the readers of the files that travel with a synced notebook must do
// with any bytes: the conflict-copy name matcher, the folders the notebook
// has been in (basho.dat) and the picture copy setting (gazou.ini). Shared by
// the libFuzzer targets and by the test that replays their kept cases.
#include "store_checks.h"
#include "store/files/file_guard.h"
#include "store/merge/conflict_copies.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/picture_copies.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace fuzz {

inline const QString& names_notebook()
{
    static const QString app = fresh_notebook(QStringLiteral("names"));
    return app;
}

// The data files a copy may be of, by folder.
inline bool is_data_file(const QString& folder, const QString& name)
{
    static const QRegularExpression memo_file(QStringLiteral("^[mg]\\d{7,}\\.txt$"));
    if (folder.isEmpty())
        return name == store::index_file || name == store::bunrui1_file || name == store::bunrui2_file ||
               name == store::settings_file;
    if (folder == store::memo_folder)
        return memo_file.match(name).hasMatch();
    return folder == store::trash_folder && name == store::trash_index_file;
}

// The first byte picks the folder, the rest is the name. A name that matches
// names a data file of that folder, and the copy itself where it is. Then a
// data file picked by the input, given the program's own dated name (and a
// second's number), is matched back to it.
inline void check_conflict_names(const uint8_t* data, size_t size)
{
    const QString& app = names_notebook();
    const QString folders[] = {QString(), store::memo_folder, store::trash_folder};
    const QString folder = size ? folders[data[0] % 3] : QString();
    const QString name = size ? QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)) : QString();
    const QString where = folder.isEmpty() ? app : app + folder + QLatin1Char('/');
    if (const std::optional<store::conflict_copy> c = store::recognise_conflict_copy(app, folder, name)) {
        FUZZ_CHECK(c->path == where + name);
        FUZZ_CHECK(c->original.startsWith(where));
        const QString original = c->original.mid(where.size());
        FUZZ_CHECK(is_data_file(folder, original) && original != name);
        FUZZ_CHECK(c->memo_no == 0 || (folder == store::memo_folder && original.mid(1, original.size() - 5).toLongLong() == c->memo_no));
    }

    const uint hash = qHash(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString files[] = {store::index_file, store::bunrui1_file, store::bunrui2_file, store::settings_file,
                             QStringLiteral("m%1.txt").arg(hash % 10000000, 7, 10, QLatin1Char('0')),
                             QStringLiteral("g%1.txt").arg(hash % 100000000, 7, 10, QLatin1Char('0')),
                             store::trash_index_file};
    const int pick = int(size % 7);
    const QString file_folder = pick < 4 ? QString() : pick < 6 ? store::memo_folder : store::trash_folder;
    const QString file_where = file_folder.isEmpty() ? app : app + file_folder + QLatin1Char('/');
    const QDateTime when = QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(hash % 3155760000u));
    QString own = QFileInfo(store::conflict_copy_name(file_where + files[pick], when)).fileName();
    if (hash % 3 == 0)
        own.insert(own.lastIndexOf(QLatin1Char('.')), QStringLiteral("-%1").arg(2 + hash % 98));
    const std::optional<store::conflict_copy> back = store::recognise_conflict_copy(app, file_folder, own);
    FUZZ_CHECK(back && back->original == file_where + files[pick] && back->path == file_where + own);
}

// basho.dat: the folders read are absolute, each once and ending in a separator;
// recording the notebook's folder keeps them in their order and adds it, the
// file then holding exactly the folders read back, and a second recording
// writes nothing.
inline void check_places(const uint8_t* data, size_t size)
{
    const QString app = fresh_notebook(QStringLiteral("places"));
    const QString file = app + store::places_file;
    put_file(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const store::places_read before = store::load_places(app);
    // A folder beginning with "//" is ended as a share's is, with "\\".
    for (const QString& f : before.folders)
        FUZZ_CHECK(f.startsWith(QLatin1Char('/')) && store::with_trailing_separator(f) == f && before.folders.count(f) == 1);
    const store::result r = store::record_place(app);
    if (!before.error.isEmpty()) {
        FUZZ_CHECK(!r.ok);
        return;
    }
    FUZZ_CHECK(r.ok);
    const store::places_read after = store::load_places(app);
    FUZZ_CHECK(after.error.isEmpty() && after.folders.mid(0, before.folders.size()) == before.folders);
    FUZZ_CHECK(after.folders.contains(store::with_trailing_separator(QDir::cleanPath(app))));
    if (after.folders != before.folders)
        FUZZ_CHECK(file_bytes(file) == crlf_lines(after.folders));
    const QByteArray written = file_bytes(file);
    FUZZ_CHECK(store::record_place(app).ok && file_bytes(file) == written);
    FUZZ_CHECK(store::earlier_places(app).size() < after.folders.size());
}

// gazou.ini: on only for the number 1; what was read is written back in the
// program's form and reads the same, and that form is written to the byte.
inline void check_copy_setting(const uint8_t* data, size_t size)
{
    const QString app = fresh_notebook(QStringLiteral("copysetting"));
    const QString file = app + store::copy_setting_file;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    put_file(file, input);
    const bool on = store::load_copy_setting(app);
    FUZZ_CHECK(store::save_copy_setting(app, on).ok);
    FUZZ_CHECK(store::load_copy_setting(app) == on);
    const QByteArray written = file_bytes(file);
    FUZZ_CHECK(written == (on ? QByteArray(" 1 \r\n") : QByteArray(" 0 \r\n")));
    if (input == " 1 \r\n" || input == " 0 \r\n")
        FUZZ_CHECK(written == input);
}

} // namespace fuzz
