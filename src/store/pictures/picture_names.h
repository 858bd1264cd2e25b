#pragma once
#include <QString>

namespace store {

// A picture name ends in exactly "bmp", "jpg", "BMP", "JPG", "jpeg" or "JPEG".
// No dot is needed before the ending and mixed case is not a picture name.
bool is_picture_name(const QString& file_name);

} // namespace store
