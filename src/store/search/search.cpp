/*
 * Runs a memo search on the calling thread: start_search readies the fold tables, the keyword and
 * an open memo folder, and test_memo builds the scanner on its first call and reuses it for each
 * later memo.
 */
#include "store/search/search.h"

#include "store/files/data_files.h"
#include "store/files/memo_files.h"
#include "store/search/search_scan.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace store {
namespace {

int open_memo_dir(const shared_state& s)
{
    const QByteArray path = QFile::encodeName(path_of(s.app_dir, memo_folder));
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::shared_ptr<int> memo_dir_of(const shared_state& s)
{
    // Shared ownership of the descriptor: it is closed once the last copy goes, and a failed open,
    // kept as -1, is not closed.
    return std::shared_ptr<int>(new int(open_memo_dir(s)), [](int* fd) {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    });
}

} // namespace

memo_search::memo_search() = default;
memo_search::memo_search(memo_search&&) noexcept = default;
memo_search& memo_search::operator=(memo_search&&) noexcept = default;
memo_search::~memo_search() = default;

memo_search start_search(const shared_state& s, const QString& typed_keyword)
{
    prepare_fold_tables();
    memo_search search;
    search.keyword = make_keyword(typed_keyword);
    search.memo_dir = memo_dir_of(s);
    return search;
}

search_hit test_memo(memo_search& search, const memo_rec& m)
{
    // Built on the first test only, reading text files through the folder descriptor opened at
    // start.
    if (!search.scanner)
        search.scanner = std::make_unique<memo_scanner>(search.keyword, *search.memo_dir, search_read_block);
    return search.scanner->test(m.title, m.memo_no);
}

} // namespace store
