#include "album.h"

#include "album_folder.h"
#include "album_pages.h"
#include "memo_source.h"
#include "reduced_picture.h"
#include "store/data_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace album {
namespace {

using album_pages::picture_view;
using album_pages::row;

const QString marker_text = QStringLiteral("ペリオ Webアルバム\n");
const QString cannot_write = QStringLiteral("ファイル「%1」に書き込めませんでした。\n%2");
const QString nothing_written = QStringLiteral("書き出しを中止しました。フォルダの中は変更していません。");
constexpr int jpeg_quality = 85;

QString write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return cannot_write.arg(store::native(path), f.errorString());
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = f.errorString();
        f.close();
        QFile::remove(path);
        return cannot_write.arg(store::native(path), why);
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        return cannot_write.arg(store::native(path), f.errorString());
    return {};
}

QString write_text(const QString& path, const QString& text) { return write_file(path, text.toUtf8()); }

QString write_jpeg(const QString& path, const QImage& image)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return cannot_write.arg(store::native(path), f.errorString());
    QImageWriter w(&f, "jpeg");
    w.setQuality(jpeg_quality);
    const bool ok = w.write(image) && f.flush();
    const QString why = w.error() != QImageWriter::UnknownError ? w.errorString() : f.errorString();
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
    QString f = QString::fromLatin1(format).toLower();
    if (f == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    f.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    if (f.isEmpty() || f.size() > 5)
        return QStringLiteral("bin");
    return f;
}

QString label_of(const memo_rec& m) { return m.date + QStringLiteral("　") + m.title; }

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
    enum { done, dropped, failed } status = done;
    QString error;
    QStringList warnings;
};

QString pager_for(const context& c, int before, int after)
{
    return album_pages::pager(before >= 0 ? &c.rows[size_t(before)] : nullptr,
                              after >= 0 ? &c.rows[size_t(after)] : nullptr);
}

