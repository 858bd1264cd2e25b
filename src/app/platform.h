#pragma once
#include <QString>

#include <functional>

class QWidget;

// The platform services the windows use: message boxes, the beep, the shell's
// "open", the single-instance test, the mouse pointer and processing pending
// events. Tests answer message boxes here instead of in a modal loop.
namespace platform {

enum class answer { ok, yes, no };
enum class pointer { arrow, size_ns, busy };

// A message box with one OK button. An empty title shows the program's own
// title, ペリオ.
void message(QWidget* parent, const QString& text, const QString& title = QString());
// Yes and No; default_yes chooses the default button.
answer ask_yes_no(QWidget* parent, const QString& text, const QString& title, bool default_yes);
void beep();
// Hands a document to the desktop's "open"; returns at once. False when the
// desktop has no application for it or cannot start one.
bool open_document(const QString& path);
void process_events();
// Maps the design's font names onto the installed Japanese gothic font.
void install_fonts();
void set_pointer(pointer p);
pointer current_pointer();

// Holds the program's single-instance lock for the rest of the run. False when
// another live instance holds it; a lock left by a dead process is taken over.
bool acquire_single_instance(const QString& app_dir);
void release_single_instance();
QString single_instance_lock_path(const QString& app_dir);

// For tests: every message box is recorded and answered by the responder
// instead of being shown.
struct shown_message {
    QString text;
    QString title;      // as shown: an empty title becomes ペリオ
    bool question = false;
    bool default_yes = false;
};
using responder = std::function<answer(const shown_message&)>;
void answer_messages_with(responder r);
// Documents handed to open_document while a responder is installed, and
// what open_document then reports (true until told otherwise).
QStringList& opened_documents();
void answer_open_with(bool opened);
QList<shown_message>& shown_messages();
int beeps();

inline const QString program_name = QStringLiteral("ペリオ");

} // namespace platform
