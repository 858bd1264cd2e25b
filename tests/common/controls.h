/*
 * Gives tests typed pointers to each window's controls. There is one struct per window class, and
 * its constructor looks up every control by objectName through find. The ui overloads build the
 * matching struct from a window reference, raw pointer or unique_ptr. A lookup that fails ends the
 * process through qFatal, so a built struct holds no null pointer from find. The pointers are
 * borrowed from the window's Qt object tree and dangle once that window is destroyed. The file
 * also opens the main window and waits for picture loaders under a window to go idle.
 */
#pragma once
// The controls of each window, found the way a screen reader finds them: by
// their design names (objectName). ui(window).List1 reads as window->List1 did
// while the controls were public; a missing control ends the test at once.
#include "categories/category_editor.h"
#include "editor/f_kinyu.h"
#include "editor/f_title.h"
#include "images/f_gensun.h"
#include "images/f_picture.h"
#include "images/natural_picture.h"
#include "main_window/main_form.h"
#include "main_window/memo_grid.h"
#include "pictures/picture_caches.h"
#include "pictures/picture_loader.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QThread>

#include <memory>

namespace testui {

// Returns the child of `in` whose objectName is exactly `name` and whose class is T or derives
// from it. A control with the right name but another class counts as missing. With a null `in`, or
// no match, qFatal ends the run, so callers never see null. If two children share the name, this
// code does not choose which one is returned.
template <class T>
T* find(const QObject* in, const char* name, Qt::FindChildOptions how = Qt::FindChildrenRecursively)
{
    T* found = in ? in->findChild<T*>(QLatin1String(name), how) : nullptr;
    if (!found)
        qFatal("%s has no control %s", in ? qPrintable(in->objectName()) : "(none)", name);
    return found;
}

// Searches recursively, so controls inside container widgets on the surface are found. Menus are
// looked up under the menu bar, not the surface.
struct main_controls {
    explicit main_controls(const Main_form& w)
    {
        // Only the window's own surface and menus: a dialog it opened is a child too.
        const QWidget* s = w.form_surface();
        Label1 = find<QLabel>(s, "Label1");
        Combo1 = find<QComboBox>(s, "Combo1");
        Label2 = find<QLabel>(s, "Label2");
        Combo2 = find<QComboBox>(s, "Combo2");
        Command2 = find<QPushButton>(s, "Command2");
        Grid1 = find<QTableView>(s, "Grid1");
        // This is not checked by find: qobject_cast yields null when Grid1's model is not a
        // memo_grid_model. This is the one member that can be null.
        grid = qobject_cast<memo_grid_model*>(Grid1->model());
        Text2 = find<QPlainTextEdit>(s, "Text2");
        List1 = find<QListWidget>(s, "List1");
        Image1 = find<QLabel>(s, "Image1");
        Label3 = find<QLabel>(s, "Label3");
        Text1 = find<QLineEdit>(s, "Text1");
        Command7 = find<QPushButton>(s, "Command7");
        Command8 = find<QPushButton>(s, "Command8");
        Command6 = find<QPushButton>(s, "Command6");
        // Actions are searched recursively under the bar. An action is found whether its parent is
        // the bar or a menu inside it.
        const QMenuBar* bar = w.menuBar();
        Menu_file = find<QMenu>(bar, "Menu_file");
        Menu_file_quit = find<QAction>(bar, "Menu_file_quit");
        Menu_zenbun = find<QAction>(bar, "Menu_zenbun");
        Menu_bunrui_edit = find<QMenu>(bar, "Menu_bunrui_edit");
        Menu_basyo = find<QAction>(bar, "Menu_basyo");
        Menu_hinsyu = find<QAction>(bar, "Menu_hinsyu");
        menu_tukaikata = find<QAction>(bar, "menu_tukaikata");
        Menu_quit = find<QAction>(bar, "Menu_quit");
    }
    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label2;
    QComboBox* Combo2;
    QPushButton* Command2;
    QTableView* Grid1;
    memo_grid_model* grid;
    QPlainTextEdit* Text2;
    QListWidget* List1;
    QLabel* Image1;
    QLabel* Label3;
    QLineEdit* Text1;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command6;
    QMenu* Menu_file;
    QAction* Menu_file_quit;
    QAction* Menu_zenbun;
    QMenu* Menu_bunrui_edit;
    QAction* Menu_basyo;
    QAction* Menu_hinsyu;
    QAction* menu_tukaikata;
    QAction* Menu_quit;
};

// Unlike the other structs, only direct children of the dialog are searched.
struct kinyu_controls {
    explicit kinyu_controls(const F_kinyu& w)
    {
        // The picker and the title dialog are its children too.
        const auto own = Qt::FindDirectChildrenOnly;
        Label1 = find<QLabel>(&w, "Label1", own);
        Combo1 = find<QComboBox>(&w, "Combo1", own);
        Label3 = find<QLabel>(&w, "Label3", own);
        Combo2 = find<QComboBox>(&w, "Combo2", own);
        Label6 = find<QLabel>(&w, "Label6", own);
        Text2 = find<QLineEdit>(&w, "Text2", own);
        Label2 = find<QLabel>(&w, "Label2", own);
        Text1 = find<QLineEdit>(&w, "Text1", own);
        Command3 = find<QPushButton>(&w, "Command3", own);
        Label5 = find<QLabel>(&w, "Label5", own);
        Text3 = find<QPlainTextEdit>(&w, "Text3", own);
        List1 = find<QListWidget>(&w, "List1", own);
        Command6 = find<QPushButton>(&w, "Command6", own);
        Command7 = find<QPushButton>(&w, "Command7", own);
        Command4 = find<QPushButton>(&w, "Command4", own);
        Command5 = find<QPushButton>(&w, "Command5", own);
        Image1 = find<QLabel>(&w, "Image1", own);
        Label4 = find<QLabel>(&w, "Label4", own);
        Command2 = find<QPushButton>(&w, "Command2", own);
        Command1 = find<QPushButton>(&w, "Command1", own);
    }
    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label3;
    QComboBox* Combo2;
    QLabel* Label6;
    QLineEdit* Text2;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command3;
    QLabel* Label5;
    QPlainTextEdit* Text3;
    QListWidget* List1;
    QPushButton* Command6;
    QPushButton* Command7;
    QPushButton* Command4;
    QPushButton* Command5;
    QLabel* Image1;
    QLabel* Label4;
    QPushButton* Command2;
    QPushButton* Command1;
};

// Searches the whole dialog recursively. The members are initialized in declaration order, which
// matches the initializer list.
struct title_controls {
    explicit title_controls(const F_title& w)
        : Text1(find<QLineEdit>(&w, "Text1")), Command1(find<QPushButton>(&w, "Command1")),
          Command2(find<QPushButton>(&w, "Command2"))
    {
    }
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
};

// Holds the file-picking dialog's lists and buttons, all searched recursively from the dialog
// itself.
struct picture_controls {
    explicit picture_controls(const F_picture& w)
        : Drive1(find<QComboBox>(&w, "Drive1")), Dir1(find<QListWidget>(&w, "Dir1")),
          File1(find<QListWidget>(&w, "File1")), Image1(find<QLabel>(&w, "Image1")),
          Label1(find<QLabel>(&w, "Label1")), Text1(find<QLineEdit>(&w, "Text1")),
          Command3(find<QPushButton>(&w, "Command3")), Command1(find<QPushButton>(&w, "Command1")),
          Command2(find<QPushButton>(&w, "Command2"))
    {
    }
    QComboBox* Drive1;
    QListWidget* Dir1;
    QListWidget* File1;
    QLabel* Image1;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command3;
    QPushButton* Command1;
    QPushButton* Command2;
};

// Image1 must be a natural_picture, so a plain QLabel named Image1 would not match. The menu bar
// is found by its own objectName, and its actions are searched across the whole window.
struct gensun_controls {
    explicit gensun_controls(const F_gensun& w)
        : surface(find<QWidget>(&w, "F_gensun_surface")), picture_view(find<QScrollArea>(&w, "picture_view")),
          Image1(find<natural_picture>(&w, "Image1")), Text1(find<QPlainTextEdit>(&w, "Text1")),
          Command2(find<QPushButton>(&w, "Command2")), Command3(find<QPushButton>(&w, "Command3")),
          Command1(find<QPushButton>(&w, "Command1")), menu_bar(find<QMenuBar>(&w, "gensun_menu_bar")),
          gensun_menyu_mae(find<QAction>(&w, "gensun_menyu_mae")),
          gensun_menu_tugi(find<QAction>(&w, "gensun_menu_tugi")),
          gensun_menu_file(find<QAction>(&w, "gensun_menu_file")),
          gensun_menu_tojiru(find<QAction>(&w, "gensun_menu_tojiru"))
    {
    }
    QWidget* surface;
    QScrollArea* picture_view;
    natural_picture* Image1;
    QPlainTextEdit* Text1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command1;
    QMenuBar* menu_bar;
    QAction* gensun_menyu_mae;
    QAction* gensun_menu_tugi;
    QAction* gensun_menu_file;
    QAction* gensun_menu_tojiru;
};

// The editor's controls, including the separator frame Line1, are searched recursively.
struct category_controls {
    explicit category_controls(const category_editor& w)
        : Text1(find<QLineEdit>(&w, "Text1")), Command6(find<QPushButton>(&w, "Command6")),
          Line1(find<QFrame>(&w, "Line1")), List1(find<QListWidget>(&w, "List1")),
          Command1(find<QPushButton>(&w, "Command1")), Command2(find<QPushButton>(&w, "Command2")),
          Command3(find<QPushButton>(&w, "Command3")), Command5(find<QPushButton>(&w, "Command5")),
          Command4(find<QPushButton>(&w, "Command4"))
    {
    }
    QLineEdit* Text1;
    QPushButton* Command6;
    QFrame* Line1;
    QListWidget* List1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command5;
    QPushButton* Command4;
};

// Holds two labels and two buttons; each lookup aborts the test if the name is absent.
struct sakujo_controls {
    explicit sakujo_controls(const F_sakujo& w)
        : Label1(find<QLabel>(&w, "Label1")), Label2(find<QLabel>(&w, "Label2")),
          Command2(find<QPushButton>(&w, "Command2")), Command1(find<QPushButton>(&w, "Command1"))
    {
    }
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command2;
    QPushButton* Command1;
};

// Holds two labels, a line edit and two buttons, searched recursively from the dialog.
struct zenbun_controls {
    explicit zenbun_controls(const F_zenbun& w)
        : Label1(find<QLabel>(&w, "Label1")), Label2(find<QLabel>(&w, "Label2")), Text1(find<QLineEdit>(&w, "Text1")),
          Command2(find<QPushButton>(&w, "Command2")), Command1(find<QPushButton>(&w, "Command1"))
    {
    }
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command2;
    QPushButton* Command1;
};

// Waits until every picture asked for by a window under `root` (the window
// and the windows it opened) has come or failed, its results shown. False when
// that takes longer than `ms`.
inline bool pictures_settled(const QObject* root, int ms = 30000)
{
    // The deadline starts at entry and covers the whole wait, not each pass. With ms = 30000 it
    // expires 30 seconds after the call, however many passes ran.
    const QDeadlineTimer deadline(ms);
    // Each pass rescans every picture_loader descendant of root. A loader created during the wait,
    // for example by a window opened meanwhile, is therefore also waited for.
    const auto busy = [root] {
        for (const pictures::picture_loader* l : root->findChildren<pictures::picture_loader*>())
            if (l->busy())
                return true;
        return false;
    };
    // Events are handled only while a picture is on its way, so that a test
    // without pictures sees its events as it would without this wait.
    while (busy()) {
        // Before giving up, each loader still busy is logged with its objectName and parent, which
        // helps to tell which window stalled.
        if (deadline.hasExpired()) {
            for (const pictures::picture_loader* l : root->findChildren<pictures::picture_loader*>())
                if (l->busy())
                    qWarning() << "still busy:" << l->objectName() << l->parent();
            return false;
        }
        // A fresh local event loop runs until a 1 ms timer quits it, so queued signals and loaded
        // results get delivered. This is not a sleep. Because the timer's context is the loop, the
        // timer cannot fire into a destroyed loop. For example, a loader that finishes during the
        // third pass costs about three 1 ms loops, then the function returns true.
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
// Lets tests pass the owning pointer directly. It forwards get() with the same default limit.
template <class W>
bool pictures_settled(const std::unique_ptr<W>& w, int ms = 30000)
{
    return pictures_settled(w.get(), ms);
}

// The main window over the notebook in app, loaded and shown; a notebook
// that does not open ends the test at once.
inline std::unique_ptr<Main_form> open_main(const QString& app, pictures::picture_caches& caches)
{
    // Form_Load runs before show, so the window appears only over a notebook that opened. A false
    // result calls qFatal instead of returning.
    auto form = std::make_unique<Main_form>(app, caches);
    if (!form->Form_Load())
        qFatal("the notebook did not open");
    form->show();
    return form;
}

// Each call builds a new struct and repeats every lookup. A struct taken earlier keeps the
// pointers it found then, while a new call reflects the window's current controls.
inline main_controls ui(const Main_form& w) { return main_controls(w); }
inline kinyu_controls ui(const F_kinyu& w) { return kinyu_controls(w); }
inline title_controls ui(const F_title& w) { return title_controls(w); }
inline picture_controls ui(const F_picture& w) { return picture_controls(w); }
inline gensun_controls ui(const F_gensun& w) { return gensun_controls(w); }
inline category_controls ui(const category_editor& w) { return category_controls(w); }
inline sakujo_controls ui(const F_sakujo& w) { return sakujo_controls(w); }
inline zenbun_controls ui(const F_zenbun& w) { return zenbun_controls(w); }
// Dereferences w and picks the overload from W's static type. A class derived from a window type
// converts to that window's overload.
template <class W>
auto ui(const W* w)
{
    return ui(*w);
}
// Same as the pointer form, for windows owned by unique_ptr, such as the one open_main returns.
template <class W>
auto ui(const std::unique_ptr<W>& w)
{
    return ui(*w);
}

} // namespace testui

using testui::ui;
using testui::pictures_settled;
