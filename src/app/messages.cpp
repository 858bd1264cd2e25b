/*
 * Builds Japanese picture error texts from a path and an optional reason.
 */
#include "app/messages.h"

namespace messages {

QString picture_missing(const QString& path) { return path + QStringLiteral("がありません。"); }

QString picture_unreadable(const QString& path, const QString& why)
{
    QString text = QStringLiteral("%1を画像として読み込めません。").arg(path);
    // An empty reason adds no second line.
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text;
}

} // namespace messages
