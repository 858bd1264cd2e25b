#include "store/search/search.h"

#include "store/calendar/memo_dates.h"
#include "store/files/data_files.h"
#include "store/files/memo_files.h"
#include "store/search/search_scan.h"

#include <QFile>
#include <QRegularExpression>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

// Memos a worker takes at a time: small enough for the progress and the hits
// to follow closely, large enough that taking one costs nothing.
constexpr int memos_per_block = 32;
constexpr unsigned most_threads = 8;

} // namespace

struct full_text_search::state {
    struct memo {
        QString title;
        vvalue memo_no;
        int position;   // in memo_table
    };
    struct block {
        std::vector<int> hits;
        std::atomic<bool> done{false};
    };

    search_keyword keyword;
    std::vector<search_keyword> more_words;   // with all_words: each must occur too
    std::vector<memo> memos;   // the memos to test, in table order
    int memo_dir = -1;
    memo_listing listed;
    bool have_listing = false;
    std::shared_ptr<const memo_spellings> spellings;   // only for a notebook that has such
    QString memo_folder;
    size_t read_block = search_read_block;
    int blocks = 0;
    std::unique_ptr<block[]> results;
    std::atomic<int> next_block{0};
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable all_done;
    int finished = 0;   // blocks done, under mutex

    int handed = 0;     // blocks whose hits were handed over
    QThreadPool pool;   // the search's own threads, one per worker
    QList<QFuture<void>> workers;
    std::vector<memo_scanner> own_scanners;   // when no worker runs

    std::vector<memo_scanner> make_scanners()
    {
        std::vector<memo_scanner> scanners;
        scanners.reserve(1 + more_words.size());
        scanners.emplace_back(keyword, memo_dir, read_block, have_listing ? &listed : nullptr);
        for (const search_keyword& k : more_words)
            scanners.emplace_back(k, memo_dir, read_block, have_listing ? &listed : nullptr);
        for (memo_scanner& sc : scanners)
            sc.also_read(spellings.get(), memo_folder);
        return scanners;
    }

    // False when the search was stopped before the block was done.
    bool run_block(std::vector<memo_scanner>& scanners, int b)
    {
        const int first = b * memos_per_block;
        const int last = std::min(first + memos_per_block, int(memos.size()));
        block& r = results[size_t(b)];
        for (int i = first; i < last; ++i) {
            if (stopping.load(std::memory_order_relaxed))
                return false;
            const memo& m = memos[size_t(i)];
            // Further words are looked for only in the memos that hold the first.
            const bool hit = std::all_of(scanners.begin(), scanners.end(), [&m](memo_scanner& sc) {
                return sc.test(m.title, m.memo_no) != search_hit::none;
            });
            if (hit)
                r.hits.push_back(m.position);
        }
        r.done.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(mutex);
        if (++finished == blocks)
            all_done.notify_all();
        return true;
    }

    // The titles and numbers of the memos in the date range.
    void take_memos(const shared_state& s, const search_options& options)
    {
        memos.reserve(size_t(s.memo_total));
        for (int i = 1; i <= s.memo_total; ++i) {
            if (options.has_range()) {
                const int key = date_key(s.memo_table.bytes(size_t(i), index_field::date));
                if (key == 0 || (options.from_key != 0 && key < options.from_key) ||
                    (options.to_key != 0 && key > options.to_key))
                    continue;
            }
            memos.push_back({s.memo_table.text(size_t(i), index_field::title), s.memo_table.memo_no(size_t(i)), i});
        }
    }

    void work()
    {
        std::vector<memo_scanner> scanners = make_scanners();
        for (;;) {
            const int b = next_block.fetch_add(1);
            if (b >= blocks || !run_block(scanners, b))
                return;
        }
    }
};

QStringList search_words(const QString& typed, bool all_words)
{
    if (!all_words)
        return {typed};
    static const QRegularExpression spaces(QStringLiteral("[ \\x{3000}]+"));
    return typed.split(spaces, Qt::SkipEmptyParts);
}

