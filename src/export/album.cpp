/*
 * Builds a web album in a staging folder beside the target and swaps it in at the end. write
 * checks the target, makes the staging folder and its subfolders, and builds a context with one
 * row per memo. write_pages runs write_memo on a thread pool, a few memos at a time. Each task
 * writes reduced pictures, a thumbnail, optional originals and the memo's page, then hands its
 * result back through a mutex-guarded queue to the caller's thread. finish_album writes the shared
 * pages and the marker last. On any failure the fail helper removes the staging folder, so the
 * target is left untouched.
 */
#include "album.h"

#include "album_folder.h"
#include "album_pages.h"
#include "reduced_picture.h"
#include "store/files/data_files.h"
#include "store/files/system_reason.h"
#include "store/notebook/memo_display.h"
#include "store/pictures/picture_paths.h"

#include <QDateTime>
#include <QImageReader>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace album {
namespace {

using album_pages::picture_view;
using album_pages::row;

// This is the text of the marker file, which finish_album writes as the very last step.
const QString marker_text = QStringLiteral("ペリオ Webアルバム\n");
const QString cannot_write = QStringLiteral("ファイル「%1」に書き込めませんでした。\n%2");
const QString nothing_written = QStringLiteral("書き出しを中止しました。フォルダの中は変更していません。");
// This quality is passed to QImageWriter for every reduced picture and every thumbnail.
constexpr int jpeg_quality = 85;

// The function returns an empty string on success, and otherwise a message for the user. A short
// write or a failed flush removes the partial file. Errors are checked again after close, because
// close can still fail while writing out buffered data.
QString write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return cannot_write.arg(store::native(path), store::system_reason(f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = store::system_reason(f.errorString());
        f.close();
        QFile::remove(path);
        return cannot_write.arg(store::native(path), why);
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        return cannot_write.arg(store::native(path), store::system_reason(f.errorString()));
    return {};
}

QString write_text(const QString& path, const QString& text) { return write_file(path, text.toUtf8()); }

// A page written piece by piece as it is composed; a failed page is removed.
QString write_pieces(const QString& path, const std::function<void(const album_pages::sink&)>& compose)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return cannot_write.arg(store::native(path), store::system_reason(f.errorString()));
    bool ok = true;
    compose([&](const QString& piece) {
        const QByteArray bytes = piece.toUtf8();
        // Once one write comes up short, ok stays false and the && skips every later write.
        // compose still runs to its end, but nothing more reaches the file.
        ok = ok && f.write(bytes) == bytes.size();
    });
    ok = ok && f.flush();
    const QString why = store::system_reason(f.errorString());
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return cannot_write.arg(store::native(path), why);
    }
    return {};
}

QString write_jpeg(const QString& path, const QImage& image)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return cannot_write.arg(store::native(path), store::system_reason(f.errorString()));
    QImageWriter w(&f, "jpeg");
    w.setQuality(jpeg_quality);
    const bool ok = w.write(image) && f.flush();
    // The writer's own error, such as a failed encode, is preferred. UnknownError means the writer
    // reported nothing, so the file's error is used instead.
    const QString why =
        store::system_reason(w.error() != QImageWriter::UnknownError ? w.errorString() : f.errorString());
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return cannot_write.arg(store::native(path), why);
    }
    return {};
}

