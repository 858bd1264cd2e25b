#pragma once
#include <QIcon>
#include <QString>

// How the desktop knows the program: its name, its desktop entry and its icon.
namespace identity {

// The desktop entry's id (without ".desktop"): Wayland's app id, and what
// the desktop matches the running windows against.
QString desktop_file_name();
// The program's icon at every size it is drawn in.
QIcon program_icon();
// Sets the application name, the desktop file name and the icon that every
// window of the program shows.
void apply();

} // namespace identity