full_text_search::full_text_search(const shared_state& s, const QString& typed_keyword, int threads,
                                   size_t read_block)
    : full_text_search(s, typed_keyword, search_options{}, threads, read_block)
{
}

full_text_search::full_text_search(const shared_state& s, const QString& typed_keyword,
                                   const search_options& options, int threads, size_t read_block)
    : d_(std::make_unique<state>())
{
    // The tables are learnt from the code page converter, which belongs to
    // this thread.
    prepare_fold_tables();
    const QStringList words = search_words(typed_keyword, options.all_words);
    d_->keyword = make_keyword(words.value(0));
    for (qsizetype w = 1; w < words.size(); ++w)
        d_->more_words.push_back(make_keyword(words[w]));
    d_->read_block = read_block;
    d_->take_memos(s, options);
    const int memos = int(d_->memos.size());
    d_->blocks = (memos + memos_per_block - 1) / memos_per_block;
    d_->results.reset(new state::block[size_t(d_->blocks)]);
    const QByteArray dir = QFile::encodeName(path_of(s.app_dir, memo_folder));
    d_->memo_dir = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // One listing of the folder spares a failed open for every memo without
    // a text or without pictures.
    if (!d_->keyword.empty() && memos > 0)
        d_->have_listing = d_->listed.load(d_->memo_dir);
    // A notebook copied from Windows or a FAT disk may spell its memo files in
    // capitals; the spellings are read only when there are such.
    d_->memo_folder = path_of(s.app_dir, memo_folder) + QLatin1Char('/');
    if (!d_->keyword.empty() && memos > 0 &&
        (!d_->have_listing || d_->listed.other_spellings() || has_other_memo_folder(s.app_dir)))
        d_->spellings = std::make_shared<const memo_spellings>(s.app_dir);

    int n = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    n = std::min({n, int(most_threads), d_->blocks});
    // Without a keyword every memo is a hit at once: no thread is worth it.
    if (d_->keyword.empty())
        n = 0;
    if (n > 0) {
        d_->pool.setMaxThreadCount(n);
        for (int t = 0; t < n; ++t)
            d_->workers.append(QtConcurrent::run(&d_->pool, [d = d_.get()] { d->work(); }));
    } else {
        d_->own_scanners = d_->make_scanners();
    }
}

full_text_search::~full_text_search()
{
    stop();
    if (d_->memo_dir >= 0)
        ::close(d_->memo_dir);
}

bool full_text_search::keyword_empty() const { return d_->keyword.empty(); }
int full_text_search::total() const { return int(d_->memos.size()); }

int full_text_search::tested() const
{
    return std::min(d_->handed * memos_per_block, total());
}

bool full_text_search::pump(std::chrono::milliseconds slice, std::vector<int>& found)
{
    state& d = *d_;
    if (d.stopping.load())
        return false;
    if (d.workers.empty()) {
        // No worker thread: the memos are tested here, a slice at a time.
        const auto until = std::chrono::steady_clock::now() + slice;
        while (d.next_block.load() < d.blocks && std::chrono::steady_clock::now() < until)
            d.run_block(d.own_scanners, d.next_block.fetch_add(1));
    } else {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.all_done.wait_for(lock, slice, [&] { return d.finished == d.blocks; });
    }
    while (d.handed < d.blocks && d.results[size_t(d.handed)].done.load(std::memory_order_acquire)) {
        const std::vector<int>& hits = d.results[size_t(d.handed)].hits;
        found.insert(found.end(), hits.begin(), hits.end());
        ++d.handed;
    }
    return d.handed < d.blocks;
}

void full_text_search::stop()
{
    d_->stopping.store(true);
    for (QFuture<void>& w : d_->workers)
        w.waitForFinished();
    d_->workers.clear();
}

std::vector<int> full_text_search::run_to_end()
{
    std::vector<int> found;
    while (pump(std::chrono::milliseconds(1000), found)) {
    }
    return found;
}

} // namespace store
