#pragma once
#include <QString>

namespace store {

// The reason a file operation failed, in Japanese: a short sentence for the
// common cases (no such file, no permission, read-only or full disk...), and
// otherwise a general sentence with the system's own text after it.
QString system_reason(int error_number);
// The same for a library's error text, such as QFile::errorString(), which
// is the system's text or Qt's English one.
QString system_reason(const QString& library_text);

} // namespace store
