// The program as a desktop application: the manual that always opens, the
// icon on every window, the look-up of an application for a document, and a
// termination signal taken as the close box.
#include "app/platform.h"
#include "common/files.h"
#include "app/desktop_apps.h"
#include "desktop/f_tukaikata.h"
#include "desktop/identity.h"
#include "desktop/termination.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The manual's paragraphs as (kind, text): kind is "title", "heading", "item" or "text".
using manual_blocks = QList<QPair<QString, QString>>;

// Only lines beginning with \pard are read, so each paragraph must sit on one line of the RTF. The
// kind comes from the paragraph's controls, checked in this order: \qc centred is the title,
// \sb240 space before is a heading, a negative first-line indent \fi- is a list item, anything
// else text.
manual_blocks rtf_blocks(const QByteArray& rtf)
{
    manual_blocks out;
    static const QRegularExpression unicode(QStringLiteral("\\\\u(-?\\d+)\\?"));
    // A control word: backslash, lowercase letters, an optional signed number and one optional
    // space that ends it.
    static const QRegularExpression control(QStringLiteral("\\\\[a-z]+-?\\d* ?"));
    for (const QByteArray& raw : rtf.split('\n')) {
        QString line = QString::fromLatin1(raw).trimmed();
        if (!line.startsWith(QLatin1String("\\pard")))
            continue;
        const QString kind = line.contains(QLatin1String("\\qc"))      ? QStringLiteral("title")
                             : line.contains(QLatin1String("\\sb240")) ? QStringLiteral("heading")
                             : line.contains(QLatin1String("\\fi-"))   ? QStringLiteral("item")
                                                                       : QStringLiteral("text");
        QString text;
        qsizetype at = 0;
        for (auto m = unicode.globalMatch(line); m.hasNext();) {
            const auto u = m.next();
            text += line.mid(at, u.capturedStart() - at);
            text += QChar(ushort(short(u.captured(1).toInt())));
            at = u.capturedEnd();
        }
        text += line.mid(at);
        // Escaped symbols stand aside while the control words go.
        text.replace(QLatin1String("\\\\"), QChar(0xE000));
        text.replace(QLatin1String("\\{"), QChar(0xE001));
        text.replace(QLatin1String("\\}"), QChar(0xE002));
        // \tab becomes a real tab before the control words are removed, which would otherwise
        // delete it.
        text.replace(QLatin1String("\\tab "), QLatin1String("\t"));
        // Leaves only the text: "\b Word\b0 " becomes "Word".
        text.remove(control);
        // The private-use characters go back to the symbols they kept from the removal.
        text.replace(QChar(0xE000), QLatin1Char('\\'));
        text.replace(QChar(0xE001), QLatin1Char('{'));
        text.replace(QChar(0xE002), QLatin1Char('}'));
        // The bullet and tab are dropped so an item matches the QTextDocument side, whose list
        // marker is not part of the block text.
        if (kind == QLatin1String("item") && text.startsWith(QStringLiteral("・\t")))
            text = text.mid(2);
        out.append({kind, text});
    }
    return out;
}

// QTextDocument parses the HTML; a heading level of 1 or 2 gives title or heading, a block in a
// list an item. Empty blocks are skipped, as the RTF side has no paragraph for them.
manual_blocks html_blocks(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    manual_blocks out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty())
            continue;
        const int level = b.blockFormat().headingLevel();
        const QString kind = level == 1 ? QStringLiteral("title")
                             : level == 2 ? QStringLiteral("heading")
                             : b.textList() ? QStringLiteral("item")
                                            : QStringLiteral("text");
        out.append({kind, b.text()});
    }
    return out;
}

