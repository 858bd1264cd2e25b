/*
 * Compares the last three characters with the bmp and jpg forms, and the last four with the jpeg
 * forms, each exactly.
 */
#include "store/pictures/picture_names.h"

namespace store {

bool is_picture_name(const QString& file_name)
{
    const QString last3 = file_name.right(3);
    const QString last4 = file_name.right(4);
    return last3 == QLatin1String("bmp") || last3 == QLatin1String("jpg") || last3 == QLatin1String("BMP") ||
           last3 == QLatin1String("JPG") || last4 == QLatin1String("jpeg") || last4 == QLatin1String("JPEG");
}

} // namespace store
