#pragma once
#include "store/pictures/missing_pictures.h"

#include <QStringList>

#include <vector>

// Finding where missing pictures went by name and size, over the folder
// trees the user names. The notebook keeps no size of a picture, so the size
// that counts is the one of the copy in the folder that stands best for its
// stored folder: the one holding the most of that folder's missing pictures,
// and of those the one whose folder names agree longest from the end. A file
// of the same name elsewhere counts only when it has that size and the same
// content (SHA-256). Nothing on disk is changed; the result is proposed path
// map entries, most pictures first.
namespace store {

// roots: absolute folders, walked in one pass (a root inside another once).
// control.done counts the folders read.
tree_search relink_by_name_and_size(const std::vector<missing_folder>& missing, const QStringList& roots,
                                    work_control& control, int most = 20);

} // namespace store
