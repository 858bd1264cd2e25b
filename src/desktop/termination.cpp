#include "desktop/termination.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace termination {
namespace {

int signal_socket[2] = {-1, -1};

// Only async-signal-safe calls here: the window is closed from the event loop.
extern "C" void on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signal_socket[0], &byte, 1);
}

// A window open over the main window may be in the middle of its work (a
// search hands control to the event loop between memos): the main window
// closes once that window is gone. Every operation has written its own
// files, so a session that cannot wait loses nothing but the window's place.
void close_when_free(const QPointer<QWidget>& window)
{
    if (!window)
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, window, [window] { close_when_free(window); });
        return;
    }
    window->close();
}

} // namespace

void close_on_signals(QWidget* main_window)
{
    if (signal_socket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0)
        return;   // no socket: the default action stays
    auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, main_window);
    QPointer<QWidget> window = main_window;
    QObject::connect(notifier, &QSocketNotifier::activated, main_window, [window] {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(signal_socket[1], buffer, sizeof buffer);
        close_when_free(window);
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

} // namespace termination