// Both sides are brought to 16 by 16 ARGB32 so that QImage equality compares pixels of the same
// format.
QImage icon_image(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

class desktop_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared before form, so it is destroyed after it.
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> form;
    QString app;

    // Every top-level window that is shown, with the icon it shows.
    struct shown_window {
        QString name;
        QImage widget_icon;
        QImage window_icon;
    };
    QList<shown_window> shown;

    // Installed on the application, so it sees every Show; top-level windows with a native handle
    // are recorded, menus excepted, and returning false lets every event go on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && !w->inherits("QMenu") && w->windowHandle())
                shown.append({w->objectName(), icon_image(w->windowIcon()), icon_image(w->windowHandle()->icon())});
        }
        return false;
    }

    // Ends the whole run at once with the missing name, instead of failing later on a null
    // pointer.
    template <class T> T* control(QObject* in, const char* name)
    {
        T* c = in->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

    // Runs `inside` in the next modal window's loop, then closes that window.
    void on_next_modal(std::function<void(QWidget*)> inside = {})
    {
        // The zero timer fires once an event loop runs, which is the modal loop the following
        // action opens; it must be queued before that action. QVERIFY here leaves only the lambda.
        QTimer::singleShot(0, this, [inside] {
            QPointer<QWidget> w = QApplication::activeModalWidget();
            QVERIFY(w);
            if (inside)
                inside(w);
            // A dialog is rejected as Esc would do; any other window is closed.
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            else if (w)
                w->close();
        });
    }

    void double_click_item(QListWidget* list, int row)
    {
        // Press and release first make the row current as a real first click does, then the double
        // click opens it.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Waits until the window is exposed so later clicks land on a shown widget.
    void start()
    {
        form = std::make_unique<Main_form>(app, caches);
        QVERIFY(form->Form_Load());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // MANUAL_WRI is the path of the manual built with the program, copied into the program folder
    // under the name the program looks for.
    void put_manual() { QVERIFY(QFile::copy(QStringLiteral(MANUAL_WRI), app + QStringLiteral("manual.wri"))); }

    F_tukaikata* manual_window() const { return form->findChild<F_tukaikata*>(); }

private slots:
    void initTestCase()
    {
        // Identity first, so the application icon and desktop file name are set before any window
        // is shown.
        identity::apply();
        platform::install_fonts();
        qApp->installEventFilter(this);
    }

    void init()
    {
        // Each test gets a new folder, so nothing known about earlier files may carry over; every
        // message is answered OK so none waits for a user.
        store::file_guard::forget_all();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QLatin1Char('/');
        shown.clear();
    }

    void cleanup()
    {
        // The window goes before the folder, and the single-instance claim is released so the next
        // start can take it.
        form.reset();
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
        dir.reset();
    }

    void manual_window_appears_only_when_the_desktop_cannot_open_the_manual()
    {
        put_manual();
        start();
        QAction* tukaikata = control<QAction>(form.get(), "menu_tukaikata");

        // The desktop opening the document succeeds by default, so no window of the program's own
        // appears.
        tukaikata->trigger();
        QCOMPARE(platform::opened_documents(), QStringList{app + QStringLiteral("manual.wri")});
        QVERIFY(!manual_window());

        // Makes the next open fail; the attempt is still recorded, hence two.
        platform::answer_open_with(false);
        tukaikata->trigger();
        QCOMPARE(platform::opened_documents().size(), 2);
        QPointer<F_tukaikata> w = manual_window();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QCOMPARE(w->windowTitle(), QStringLiteral("【ペリオ】使い方"));
        auto* text = control<QTextBrowser>(w, "Text1");
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->document()->begin().text(), QStringLiteral("【ペリオ】使い方"));
        QCOMPARE(text->document()->begin().blockFormat().headingLevel(), 1);
        QVERIFY(text->toPlainText().contains(QStringLiteral("1. メイン画面")));
        QCOMPARE(text->font().family(), QStringLiteral("ＭＳ ゴシック"));
        // Tab focus lets the text be reached from the keyboard.
        QVERIFY(text->focusPolicy() & Qt::TabFocus);
        for (QWidget* c : {static_cast<QWidget*>(text), static_cast<QWidget*>(control<QPushButton>(w, "Command1"))}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a && !a->text(QAccessible::Name).isEmpty());
        }
        QCOMPARE(control<QPushButton>(w, "Command1")->text(), QStringLiteral("閉じる"));

        // Asking again brings the same window forward instead of a second one.
        tukaikata->trigger();
        // Still one window after asking again.
        QCOMPARE(form->findChildren<F_tukaikata*>().size(), 1);

        // Esc closes it, and the main window goes on.
        QTest::keyClick(text, Qt::Key_Escape);
        // QPointer turns null only when the window is deleted, so this waits for deletion, not
        // just hiding.
        QTRY_VERIFY(!w);
        QVERIFY(platform::shown_messages().isEmpty());

        platform::answer_open_with(false);
        tukaikata->trigger();
        QTRY_VERIFY(manual_window());
        // The close button ends it too.
        QTest::mouseClick(control<QPushButton>(manual_window(), "Command1"), Qt::LeftButton);
        QTRY_VERIFY(!manual_window());
    }

    void a_missing_manual_keeps_its_message_and_opens_no_window()
    {
        // No put_manual here: the program finds no manual.wri, so nothing is opened and only the
        // message is shown.
        start();
        platform::answer_open_with(false);
        control<QAction>(form.get(), "menu_tukaikata")->trigger();
        QVERIFY(platform::opened_documents().isEmpty());
        QVERIFY(!manual_window());
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(platform::shown_messages().at(0).text,
                 QStringLiteral("MANUAL.WRIファイルが無いので、使い方を表示できません。"));
    }

    // Both forms of the manual come from one source: the same paragraphs,
    // headings and list items, in the same order.
    void manual_wri_and_the_manual_window_hold_the_same_text()
    {
        const manual_blocks rtf = rtf_blocks(testfiles::bytes(QStringLiteral(MANUAL_WRI)));
        const manual_blocks html = html_blocks(F_tukaikata::manual_html());
        // Guards against a parse that finds nothing, which would make the two empty lists equal.
        QVERIFY(rtf.size() > 20);
        QCOMPARE(rtf.first(), qMakePair(QStringLiteral("title"), QStringLiteral("【ペリオ】使い方")));
        QCOMPARE(html, rtf);
    }

    void every_window_shows_the_program_icon()
    {
        // The desktop file name lets the desktop match windows to the program's entry and its
        // icon.
        QCOMPARE(QGuiApplication::desktopFileName(), identity::desktop_file_name());
        const QImage expected = QImage(QStringLiteral(":/icons/pelio-16.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(icon_image(QApplication::windowIcon()), expected);

        // A memo with one picture, so that every window can be opened.
        QTemporaryDir pictures;
        // The picture lies outside the program folder and is named in the memo file with its
        // title.
        const QString picture = pictures.path() + QStringLiteral("/a.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QVERIFY(QDir().mkpath(app + QStringLiteral("memo")));
        QVERIFY(store::write_line_file(app + QStringLiteral("memo/g0000001.txt"), {picture, QStringLiteral("赤")}).ok);
        put_manual();
        start();

        QTableView* grid = control<QTableView>(form.get(), "Grid1");
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        // Selects the first memo, which the menus and buttons below act on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

        // Each menu opens a modal window, closed by the on_next_modal queued before it.
        for (const char* menu : {"Menu_zenbun", "Menu_basyo", "Menu_hinsyu", "Menu_kakidasi", "Menu_insatu", "Menu_gomi"}) {
            on_next_modal();
            control<QAction>(form.get(), menu)->trigger();
        }
        on_next_modal();
        double_click_item(control<QListWidget>(form.get(), "List1"), 0);   // the full-size viewer
        on_next_modal();
        control<QPushButton>(form.get(), "Command7")->click();             // delete confirmation
        // Queued inside the editor's loop: the editor's callback queues the next windows before
        // clicking the buttons that open them.
        on_next_modal([this](QWidget* editor) {                            // the editor, and its own windows
            on_next_modal();
            control<QPushButton>(editor, "Command5")->click();             // the picture picker
            on_next_modal();
            double_click_item(control<QListWidget>(editor, "List1"), 0);   // the title dialog
        });
        control<QPushButton>(form.get(), "Command8")->click();
        on_next_modal([this](QWidget* finder) {                           // the missing-picture finder
            on_next_modal();
            control<QPushButton>(finder, "Command3")->click();             // its folder chooser
        });
        control<QAction>(form.get(), "Menu_sagasu")->trigger();
        // A failed open brings the manual window up.
        platform::answer_open_with(false);
        control<QAction>(form.get(), "menu_tukaikata")->trigger();

        // Names without repeats, in the order first shown.
        QStringList names;
        for (const shown_window& w : shown)
            if (!names.contains(w.name))
                names << w.name;
        for (const char* name : {"Main_form", "F_zenbun", "F_basyo", "F_hinsyu", "F_gensun", "F_sakujo", "F_kinyu",
                                 "F_picture", "F_title", "F_tukaikata", "F_sagasu", "F_folder",
                                 "F_kakidasi", "F_insatu", "F_gomi"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        // Every show is checked, not just the first of each window, both the widget's icon and the
        // native window's.
        for (const shown_window& w : shown) {
            QVERIFY2(w.widget_icon == expected, qPrintable(w.name));
            QVERIFY2(w.window_icon == expected, qPrintable(w.name));
        }
    }

    // A session that ends sends SIGTERM: the program ends as from its close
    // box, writing the settings with the memo counter. A window open over it
    // is closed first as by its Esc key: every operation has written its
    // files before it asks or tells anything, and nobody is there to answer.
    void a_termination_signal_closes_the_main_window()
    {
        start();
        // The first five bytes of pelio.ini before and after the signal show the settings were
        // written again on the way out.
        QCOMPARE(testfiles::bytes(app + QStringLiteral("pelio.ini")).left(5), QByteArray(" 0 \r\n"));
        QSignalSpy ended(form.get(), &Main_form::program_ended);
        termination::close_on_signals(form.get());

        bool left_open = false;
        QElapsedTimer open_for;
        // Runs inside the modal loop that Menu_zenbun opens below.
        QTimer::singleShot(0, this, [&] {
            QPointer<QWidget> search = QApplication::activeModalWidget();
            QVERIFY(search);
            open_for.start();
            // Delivered to this process, where the handler from close_on_signals should close this
            // window and then the main one.
            std::raise(SIGTERM);
            // Only the test closes it, should the signal not.
            QTimer::singleShot(10000, search, [&, search] {
                // The timer belongs to the window, so it never fires if the signal has already
                // closed it.
                left_open = true;
                qobject_cast<QDialog*>(search.data())->reject();
            });
        });
        // Returns only when the modal loop has ended.
        control<QAction>(form.get(), "Menu_zenbun")->trigger();
        QVERIFY(!left_open);
        // Under 5 s shows the signal closed the window, not the 10 s fallback.
        QVERIFY(open_for.elapsed() < 5000);
        // program_ended comes once and only once.
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(form->ended());
        QVERIFY(!form->isVisible());
        QCOMPARE(testfiles::bytes(app + QStringLiteral("pelio.ini")).left(5), QByteArray(" 1 \r\n"));
    }

    void an_application_for_the_document_data()
    {
        // Paths are relative to each case's root folder.
        QTest::addColumn<QStringList>("files");   // path, content, path, content, ...
        QTest::addColumn<bool>("found");

        const QString writer = QStringLiteral("[Desktop Entry]\nType=Application\nName=Writer\nExec=writer %U\n"
                                              "MimeType=text/rtf;application/x-mswrite;\n");
        const QString editor = QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n"
                                              "MimeType=text/plain;\n");
        const QString plain_app = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pad\nExec=pad %f\n");
        const QString sys = QStringLiteral("sys/applications/");
        const QString user = QStringLiteral("user/applications/");

        QTest::newRow("nothing installed") << QStringList{} << false;
        QTest::newRow("a word processor lists the type") << QStringList{sys + "writer.desktop", writer} << true;
        // text/plain is a parent type of RTF in the MIME database; an application for it alone is
        // not enough.
        QTest::newRow("only a text editor for a parent type") << QStringList{sys + "editor.desktop", editor} << false;
        QTest::newRow("a text editor is the parent type's default")
            << QStringList{sys + "editor.desktop", editor, QStringLiteral("config/mimeapps.list"),
                           QStringLiteral("[Default Applications]\ntext/plain=editor.desktop\n")}
            << false;
        QTest::newRow("hidden entry")
            << QStringList{sys + "writer.desktop", writer + QStringLiteral("Hidden=true\n")} << false;
        QTest::newRow("the user's entry hides the system's")
            << QStringList{sys + "writer.desktop", writer, user + "writer.desktop",
                           QStringLiteral("[Desktop Entry]\nHidden=true\n")}
            << false;
        QTest::newRow("a link is no application")
            << QStringList{sys + "writer.desktop", QString(writer).replace(QStringLiteral("Type=Application"),
                                                                           QStringLiteral("Type=Link"))}
            << false;
        QTest::newRow("its program is missing")
            << QStringList{sys + "writer.desktop", writer + QStringLiteral("TryExec=/nonexistent/writer\n")} << false;
        QTest::newRow("the program it runs is missing")
            << QStringList{sys + "writer.desktop", QString(writer).replace(QStringLiteral("Exec=writer"),
                                                                           QStringLiteral("Exec=/nonexistent/writer"))}
            << false;
        QTest::newRow("its program is there")
            << QStringList{sys + "writer.desktop", writer + QStringLiteral("TryExec=sh\n")} << true;
        QTest::newRow("association removed by the user")
            << QStringList{sys + "writer.desktop", writer, QStringLiteral("config/mimeapps.list"),
                           QStringLiteral("[Removed Associations]\napplication/x-mswrite=writer.desktop;\n"
                                          "application/rtf=writer.desktop;\n")}
            << false;
        // vendor/pad.desktop has the desktop ID vendor-pad.desktop, and gnome-mimeapps.list is
        // read because the lookup runs with XDG_CURRENT_DESKTOP set to GNOME.
        QTest::newRow("default application for this desktop")
            << QStringList{sys + "vendor/pad.desktop", plain_app, QStringLiteral("config/gnome-mimeapps.list"),
                           QStringLiteral("[Default Applications]\napplication/x-mswrite=vendor-pad.desktop\n")}
            << true;
        QTest::newRow("default application for another desktop")
            << QStringList{sys + "vendor/pad.desktop", plain_app, QStringLiteral("config/kde-mimeapps.list"),
                           QStringLiteral("[Default Applications]\napplication/x-mswrite=vendor-pad.desktop\n")}
            << false;
        QTest::newRow("default application in a vendor folder")
            << QStringList{sys + "vendor/pad.desktop", plain_app, QStringLiteral("config/mimeapps.list"),
                           QStringLiteral("[Default Applications]\napplication/x-mswrite=vendor-pad.desktop\n")}
            << true;
        // The missing gone.desktop listed first does not hide pad.desktop after it.
        QTest::newRow("added association")
            << QStringList{user + "pad.desktop", plain_app, QStringLiteral("user/applications/mimeapps.list"),
                           QStringLiteral("[Added Associations]\napplication/x-mswrite=gone.desktop;pad.desktop;\n")}
            << true;
        QTest::newRow("default names no installed entry")
            << QStringList{QStringLiteral("config/mimeapps.list"),
                           QStringLiteral("[Default Applications]\napplication/x-mswrite=gone.desktop\n")}
            << false;
    }

    // The manual as the desktop finds an application for it, in XDG folders
    // of the case's own: system entries in sys/, the user's in user/, the
    // user's mimeapps.list in config/. The desktop's MIME cache is made as a
    // package's installation makes it, and the MIME database is the system's.
    void an_application_for_the_document()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString r = root.path() + QLatin1Char('/');
        // A stub script for each program named in Exec, added to the same list so the loop below
        // writes them.
        for (const char* program : {"writer", "editor", "pad"})
            files << QStringLiteral("bin/") + QLatin1String(program) << QStringLiteral("#!/bin/sh\n");
        // Steps in pairs; i + 1 < size keeps an odd last entry from being read.
        for (int i = 0; i + 1 < files.size(); i += 2) {
            const QString path = r + files.at(i);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            testfiles::put(path, files.at(i + 1).toUtf8());
        }
        for (const QString& program : QDir(r + QStringLiteral("bin")).entryList(QDir::Files))
            QVERIFY(QFile::setPermissions(r + QStringLiteral("bin/") + program,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // etc is made empty so no system config folder is read.
        for (const char* folder : {"user", "sys", "config", "etc"})
            QVERIFY(QDir().mkpath(r + QLatin1String(folder)));
        // XDG_DATA_DIRS is replaced below, so the system MIME database is linked into sys to stay
        // found.
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), r + QStringLiteral("sys/mime")));
        for (const char* apps : {"user/applications", "sys/applications"}) {
            if (!QFileInfo::exists(r + QLatin1String(apps)))
                continue;
            QProcess cache;
            // Builds the mimeinfo.cache from the entries in that folder, as a package installation
            // does.
            cache.start(QStringLiteral("update-desktop-database"), {r + QLatin1String(apps)});
            QVERIFY2(cache.waitForFinished(), "update-desktop-database (desktop-file-utils) did not run");
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), r + QStringLiteral("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("user"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), r + QStringLiteral("sys"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), r + QStringLiteral("etc"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        // bin comes first, so the stubs are found for Exec and TryExec=sh still resolves from the
        // system path.
        env.insert(QStringLiteral("PATH"), r + QStringLiteral("bin:") + env.value(QStringLiteral("PATH")));
        QProcess lookup;
        lookup.setProcessEnvironment(env);
        // The helper program DOCUMENT_APP looks up an application for the manual in this
        // environment and prints yes or no.
        lookup.start(QStringLiteral(DOCUMENT_APP), {QStringLiteral(MANUAL_WRI)});
        QVERIFY(lookup.waitForFinished());
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lookup.exitCode(), 0);
        QCOMPARE(lookup.readAllStandardOutput().trimmed(), found ? QByteArray("yes") : QByteArray("no"));
    }

    // The desktop takes manual.wri by its name for a Write document, and by
    // its content for RTF: an application for either will do.
    void the_manual_is_known_by_its_name_and_by_its_content()
    {
        // Both the Write type from the name and the RTF type from the content must be there, and
        // plain text must not.
        const QStringList types = desktop_apps::document_types(QStringLiteral(MANUAL_WRI));
        QVERIFY2(types.contains(QStringLiteral("application/x-mswrite")), qPrintable(types.join(' ')));
        QVERIFY2(types.contains(QStringLiteral("application/rtf")), qPrintable(types.join(' ')));
        QVERIFY(!types.contains(QStringLiteral("text/plain")));
    }
};

QTEST_MAIN(desktop_test)
#include "desktop_test.moc"
