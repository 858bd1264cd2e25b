// Every control of every window reaches a screen reader with a name: its
// caption, its label or an accessible name of its own, and carries its design
// name as objectName.
#include "app/platform.h"
#include "categories/category_editor.h"
#include "editor/f_kinyu.h"
#include "editor/f_title.h"
#include "export/windows/f_insatu.h"
#include "export/windows/f_kakidasi.h"
#include "images/f_gensun.h"
#include "images/f_picture.h"
#include "import/f_torikomi.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "missing_pictures/f_folder.h"
#include "missing_pictures/f_sagasu.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"
#include "trash/f_gomi.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

class accessibility_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;

    // Decides which widgets check holds to a name: only buttons, line edits, combos, item views
    // and text edits count. Labels, frames and bare widgets are never checked.
    static bool is_control(QWidget* w)
    {
        // Item views and combos own inner widgets (viewports, line edits) that
        // speak through their owner.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) ||
                qobject_cast<QAbstractScrollArea*>(p))
                return false;
        // The parent walk above has already removed the inner widgets of views, combos and scroll
        // areas, such as a text edit's viewport.
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
               qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
    }

    void check(QWidget* window)
    {
        // The window's own design name is required, and it also starts every failure message.
        QVERIFY(!window->objectName().isEmpty());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Widgets that Qt creates itself carry qt_ names and are passed over.
            if (!is_control(w) || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // Built as window/Class name, for example a line edit named Text1 inside the editor
            // window.
            const QString where = window->objectName() + QLatin1Char('/') + w->metaObject()->className() +
                                  QLatin1Char(' ') + w->objectName();
            QVERIFY2(!w->objectName().isEmpty(), qPrintable(where + " has no design name"));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a, qPrintable(where));
            // Trimmed, so a name that is only spaces fails just like an empty one.
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(where + " has no accessible name"));
        }
    }

private slots:
    void init()
    {
        // Clears what file_guard remembers from an earlier test, since each test opens a new
        // folder.
        store::file_guard::forget_all();
        platform::install_fonts();
        // Every message box is answered ok at once, so no dialog raised while a window opens
        // blocks the test.
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // A new main window on a new temporary folder for every test.
        main = std::make_unique<Main_form>(dir->path(), caches);
        QVERIFY(main->Form_Load());
        main->show();
    }

    void cleanup()
    {
        // The window goes first, then the single-instance hold it depended on is released.
        main.reset();
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
    }

    // A plain line edit with no label or caption gives an empty accessible name. This shows that
    // the check in check can fail at all.
    void a_control_without_a_name_is_caught()
    {
        QWidget window;
        auto* bare = new QLineEdit(&window);
        bare->setObjectName(QStringLiteral("Text9"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bare);
        QVERIFY(a);
        QVERIFY(a->text(QAccessible::Name).isEmpty());
    }

    void every_control_has_a_name()
    {
        check(main.get());
        auto editor = main->new_editor(edit_mode::sinki);
        check(editor.get());
        F_title title(editor.get(), QStringLiteral("青"));
        check(&title);
        auto picker = editor->new_picker(store::list_drives());
        check(picker.get());
        check(main->new_category_editor(1).get());
        check(main->new_category_editor(2).get());
        check(main->new_deletion().get());
        check(main->new_search().get());
        auto sagasu = main->new_missing_picture_search();
        check(sagasu.get());
        // Waits until the search window reports it is no longer working, then opens the folder
        // chooser over it.
        QTRY_VERIFY(!sagasu->working());
        F_folder chooser(sagasu.get(), QStringLiteral("フォルダの選択"), dir->path());
        check(&chooser);
        check(main->new_export().get());
        QTableView* grid = main->findChild<QTableView*>(QStringLiteral("Grid1"));
        // The print preview works on the current memo, so the first cell of the grid is made
        // current first; new_print_preview is then expected to return a window.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        auto preview = main->new_print_preview();
        QVERIFY(preview);
        check(preview.get());
        check(main->new_trash().get());
        check(main->new_import().get());

        const QString picture = dir->path() + QStringLiteral("/a.bmp");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        // Picture 1 of the main window is set to a file that exists, so the viewer opens with
        // something to show.
        main->set_shown_picture(1, picture);
        check(main->new_viewer().get());
    }

    // The picture of the viewer and of the main window's picture area is an
    // image to a screen reader, named, with or without a picture in it.
    void pictures_speak_as_images()
    {
        const QString picture = dir->path() + QStringLiteral("/a.bmp");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        main->set_shown_picture(1, picture);
        auto viewer = main->new_viewer();
        viewer->show();
        auto* shown = viewer->findChild<QWidget*>(QStringLiteral("Image1"));
        // Waits until the viewer's image widget has taken the picture's 40 by 30 size. The image
        // size compared below is then that of the loaded picture.
        QTRY_COMPARE(shown->size(), QSize(40, 30));
        for (QWidget* w : {main->findChild<QWidget*>(QStringLiteral("Image1")), shown}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::Graphic);
            QCOMPARE(a->text(QAccessible::Name), QStringLiteral("画像"));
            QAccessibleImageInterface* i = a->imageInterface();
            QVERIFY(i);
            // For both widgets the image size reported to a screen reader is the widget's size.
            QCOMPARE(i->imageSize(), w->size());
        }
    }
};

QTEST_MAIN(accessibility_test)
#include "accessibility_test.moc"
