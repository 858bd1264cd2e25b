#include "platform.h"

#include "desktop/desktop_apps.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <memory>

namespace platform {
namespace {

responder the_responder;
QList<shown_message> the_messages;
QStringList the_documents;
int the_beeps = 0;
bool the_open_answer = true;
pointer the_pointer = pointer::arrow;
std::unique_ptr<QLockFile> the_lock;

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

QString single_instance_lock_path(const QString& app_dir)
{
    // The lock lives outside the program's folder, so that a refused start
    // touches no file there.
    const QByteArray key =
        QCryptographicHash::hash(QDir(app_dir).canonicalPath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir::tempPath() + QStringLiteral("/pelio-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

bool acquire_single_instance(const QString& app_dir)
{
    auto lock = std::make_unique<QLockFile>(single_instance_lock_path(app_dir));
    lock->setStaleLockTime(0);   // only a live process keeps the lock
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return false;
        return true;   // no lock could be made at all: do not refuse the user
    }
    the_lock = std::move(lock);
    return true;
}

void release_single_instance() { the_lock.reset(); }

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
