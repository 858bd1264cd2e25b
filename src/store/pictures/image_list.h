#pragma once
#include "store/files/data_files.h"

#include <QString>
#include <QStringList>
#include <vector>

// The pictures of one memo: one value, copied by whoever works on it. Entry k
// (0-based) is picture k + 1 of the image list file; at most image_capacity.
namespace store {

struct picture_entry {
    QString path;    // full path of the picture file
    QString title;   // may be empty
};
using image_list = std::vector<picture_entry>;

// Image list file: path and title lines, two per picture.
struct image_list_read {
    bool exists = false;
    bool damaged = false;     // odd line count or more than image_capacity pictures
    int dropped = 0;          // pictures beyond image_capacity that were not taken
    QString error;            // set when the file exists but cannot be read
    image_list pictures;
};
image_list_read read_image_list(const QString& path);
result write_image_list(const QString& path, const image_list& pictures);

QStringList picture_titles(const image_list& pictures);

// The edits of the editor's picture list. Each refuses, changing nothing, a
// position outside the list or a list that would pass image_capacity.
bool add_picture(image_list& pictures, const picture_entry& picture);
bool remove_picture(image_list& pictures, int k);
// Swaps picture k with its neighbour below (k + 1) or above (k - 1).
bool move_picture_down(image_list& pictures, int k);
bool move_picture_up(image_list& pictures, int k);
// An empty title is never stored.
bool retitle_picture(image_list& pictures, int k, const QString& title);

} // namespace store
