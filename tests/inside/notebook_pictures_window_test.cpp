// The copy setting as the picker and the import window offer it, and the
// editor's save copying the pictures added while the setting is on.
#include "common/files.h"
#include "common/tables.h"
#include "editor/f_kinyu.h"
#include "images/f_picture.h"
#include "import/f_torikomi.h"
#include "pictures/picture_caches.h"
#include "store/files/data_files.h"
#include "store/notebook/category_ops.h"
#include "store/notebook/notebook.h"
#include "store/notebook/save_memo.h"
#include "store/pictures/picture_copies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;

namespace {

// Stops the whole run with qFatal when the named check box is missing, so no test goes on to
// dereference a null pointer.
QCheckBox* box(QWidget* window, const char* name)
{
    auto* b = window->findChild<QCheckBox*>(QLatin1String(name));
    if (!b)
        qFatal("no check box %s", name);
    return b;
}

} // namespace

class notebook_pictures_window_test : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString app;   // the notebook folder, ending in "/"
    // Rebuilt in each init by testtables::fresh and then opened on app. The editor and import
    // window reach it only through the lambdas below.
    std::unique_ptr<shared_state> tables;
    pictures::picture_caches caches;   // outlives the windows

    std::unique_ptr<F_kinyu> editor()
    {
        editor_opening o;
        o.mode = edit_mode::sinki;
        o.app_dir = app;
        o.bunrui1_names = store::category_names(*tables, 1);
        o.bunrui2_names = store::category_names(*tables, 2);
        // Sets the mode on the shared tables before each save, because the editor hands only the
        // fields and the row to this callback.
        o.save = [this](const store::memo_fields& f, int row) {
            tables->edit_mode = edit_mode::sinki;
            return store::save_memo(*tables, f, row);
        };
        return std::make_unique<F_kinyu>(nullptr, o, caches, help_line{});
    }

    std::unique_ptr<F_torikomi> import_window()
    {
        import_opening o;
        o.app_dir = app;
        // Reports no memo numbers to the import window.
        o.memo_numbers = [] { return QStringList(); };
        o.register_proposal = [this](const store::import::proposal& p) {
            return store::import::register_proposal(*tables, p);
        };
        // Only the thumbnail cache of caches is handed to the import window.
        return std::make_unique<F_torikomi>(nullptr, o, caches.thumbnails, help_line{});
    }

    QString picture(const QString& name, const QByteArray& content)
    {
        // Under dir/camera, outside the notebook folder app, so the copies these tests expect are
        // real copies out of another folder.
        const QString path = dir.path() + QStringLiteral("/camera/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        put(path, content);
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // Empties the temporary folder so no setting file or copy from the previous test remains,
        // then makes the notebook folder again.
        QDir(dir.path()).removeRecursively();
        app = dir.path() + QStringLiteral("/book/");
        QDir().mkpath(app);
        tables = testtables::fresh();
        QVERIFY(store::open_notebook(*tables, app, {}).usable);
    }

    void the_picker_keeps_the_setting_in_the_notebook()
    {
        auto ed = editor();
        auto picker = ed->new_picker({{QStringLiteral("A"), dir.path()}});
        QCheckBox* check = box(picker.get(), "Check1");
        QCOMPARE(check->text(), QStringLiteral("画像をメモ帳のフォルダにコピーする"));
        QCOMPARE(check->accessibleName(), check->text());
        // No setting file exists yet, so the box starts unchecked.
        QVERIFY(!check->isChecked());
        // The click alone writes the setting; the picker is neither accepted nor closed first.
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(bytes(app + store::copy_setting_file), QByteArray(" 1 \r\n"));
        // A second picker reads the setting back from the notebook and shows it checked.
        auto again = ed->new_picker({{QStringLiteral("A"), dir.path()}});
        QVERIFY(box(again.get(), "Check1")->isChecked());
        QTest::mouseClick(box(again.get(), "Check1"), Qt::LeftButton);
        QCOMPARE(bytes(app + store::copy_setting_file), QByteArray(" 0 \r\n"));
    }

    void the_import_window_keeps_the_setting_in_the_notebook()
    {
        QVERIFY(store::save_copy_setting(app, true).ok);
        auto w = import_window();
        QCheckBox* check = box(w.get(), "Check2");
        QCOMPARE(check->text(), QStringLiteral("画像をメモ帳のフォルダにコピーする"));
        QCOMPARE(check->accessibleName(), check->text());
        // The setting saved before the window opened is what the box shows.
        QVERIFY(check->isChecked());
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(bytes(app + store::copy_setting_file), QByteArray(" 0 \r\n"));
        // The click changes the stored setting as well as the file bytes: loading it back gives
        // false.
        QVERIFY(!store::load_copy_setting(app));
    }

    // A picture added twice (by the picker, a drop or the main window's drop)
    // is one copy; the image list names it twice; the original is untouched.
    void registering_copies_the_added_pictures_once()
    {
        QVERIFY(store::save_copy_setting(app, true).ok);
        const QString source = picture(QStringLiteral("花.jpg"), "flower");
        const QByteArray hash = QCryptographicHash::hash(bytes(source), QCryptographicHash::Sha256);
        auto ed = editor();
        ed->add_picture({source, QStringLiteral("一")});
        // The same source added twice under two titles.
        ed->add_picture({source, QStringLiteral("二")});
        // The date 2026/04/01 chooses the copy folder pictures/2026/04.
        ed->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("2026/04/01"));
        ed->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("花見"));
        ed->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("旅行"));
        ed->findChild<QComboBox*>(QStringLiteral("Combo2"))->setEditText(QStringLiteral("家族"));
        // The save is driven by calling the button's handler directly, not by a click.
        ed->Command1_Click();
        QCOMPARE(ed->result(), int(QDialog::Accepted));
        const QString copy = app + QStringLiteral("pictures/2026/04/花.jpg");
        QCOMPARE(bytes(app + QStringLiteral("memo/g0000002.txt")),
                 lines({copy, QStringLiteral("一"), copy, QStringLiteral("二")}));
        // Exactly one file, hidden files included, so the second entry made no numbered copy.
        QCOMPARE(QDir(app + QStringLiteral("pictures/2026/04")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("花.jpg")});
        QCOMPARE(QCryptographicHash::hash(bytes(source), QCryptographicHash::Sha256), hash);
    }
};

QTEST_MAIN(notebook_pictures_window_test)
#include "notebook_pictures_window_test.moc"
