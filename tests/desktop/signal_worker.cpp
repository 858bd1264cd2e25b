// The program as pelio runs it, for the termination-signal tests. Its window
// is moved 20 pixels to the right once loaded, so the settings written at its
// close differ from those of its start. SIGNAL_WORKER in the environment
// holds words:
//   box     a message box opens over the window as soon as it is shown, and
//           waits for an answer nobody gives; "box" on stdout once it shows;
//   refuse  the main window refuses to close; "refused" on stdout each time.
#include "app/platform.h"
#include "main_window/run_program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class watcher : public QObject {
public:
    watcher(QMainWindow* form, bool refuse) : QObject(form), form_(form), refuse_(refuse) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o))
            say("box");
        if (refuse_ && o == form_ && e->type() == QEvent::Close) {
            e->ignore();
            say("refused");
            return true;
        }
        return false;
    }

private:
    QMainWindow* form_;
    bool refuse_;
};

} // namespace

int main(int argc, char* argv[])
{
    const QStringList words = qEnvironmentVariable("SIGNAL_WORKER").split(QLatin1Char(','));
    return run_program(argc, argv, [&words](QMainWindow& form) {
        form.move(form.pos() + QPoint(20, 0));
        qApp->installEventFilter(new watcher(&form, words.contains(QStringLiteral("refuse"))));
        if (words.contains(QStringLiteral("box")))
            QTimer::singleShot(0, &form, [&form] { platform::message(&form, QStringLiteral("お知らせです。")); });
    });
}
