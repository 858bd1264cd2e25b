#pragma once
#include <QString>

// Texts more than one window shows, written once.
namespace messages {

// A picture file that no longer exists: its path followed by "がありません。".
QString picture_missing(const QString& path);
// A picture file that cannot be read as a picture, with the reason in Japanese
// (pictures::reason) on a line of its own.
QString picture_unreadable(const QString& path, const QString& why);

inline const QString cannot_go_down = QStringLiteral("これより下には移動できません");
inline const QString cannot_go_up = QStringLiteral("これより上には移動できません");

} // namespace messages
