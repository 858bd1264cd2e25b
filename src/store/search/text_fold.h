#pragma once
#include <QString>

namespace store {

// Both sides of a full-text comparison go through this: compatibility
// normalisation (full-width letters and half-width kana become their usual
// forms) and then case folding. Hiragana and katakana stay distinct. The
// search folds files straight from their bytes (search_fold.h) to the same
// result.
QString search_fold(const QString& text);

} // namespace store
