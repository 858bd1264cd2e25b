/*
 * Converts an image list file, two lines per picture (path, then title), to and from an
 * image_list, and edits that list by 0-based index, keeping it within image_capacity.
 */
#include "store/pictures/image_list.h"

#include "store/files/memo_files.h"
#include "store/table/state.h"

#include <utility>

namespace store {

image_list_read read_image_list(const QString& path)
{
    image_list_read r;
    const lines_read l = read_line_file(memo_file_on_disk(path));
    r.exists = l.exists;
    r.error = l.error;
    if (!l.exists || !l.error.isEmpty())
        return r;
    // Odd line counts round up, e.g. 5 lines give 3 pictures; the odd count marks the list damaged
    // and the third picture gets an empty title.
    const int pictures = int((l.lines.size() + 1) / 2);
    r.damaged = (l.lines.size() % 2 != 0) || pictures > image_capacity;
    // Pictures beyond image_capacity are counted as dropped and not loaded, and their presence
    // also marks the list damaged.
    r.dropped = pictures > image_capacity ? pictures - image_capacity : 0;
    for (int p = 1; p <= pictures && p <= image_capacity; ++p)
        r.pictures.push_back({l.lines.at(2 * (p - 1)), 2 * p - 1 < l.lines.size() ? l.lines.at(2 * p - 1) : QString()});
    return r;
}

result write_image_list(const QString& path, const image_list& pictures)
{
    QStringList lines;
    lines.reserve(qsizetype(pictures.size()) * 2);
    for (const picture_entry& p : pictures)
        lines << p.path << p.title;
    return write_line_file(path, lines);
}

QStringList picture_titles(const image_list& pictures)
{
    QStringList titles;
    titles.reserve(qsizetype(pictures.size()));
    for (const picture_entry& p : pictures)
        titles << p.title;
    return titles;
}

namespace {
bool inside(const image_list& pictures, int k) { return k >= 0 && size_t(k) < pictures.size(); }
} // namespace

bool add_picture(image_list& pictures, const picture_entry& picture)
{
    // A full list is left unchanged and false returned.
    if (pictures.size() >= size_t(image_capacity))
        return false;
    pictures.push_back(picture);
    return true;
}

bool remove_picture(image_list& pictures, int k)
{
    if (!inside(pictures, k))
        return false;
    pictures.erase(pictures.begin() + k);
    return true;
}

bool move_picture_down(image_list& pictures, int k)
{
    if (!inside(pictures, k) || !inside(pictures, k + 1))
        return false;
    std::swap(pictures[size_t(k)], pictures[size_t(k) + 1]);
    return true;
}

// Moving k up is moving k-1 down, so k = 0 fails.
bool move_picture_up(image_list& pictures, int k) { return move_picture_down(pictures, k - 1); }

bool retitle_picture(image_list& pictures, int k, const QString& title)
{
    // An empty title is refused, leaving the old one.
    if (!inside(pictures, k) || title.isEmpty())
        return false;
    pictures[size_t(k)].title = title;
    return true;
}

} // namespace store