// One memo: its pictures reduced, copied when asked, and its page. Runs on a
// worker; touches only its own row and its own files.
page_result write_memo(context& c, int i)
{
    page_result out;
    out.index = i;
    row& r = c.rows[size_t(i)];
    const export_source::memo_content content = export_source::load_memo(c.req.app_dir, r.memo->memo_no);
    out.warnings = content.warnings;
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

    std::vector<picture_view> views;
    views.reserve(content.pictures.size());
    for (size_t p = 0; p < content.pictures.size(); ++p) {
        if (c.halted())
            return give_up(page_result::dropped, {});
        const export_source::picture_entry& e = content.pictures[p];
        picture_view v;
        v.title = e.title;
        v.path = e.path;
        if (e.path.isEmpty() || !QFileInfo(e.path).isFile()) {
            v.what = picture_view::missing;
            views.push_back(v);
            continue;
        }
        const export_picture::reduced pic = export_picture::load(e.path, picture_max_side);
        if (!pic.ok()) {
            v.what = picture_view::unreadable;
            views.push_back(v);
            continue;
        }
        v.what = picture_view::shown;
        const QString base = r.stem + QStringLiteral("-%1").arg(int(p + 1), 3, 10, QLatin1Char('0'));
        v.picture = base + QStringLiteral(".jpg");
        v.size = pic.image.size();
        QString error = write_jpeg(c.at(QStringLiteral("pictures/") + v.picture), pic.image);
        if (!error.isEmpty())
            return give_up(page_result::failed, error);
        written.append(c.at(QStringLiteral("pictures/") + v.picture));
        if (!r.thumbnail.isValid()) {
            const QImage thumb = pic.image.scaled(
                export_picture::fitted(pic.image.size(), thumbnail_max_side), Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation);
            const QString thumb_path = c.at(QStringLiteral("thumbs/") + r.stem + QStringLiteral(".jpg"));
            error = write_jpeg(thumb_path, thumb);
            if (!error.isEmpty())
                return give_up(page_result::failed, error);
            written.append(thumb_path);
            r.thumbnail = thumb.size();
        }
        if (c.req.originals) {
            v.original = base + QLatin1Char('.') + extension_for(pic.format);
            const QString copy = c.at(QStringLiteral("originals/") + v.original);
            QFile source(e.path);
            if (!source.copy(copy))
                return give_up(page_result::failed,
                               cannot_write.arg(store::native(copy), source.errorString()));
            written.append(copy);
        }
        views.push_back(v);
    }
    const int n = int(c.rows.size());
    const QString pager = pager_for(c, i - 1, i + 1 < n ? i + 1 : -1);
    const QString page = album_pages::memo_page(r, c.names, content.text, views, pager);
    const QString error =
        write_text(c.at(QStringLiteral("memo/") + r.stem + QStringLiteral(".html")), page);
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
            return QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2").arg(store::native(path), f.errorString());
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
            const QString error = write_text(path, album_pages::category_page(level, name, it.value(), c.names));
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
    const QDir staging_dir(staging);
    for (const char* sub : {"memo", "bunrui1", "bunrui2", "pictures", "thumbs"})
        if (!staging_dir.mkdir(QLatin1String(sub)))
            return fail(QStringLiteral("フォルダ「%1」を作れませんでした。").arg(store::native(staging_dir.filePath(QLatin1String(sub)))));
    if (req.originals && !staging_dir.mkdir(QStringLiteral("originals")))
        return fail(QStringLiteral("フォルダ「%1」を作れませんでした。").arg(store::native(staging_dir.filePath(QStringLiteral("originals")))));

    context c{req, staging, album_pages::name_pages(req.memos, category_file(req.app_dir, store::bunrui1_file),
                                                   category_file(req.app_dir, store::bunrui2_file)),
              {}, {}, stop};
    const int n = int(req.memos.size());
    c.rows.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        c.rows[size_t(i)].memo = &req.memos[size_t(i)];
        c.rows[size_t(i)].stem = c.names.stems[size_t(i)];
    }

    QThreadPool pool;
    pool.setMaxThreadCount(req.threads > 0 ? req.threads : qMax(1, QThread::idealThreadCount()));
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
    QString first_error;
    auto submit = [&](int i) {
        ++in_flight;
        pool.start([&c, &m, &cv, &results, i] {
            page_result r = write_memo(c, i);
            std::lock_guard<std::mutex> lock(m);
            results.push_back(std::move(r));
            cv.notify_one();
        });
    };
    while (next < n && in_flight < window && !c.halted())
        submit(next++);
    while (in_flight > 0) {
        std::deque<page_result> got;
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return !results.empty(); });
            got.swap(results);
        }
        QString last_label;
        for (page_result& r : got) {
            --in_flight;
            out.warnings += r.warnings;
            if (r.status == page_result::failed) {
                if (first_error.isEmpty())
                    first_error = r.error;
                c.failed = true;
            } else if (r.status == page_result::done) {
                done[size_t(r.index)] = true;
                ++finished_count;
                last_label = label_of(*c.rows[size_t(r.index)].memo);
            }
        }
        if (on_progress && !last_label.isEmpty())
            on_progress({finished_count, n, last_label});
        while (next < n && in_flight < window && !c.halted())
            submit(next++);
    }
    pool.waitForDone();
    if (c.failed)
        return fail(first_error);

    std::vector<int> finished;
    finished.reserve(size_t(finished_count));
    for (int i = 0; i < n; ++i)
        if (done[size_t(i)])
            finished.push_back(i);
    out.stopped = finished_count < n;
    // Stopped before any page was done: an earlier album there stays as it was.
    if (out.stopped && finished.empty())
        return fail(nothing_written);

    error = relink(c, finished);
    if (error.isEmpty())
        error = write_categories(c, finished);
    if (error.isEmpty())
        error = write_text(c.at(QStringLiteral("style.css")), album_pages::style_sheet());
    if (error.isEmpty()) {
        std::vector<row> rows;
        rows.reserve(finished.size());
        for (int i : finished)
            rows.push_back(c.rows[size_t(i)]);
        error = write_text(c.at(QStringLiteral("index.html")),
                           album_pages::index_page(rows, c.names,
                                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
    }
    // Last, so that a folder without it is never taken for a finished album.
    if (error.isEmpty())
        error = write_text(c.at(album_folder::marker_name), marker_text);
    if (!error.isEmpty())
        return fail(error);

    QString warning;
    error = album_folder::swap_in(staging, target.folder, &warning);
    if (!error.isEmpty())
        return fail(error);
    if (!warning.isEmpty())
        out.warnings.append(warning);
    out.ok = true;
    out.pages = int(finished.size());
    out.index_path = QDir(target.folder).filePath(QStringLiteral("index.html"));
    return out;
}

} // namespace album
