#pragma once
#include <QString>

// Where the picture file a memo stores is on this machine. Windows decode the
// located file and keep naming the stored path in captions and messages.
namespace picture_file {

// The file to open for the stored path; empty when there is none.
QString located(const QString& stored);
// Whether a picture file exists for the stored path.
bool exists(const QString& stored);

} // namespace picture_file
