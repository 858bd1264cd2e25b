#include "desktop/termination.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace termination {
namespace {

int signal_socket[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

// Only async-signal-safe calls here: the window is closed from the event
// loop. A second signal finds the program still ending and ends it at once,
// by the signal's default action.
extern "C" void on_signal(int number)
{
    if (signalled) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signal_socket[0], &byte, 1);
}

// Once the program is ending, every dialog and message box is answered as
// by its Esc key, also one that the closing itself shows: every operation
// has written its files before it asks or tells anything, and nobody is
// there to answer.
class dialog_rejecter : public QObject {
public:
    using QObject::QObject;

    // Rejects every open dialog, the top one first; false when none was open.
    static bool reject_open()
    {
        bool any = false;
        QSet<QWidget*> seen;
        while (QWidget* w = QApplication::activeModalWidget()) {
            if (seen.contains(w))
                break;
            seen.insert(w);
            any = true;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            // One that stays (busy, or its Esc asks first) is hidden all the
            // same, which ends its loop.
            if (w->isVisible())
                w->hide();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                any = true;
                d->reject();
            }
        return any;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* d = qobject_cast<QDialog*>(watched))
                // Once exec() has entered its own loop.
                QTimer::singleShot(0, d, [d] {
                    if (d->isVisible())
                        d->reject();
                });
        return false;
    }
};

void close_when_free(const QPointer<QWidget>& window)
{
    if (!window)
        return;
    // The rejected dialogs' loops unwind first; then the close box's way.
    if (dialog_rejecter::reject_open() || QApplication::activeModalWidget()) {
        QTimer::singleShot(50, window, [window] { close_when_free(window); });
        return;
    }
    window->close();
}

} // namespace

void close_on_signals(QWidget* main_window)
{
    if (signal_socket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0)
        return;   // no socket: the default action stays
    signalled = 0;
    auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, main_window);
    QPointer<QWidget> window = main_window;
    QObject::connect(notifier, &QSocketNotifier::activated, main_window, [window] {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(signal_socket[1], buffer, sizeof buffer);
        if (!window)
            return;
        qApp->installEventFilter(new dialog_rejecter(window));
        QTimer::singleShot(0, window, [window] { close_when_free(window); });
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

} // namespace termination
