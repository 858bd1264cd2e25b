/*
 * Folds text by compatibility normalisation, then case folding, for search.
 */
#include "store/search/text_fold.h"

namespace store {

QString search_fold(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace store
