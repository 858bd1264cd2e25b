#pragma once

class QWidget;

// SIGTERM (the session ending, `kill`), SIGINT and SIGHUP close the main
// window as its close box does, so the data files are written as at any
// other end of the program. Dialogs and message boxes open then, or shown by
// the closing, are answered as by their Esc key. A second signal while the
// program is ending ends it at once.
namespace termination {

// Call once the window is loaded: until then the default action stands,
// which ends a start that has written nothing of its own yet.
void close_on_signals(QWidget* main_window);

} // namespace termination