// The original's extension comes from what the file is, not from its name.
QString extension_for(const QByteArray& format)
{
    // For example, "jpeg" becomes "jpg" and "png" stays "png". Other names are lowercased and
    // stripped to letters and digits. An empty format, as happens when QImageReader cannot
    // recognise the file, gives "bin". So does a name longer than five characters.
    QString f = QString::fromLatin1(format).toLower();
    if (f == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    f.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    if (f.isEmpty() || f.size() > 5)
        return QStringLiteral("bin");
    return f;
}

// This builds the progress label: the date, a full-width space, then the title.
QString label_of(const memo_rec& m) { return m.date + QStringLiteral("　") + m.title; }

// One context is shared by every worker, and each worker writes only its own row. failed is atomic
// because the caller's thread sets it while workers read it through halted, which also looks at
// the caller's stop flag.
struct context {
    const request& req;
    QString staging;
    album_pages::names names;
    std::vector<row> rows;          // one for each memo of the request
    std::atomic<bool> failed{false};
    const std::atomic<bool>& stop;
    bool halted() const { return failed.load() || stop.load(); }
    QString at(const QString& relative) const { return staging + QLatin1Char('/') + relative; }
};

struct page_result {
    int index = 0;
    // dropped means a stop came before the memo was finished. failed means a write went wrong. In
    // both cases the memo's files are already removed.
    enum { done, dropped, failed } status = done;
    QString error;
    QStringList warnings;
};

// An index of -1 means there is no neighbour on that side. relink calls this function again to
// rebuild the exact pager text it must find and replace.
QString pager_for(const context& c, int before, int after)
{
    return album_pages::pager(before >= 0 ? &c.rows[size_t(before)] : nullptr,
                              after >= 0 ? &c.rows[size_t(after)] : nullptr);
}

// What a memo's files could not give whole, for the closing report.
QStringList warnings_of(const store::memo_display& memo)
{
    QStringList w;
    if (!memo.text_error.isEmpty())
        w.append(memo.text_error);
    if (!memo.list_error.isEmpty())
        w.append(memo.list_error);
    return w;
}

// Picture p of a memo: reduced, the memo's thumbnail when it is the first one
// shown, and copied when asked. Every file written is added to *written.
// Returns an error message, empty on success.
QString write_picture(context& c, row& r, const store::picture_entry& e, int p, picture_view& v,
                      QStringList* written)
{
    v.title = e.title;
    v.path = e.path;
    v.what = picture_view::missing;
    // A path stored on another machine is found through the notebook's path map.
    const QString file = e.path.isEmpty() ? QString() : store::locate_picture(e.path).path;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    const export_picture::reduced pic = export_picture::load(file, picture_max_side);
    v.what = pic.ok() ? picture_view::shown : picture_view::unreadable;
    if (!pic.ok())
        return {};
    // The name is the memo's stem plus the 1-based index padded to three digits, so picture p=0 of
    // stem s is named s-001.jpg.
    const QString base = r.stem + QStringLiteral("-%1").arg(p + 1, 3, 10, QLatin1Char('0'));
    v.picture = base + QStringLiteral(".jpg");
    v.size = pic.image.size();
    const QString reduced_path = c.at(QStringLiteral("pictures/") + v.picture);
    QString error = write_jpeg(reduced_path, pic.image);
    if (!error.isEmpty())
        return error;
    written->append(reduced_path);
    // Only the first picture that loads makes the thumbnail. Every later picture finds r.thumbnail
    // already valid and skips this step.
    if (!r.thumbnail.isValid()) {
        const QImage thumb = pic.image.scaled(export_picture::fitted(pic.image.size(), thumbnail_max_side),
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString thumb_path = c.at(QStringLiteral("thumbs/") + r.stem + QStringLiteral(".jpg"));
        error = write_jpeg(thumb_path, thumb);
        if (!error.isEmpty())
            return error;
        written->append(thumb_path);
        r.thumbnail = thumb.size();
    }
    if (c.req.originals) {
        // The file's real format names the copy, whatever its name says.
        v.original = base + QLatin1Char('.') + extension_for(QImageReader(file).format());
        const QString copy = c.at(QStringLiteral("originals/") + v.original);
        QFile source(file);
        if (!source.copy(copy))
            return cannot_write.arg(store::native(copy), store::system_reason(source.errorString()));
        written->append(copy);
    }
    return {};
}

// One memo: its pictures and its page. Runs on a worker; touches only its
// own row and its own files, and leaves none of them behind when it fails
// or is stopped.
page_result write_memo(context& c, int i)
{
    page_result out;
    out.index = i;
    row& r = c.rows[size_t(i)];
    const store::memo_display content = store::load_memo_for_display(c.req.app_dir, r.memo->memo_no);
    out.warnings = warnings_of(content);
    r.pictures = int(content.pictures.size());
    QStringList written;
    auto give_up = [&](decltype(page_result::done) status, const QString& error) {
        for (const QString& f : written)
            QFile::remove(f);
        r.thumbnail = QSize();
        out.status = status;
        out.error = error;
        return out;
    };

    std::vector<picture_view> views(content.pictures.size());
    for (size_t p = 0; p < content.pictures.size(); ++p) {
        if (c.halted())
            return give_up(page_result::dropped, {});
        const QString error = write_picture(c, r, content.pictures[p], int(p), views[p], &written);
        if (!error.isEmpty())
            return give_up(page_result::failed, error);
    }
    const int n = int(c.rows.size());
    // For example, with n=3 and i=2 the pager links back to row 1 and has no next link. Row 0 gets
    // before=-1.
    const QString pager = pager_for(c, i - 1, i + 1 < n ? i + 1 : -1);
    const QString page = album_pages::memo_page(r, c.names, content.text, views, pager);
    const QString error = write_text(c.at(QStringLiteral("memo/") + r.stem + QStringLiteral(".html")), page);
    if (!error.isEmpty())
        return give_up(page_result::failed, error);
    return out;
}

// After a stop, pages next to a memo that was not written point past the gap.
QString relink(const context& c, const std::vector<int>& finished)
{
    const int n = int(c.rows.size());
    for (size_t k = 0; k < finished.size(); ++k) {
        const int i = finished[k];
        const int before = k > 0 ? finished[k - 1] : -1;
        const int after = k + 1 < finished.size() ? finished[k + 1] : -1;
        const int old_after = i + 1 < n ? i + 1 : -1;
        if (before == i - 1 && after == old_after)
            continue;
        const QString path = c.at(QStringLiteral("memo/") + c.rows[size_t(i)].stem + QStringLiteral(".html"));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2")
                .arg(store::native(path), store::system_reason(f.errorString()));
        QString page = QString::fromUtf8(f.readAll());
        f.close();
        page.replace(pager_for(c, i - 1, old_after), pager_for(c, before, after));
        const QString error = write_text(path, page);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString write_categories(const context& c, const std::vector<int>& finished)
{
    for (int level = 1; level <= 2; ++level) {
        const std::vector<QString>& order = level == 1 ? c.names.bunrui1_order : c.names.bunrui2_order;
        const QHash<QString, int>& pages = level == 1 ? c.names.bunrui1 : c.names.bunrui2;
        QHash<QString, std::vector<const row*>> members;
        for (int i : finished) {
            const memo_rec& m = *c.rows[size_t(i)].memo;
            const QString& name = level == 1 ? m.bunrui1 : m.bunrui2;
            if (!name.isEmpty())
                members[name].push_back(&c.rows[size_t(i)]);
        }
        for (const QString& name : order) {
            const auto it = members.constFind(name);
            if (it == members.constEnd())
                continue;
            const QString path = c.at(QStringLiteral("bunrui%1/").arg(level) +
                                      album_pages::category_file_name(pages.value(name)));
            const QString error = write_pieces(path, [&](const album_pages::sink& put) {
                album_pages::category_page(level, name, it.value(), c.names, put);
            });
            if (!error.isEmpty())
                return error;
        }
    }
    return {};
}

QStringList category_file(const QString& app_dir, const QString& name)
{
    return store::read_line_file(store::path_of(app_dir, name)).lines;
}

QString make_folders(const QString& staging, bool originals)
{
    const QDir dir(staging);
    QStringList subs = {QStringLiteral("memo"), QStringLiteral("bunrui1"), QStringLiteral("bunrui2"),
                        QStringLiteral("pictures"), QStringLiteral("thumbs")};
    if (originals)
        subs << QStringLiteral("originals");
    for (const QString& sub : subs)
        if (!dir.mkdir(sub))
            return QStringLiteral("フォルダ「%1」を作れませんでした。").arg(store::native(dir.filePath(sub)));
    return {};
}

// What the workers did: the memos whose pages are finished, in grid order,
// or the first error.
struct pages_run {
    std::vector<int> finished;
    QString error;
    QStringList warnings;
};

pages_run write_pages(context& c, const std::function<void(const progress&)>& on_progress)
{
    const int n = int(c.rows.size());
    QThreadPool pool;
    // A threads value of 0 means one thread for each core the system reports, and never fewer than
    // one.
    pool.setMaxThreadCount(c.req.threads > 0 ? c.req.threads : qMax(1, QThread::idealThreadCount()));
    // A few memos ahead of the workers, so a stop is quick and only a few
    // pictures are in memory at once.
    const int window = pool.maxThreadCount() * 2;
    std::mutex m;
    std::condition_variable cv;
    std::deque<page_result> results;
    std::vector<bool> done(size_t(n), false);
    int next = 0;
    int in_flight = 0;
    int finished_count = 0;
    pages_run run;
    QList<QFuture<void>> tasks;
    auto submit_more = [&] {
        for (; next < n && in_flight < window && !c.halted(); ++next, ++in_flight)
            tasks.append(QtConcurrent::run(&pool, [&c, &m, &cv, &results, i = next] {
                page_result r = write_memo(c, i);
                std::lock_guard<std::mutex> lock(m);
                results.push_back(std::move(r));
                cv.notify_one();
            }));
    };
    submit_more();
    while (in_flight > 0) {
        std::deque<page_result> got;
        {
            std::unique_lock<std::mutex> lock(m);
            // The predicate makes the wait safe against spurious wakeups and against results
            // pushed before the wait began.
            cv.wait(lock, [&] { return !results.empty(); });
            got.swap(results);
        }
        QString last_label;
        for (page_result& r : got) {
            --in_flight;
            run.warnings += r.warnings;
            if (r.status == page_result::failed) {
                if (run.error.isEmpty())
                    run.error = r.error;
                c.failed = true;
            } else if (r.status == page_result::done) {
                done[size_t(r.index)] = true;
                ++finished_count;
                last_label = label_of(*c.rows[size_t(r.index)].memo);
            }
        }
        // Progress is reported once per batch, and only when the batch finished at least one memo.
        // It names the last memo finished.
        if (on_progress && !last_label.isEmpty())
            on_progress({finished_count, n, last_label});
        submit_more();
    }
    for (QFuture<void>& t : tasks)
        t.waitForFinished();
    // finished is built in grid order, whatever order the workers completed in.
    for (int i = 0; i < n; ++i)
        if (done[size_t(i)])
            run.finished.push_back(i);
    return run;
}

// Everything but the memo pages, once these are done: the pagers after a
// stop, the category pages, the style sheet, the index and, last, the marker,
// so that a folder without it is never taken for a finished album.
QString finish_album(const context& c, const std::vector<int>& finished)
{
    QString error = relink(c, finished);
    if (error.isEmpty())
        error = write_categories(c, finished);
    if (error.isEmpty())
        error = write_text(c.at(QStringLiteral("style.css")), album_pages::style_sheet());
    if (error.isEmpty()) {
        std::vector<row> rows;
        rows.reserve(finished.size());
        for (int i : finished)
            rows.push_back(c.rows[size_t(i)]);
        const QString written_at = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        error = write_pieces(c.at(QStringLiteral("index.html")), [&](const album_pages::sink& put) {
            album_pages::index_page(rows, c.names, written_at, put);
        });
    }
    if (error.isEmpty())
        error = write_text(c.at(album_folder::marker_name), marker_text);
    return error;
}

} // namespace

QString folder_problem(const QString& folder) { return album_folder::check_folder(folder).error; }

outcome write(const request& req, const std::function<void(const progress&)>& on_progress,
              const std::atomic<bool>& stop)
{
    outcome out;
    const album_folder::check target = album_folder::check_folder(req.folder);
    if (!target.usable()) {
        out.error = target.error;
        return out;
    }
    out.folder = target.folder;
    QString error;
    const QString staging = album_folder::make_staging(target.folder, &error);
    if (staging.isEmpty()) {
        out.error = error;
        return out;
    }
    auto fail = [&](const QString& why) {
        album_folder::remove_album(staging);
        out.error = why;
        return out;
    };
    error = make_folders(staging, req.originals);
    if (!error.isEmpty())
        return fail(error);

    // Each row points into req.memos, so req must stay alive while the export runs. A row takes
    // its stem from name_pages and starts with no pictures and no thumbnail.
    context c{req, staging, album_pages::name_pages(req.memos, category_file(req.app_dir, store::bunrui1_file),
                                                   category_file(req.app_dir, store::bunrui2_file)),
              {}, {}, stop};
    c.rows.resize(req.memos.size());
    for (size_t i = 0; i < req.memos.size(); ++i)
        c.rows[i] = {&req.memos[i], c.names.stems[i], 0, QSize()};
    const pages_run run = write_pages(c, on_progress);
    out.warnings += run.warnings;
    if (c.failed)
        return fail(run.error);
    // A stop is recognised by count. Any memo that was dropped instead of finished marks the album
    // as stopped.
    out.stopped = run.finished.size() < req.memos.size();
    // Stopped before any page was done: an earlier album there stays as it was.
    if (out.stopped && run.finished.empty())
        return fail(nothing_written);
    error = finish_album(c, run.finished);
    if (!error.isEmpty())
        return fail(error);

    QString warning;
    error = album_folder::swap_in(staging, target.folder, &warning);
    if (!error.isEmpty())
        return fail(error);
    if (!warning.isEmpty())
        out.warnings.append(warning);
    out.ok = true;
    out.pages = int(run.finished.size());
    out.index_path = QDir(target.folder).filePath(QStringLiteral("index.html"));
    return out;
}

} // namespace album
