#pragma once

class QWidget;

// SIGTERM (the session ending, `kill`), SIGINT and SIGHUP close the main
// window as its close box does, so the data files are written as at any
// other end of the program. While a window is open over the main window,
// the close waits until it is gone, as the close box does.
namespace termination {

// Call once the window is loaded: until then the default action stands,
// which ends a start that has written nothing of its own yet.
void close_on_signals(QWidget* main_window);

} // namespace termination
