#include "platform.h"

#include "app/desktop_apps.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

responder the_responder;
QList<shown_message> the_messages;
QStringList the_documents;
int the_beeps = 0;
bool the_open_answer = true;
pointer the_pointer = pointer::arrow;
int the_lock = -1;   // the notebook folder, held open and locked

QString shown_title(const QString& title) { return title.isEmpty() ? program_name : title; }

// A message's line break may be a lone carriage return; Qt would draw it as a space.
QString shown_text(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void message(QWidget* parent, const QString& text, const QString& title)
{
    shown_message m{text, shown_title(title), false, false};
    if (the_responder) {
        the_messages.append(m);
        the_responder(m);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, m.title, shown_text(text), QMessageBox::Ok, parent);
    box.exec();
}

answer ask_yes_no(QWidget* parent, const QString& text, const QString& title, bool default_yes)
{
    shown_message m{text, shown_title(title), true, default_yes};
    if (the_responder) {
        the_messages.append(m);
        return the_responder(m);
    }
    QMessageBox box(QMessageBox::Question, m.title, shown_text(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? answer::yes : answer::no;
}

void beep()
{
    ++the_beeps;
    if (!the_responder)
        QApplication::beep();
}

bool open_document(const QString& path)
{
    if (the_responder) {
        the_documents.append(path);
        return the_open_answer;
    }
    // xdg-open "succeeds" once it has started, whether or not it then finds
    // an application; so the association is looked up first.
    if (!desktop_apps::can_open(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void process_events() { QCoreApplication::processEvents(); }

void install_fonts()
{
    const QStringList gothic = {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), gothic);
}

bool install_japanese_texts()
{
    static QTranslator* qt_texts = nullptr;
    if (qt_texts)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt_texts = t;
    return true;
}

void set_pointer(pointer p)
{
    if (p == the_pointer)
        return;
    if (the_pointer != pointer::arrow)
        QApplication::restoreOverrideCursor();
    the_pointer = p;
    if (p == pointer::size_ns)
        QApplication::setOverrideCursor(Qt::SizeVerCursor);
    else if (p == pointer::busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

pointer current_pointer() { return the_pointer; }

bool acquire_single_instance(const QString& app_dir)
{
    // The lock is the notebook folder's own: every start on that folder meets
    // it whatever its environment, a refused start writes nothing, and the
    // system drops it with the process, however that ends.
    const int fd = ::open(QFile::encodeName(app_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;   // the start itself reports a folder it cannot use
    int held = -1;
    do
        held = ::flock(fd, LOCK_EX | LOCK_NB);
    while (held != 0 && errno == EINTR);
    if (held != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        // A file system without locks must not keep the user from the notebook.
        return !taken;
    }
    release_single_instance();
    the_lock = fd;
    return true;
}

void release_single_instance()
{
    if (the_lock >= 0)
        ::close(the_lock);
    the_lock = -1;
}

void answer_messages_with(responder r)
{
    the_responder = std::move(r);
    the_messages.clear();
    the_documents.clear();
    the_beeps = 0;
    the_open_answer = true;
}

void answer_open_with(bool opened) { the_open_answer = opened; }

QStringList& opened_documents() { return the_documents; }
QList<shown_message>& shown_messages() { return the_messages; }
int beeps() { return the_beeps; }

} // namespace platform
