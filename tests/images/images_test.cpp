/*
 * Tests the picture features end to end under QtTest: the name rule and drive helpers in store,
 * the F_picture picker opened from an F_kinyu editor, the twips layout of the full-size F_gensun
 * viewer, and the viewer stepping through the main window's picture list. Before each test, init()
 * builds a fresh temporary tree. In it drives A and B exist but C's folder does not, and A/pics
 * holds pictures with mixed-case names, a hidden file, a text file and a read-only JPEG. Message
 * boxes go to a callback installed in init(), which answers questions with next_answer; each test
 * then reads back what was shown through platform::shown_messages(). Before any check reads a
 * preview, the test requires pictures_settled to succeed.
 */
#include "app/platform.h"
#include "app/twips.h"
#include "common/controls.h"
#include "editor/f_kinyu.h"
#include "images/f_gensun.h"
#include "images/f_picture.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "pictures/decoder.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "layout/gensun_geometry.h"
#include "store/pictures/picker.h"
#include "store/pictures/picture_names.h"
#include "store/table/state.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Expected tail of the viewer's caption, which is the path of the picture it shows followed by
// this text.
const QString suffix = QStringLiteral("　（画像をクリックすると閉じます）");

// Writes a solid-colour w x h picture in the named Qt format, so names such as "xbmp" or "b.JPEG"
// get real picture bytes whatever their suffix says.
void write_picture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QVERIFY2(image.save(path, format), qPrintable(path));
}

// Writes raw bytes, for files that are not pictures and for a .jpg name that holds text.
void write_text(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Collects a list's item texts in row order, so a whole list can be compared in one QCOMPARE.
QStringList texts_of(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Texts of the recorded messages, in the order they were shown.
QStringList message_texts()
{
    QStringList out;
    for (const platform::shown_message& m : platform::shown_messages())
        out << m.text;
    return out;
}

// Returns the first row whose text equals text exactly, or -1 when none does; folder rows in Dir1
// carry their indent spaces, so callers pass those too.
int row_of(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

} // namespace

// Test fixture: every slot runs between init() and cleanup(), so each test starts with a new
// temporary tree, a new Main_form and a cleared picker run.
class images_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString program;   // the program's folder
    QString pictures;  // a folder of pictures and other files, without trailing "/"
    pictures::picture_caches caches;   // outlives the window
    // Declared after caches, so it is destroyed first; cleanup() also resets it explicitly before
    // the temporary tree goes.
    std::unique_ptr<Main_form> main;
    // Answer the message callback gives to questions; init() sets it back to yes, so a test that
    // switches it to no affects only itself.
    platform::answer next_answer = platform::answer::yes;

    // Drives offered to the picker: A and B are folders init() creates, while C names a folder
    // that never exists, which lets a test make a drive fail.
    std::vector<store::drive> test_drives() const
    {
        return {{QStringLiteral("A"), dir->path() + QStringLiteral("/A")},
                {QStringLiteral("B"), dir->path() + QStringLiteral("/B")},
                {QStringLiteral("C"), dir->path() + QStringLiteral("/C-not-there")}};
    }
    // Roots of drives A and B; they must stay in step with test_drives().
    QString a_root() const { return dir->path() + QStringLiteral("/A"); }
    QString b_root() const { return dir->path() + QStringLiteral("/B"); }

    // Clicks a file of the picker's file list.
    static void click_file(F_picture& picker, const QString& name)
    {
        const int row = row_of(ui(picker).File1, name);
        QVERIFY2(row >= 0, qPrintable(name));
        // Selects by setting the current row rather than by a mouse click, so no shown window is
        // needed; setting the row that is already current signals no change, which is why one test
        // below uses real clicks.
        ui(picker).File1->setCurrentRow(row);
        // Every check after this reads the preview, so the helper fails the test unless
        // pictures_settled succeeds for the picker.
        QVERIFY(pictures_settled(&picker));
    }

    std::unique_ptr<F_kinyu> editor_with(const QStringList& titles)
    {
        // New editor in sinki mode with one picture per title; paths run /old/1.bmp upward and
        // never exist, so only the count, order and titles matter. Numbering from 1 makes the
        // 100th title's path /old/100.bmp.
        auto editor = main->new_editor(edit_mode::sinki);
        for (int i = 1; i <= titles.size(); ++i)
            editor->add_picture({QStringLiteral("/old/%1.bmp").arg(i), titles[i - 1]});
        return editor;
    }

    // The main window's view pane showing picture 1 of the given pictures,
    // as the welcome memo's image list.
    void show_in_main(const QStringList& paths, const QStringList& titles)
    {
        // The memo file holds the list as alternating lines, path then title; paths {p1, p2} with
        // titles {一, 二} give the lines p1, 一, p2, 二.
        QStringList lines;
        for (int i = 0; i < paths.size(); ++i)
            lines << paths[i] << titles[i];
        QVERIFY(store::write_line_file(program + QStringLiteral("/memo/g0000001.txt"), lines).ok);
        auto* grid = main->findChild<QTableView*>(QStringLiteral("Grid1"));
        grid->setCurrentIndex(grid->model()->index(0, 0));
        main->Grid1_Click();
        QVERIFY(pictures_settled(main));
        // These checks pin the state every viewer test starts from: row 0 of List1 current,
        // picture 1 shown, and its path in Label3.
        QCOMPARE(ui(main).List1->currentRow(), 0);
        QCOMPARE(main->shown_picture_no(), 1);
        QCOMPARE(main->shown_picture_path(), paths[0]);
        QCOMPARE(ui(main).Label3->text(), paths[0]);
        QVERIFY(main->picture_shown());
    }

private slots:
    void a_picture_beyond_qts_default_memory_limit_still_loads()
    {
        // 9000 x 7500 decodes to 270 MB, past Qt's default limit of 256 MB.
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("panorama.jpg"));
        {
            QImage big(9000, 7500, QImage::Format_RGB32);
            big.fill(QColor(30, 120, 200));
            QVERIFY(big.save(path, "JPG", 50));
        }
        const pictures::decoded natural = pictures::decode(path);
        // On failure the message is pictures::reason for the error kind, so a refusal says why.
        QVERIFY2(natural.ok(), qPrintable(pictures::reason(natural.error.kind)));
        QCOMPARE(natural.result.image.size(), QSize(9000, 7500));
    }

    // Fonts are installed once for the whole run, before any window is built.
    void initTestCase() { platform::install_fonts(); }

    void init()
    {
        // Clears state that otherwise survives from test to test, including the picker run's
        // current and saved folder and drive.
        store::file_guard::forget_all();
        store::reset_picker_run();
        next_answer = platform::answer::yes;
        // Questions get next_answer; every other message gets ok.
        platform::answer_messages_with([this](const platform::shown_message& m) {
            return m.question ? next_answer : platform::answer::ok;
        });
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        program = dir->path() + QStringLiteral("/prog");
        QVERIFY(QDir().mkpath(program));
        // A/pics/sub and B/other give the folder list a sub-folder to show and to double-click.
        QVERIFY(QDir().mkpath(a_root() + QStringLiteral("/pics/sub")));
        QVERIFY(QDir().mkpath(b_root() + QStringLiteral("/other")));
        pictures = a_root() + QStringLiteral("/pics");
        // Mixed-case names exercise the name rule: a.bmp, b.JPEG and xbmp pass it, while photo.Jpg
        // and c.jpe fail it though they hold valid pictures.
        write_picture(pictures + QStringLiteral("/a.bmp"), 20, 10, "BMP");
        write_picture(pictures + QStringLiteral("/b.JPEG"), 30, 20, "JPG");
        write_picture(pictures + QStringLiteral("/photo.Jpg"), 16, 16, "JPG");
        write_picture(pictures + QStringLiteral("/xbmp"), 12, 8, "BMP");
        write_picture(pictures + QStringLiteral("/c.jpe"), 8, 8, "JPG");
        write_picture(pictures + QStringLiteral("/ro.jpg"), 8, 8, "JPG");
        // Hidden file, which the picker's list must leave out.
        write_picture(pictures + QStringLiteral("/.hidden.jpg"), 8, 8, "JPG");
        write_text(pictures + QStringLiteral("/notes.txt"), "text");
        // Read-only for everyone; deleting ro.jpg is expected to be refused.
        QVERIFY(QFile::setPermissions(pictures + QStringLiteral("/ro.jpg"),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // With no folder remembered the picker opens at the process's current folder, so this
        // fixes its start at drive A's root.
        QDir::setCurrent(a_root());

        // Built last, after the tree and the current folder are in place; Form_Load must succeed
        // for any test to go on.
        main = std::make_unique<Main_form>(program, caches);
        QVERIFY(main->Form_Load());
    }

    void cleanup()
    {
        // Order matters: the window goes first, then the message callback is removed and the
        // current folder moves out of the temporary tree, and only then is the tree deleted.
        main.reset();
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
    }

    // ---- The picture-name rule and the picker's pure logic ----

    void picture_name_rule_data()
    {
        // By these rows the rule matches an ending of bmp, jpg or jpeg on the whole name, in
        // lowercase or all uppercase. "xbmp" and "jpg" pass with no dot, while mixed case, the jpe
        // ending, a name that only contains .bmp and the empty name fail.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::newRow("a.bmp") << "a.bmp" << true;
        QTest::newRow("b.JPEG") << "b.JPEG" << true;
        QTest::newRow("xbmp, no dot") << "xbmp" << true;
        QTest::newRow("X.BMP") << "X.BMP" << true;
        QTest::newRow("p.JPG") << "p.JPG" << true;
        QTest::newRow("p.jpeg") << "p.jpeg" << true;
        QTest::newRow("just jpg") << "jpg" << true;
        QTest::newRow("photo.Jpg") << "photo.Jpg" << false;
        QTest::newRow("photo.Bmp") << "photo.Bmp" << false;
        QTest::newRow("d.Jpeg") << "d.Jpeg" << false;
        QTest::newRow("c.jpe") << "c.jpe" << false;
        QTest::newRow("a.bmp.txt") << "a.bmp.txt" << false;
        QTest::newRow("empty") << "" << false;
    }
    void picture_name_rule()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QCOMPARE(store::is_picture_name(name), picture);
    }

    void drives_and_folder_chains()
    {
        // Drive roots to match against; "/" at index 0 takes any path that lies under no other
        // drive.
        const std::vector<store::drive> drives = {
            {"/", "/"}, {"usb", "/media/u/usb"}, {"home", "/home/u"}};
        // A trailing separator on the path does not stop the match.
        QCOMPARE(store::drive_of("/media/u/usb/photos/", drives), 1);
        QCOMPARE(store::drive_of("/home/u", drives), 2);
        QCOMPARE(store::drive_of("/home/user2/x", drives), 0);   // a prefix of the name is not the folder
        // /etc lies under no drive but "/", so the result is index 0.
        QCOMPARE(store::drive_of("/etc", drives), 0);
        // drive_folder keeps a folder that lies on the given drive and falls back to that drive's
        // root otherwise: /home/u/pics is on drive 2 but not on drive 1.
        QCOMPARE(store::drive_folder(2, drives, "/home/u/pics"), QString("/home/u/pics"));
        QCOMPARE(store::drive_folder(1, drives, "/home/u/pics"), QString("/media/u/usb"));
        // with_separator adds "/" only when the path does not already end in one.
        QCOMPARE(store::with_separator("/"), QString("/"));
        QCOMPARE(store::with_separator("/home/u"), QString("/home/u/"));
        // folder_chain lists each folder from the root down to the target; when the target is not
        // under the root, the chain is the target alone.
        QCOMPARE(store::folder_chain("/home/u", "/home/u/a/b"), QStringList({"/home/u", "/home/u/a", "/home/u/a/b"}));
        QCOMPARE(store::folder_chain("/", "/etc"), QStringList({"/", "/etc"}));
        QCOMPARE(store::folder_chain("/home/u", "/etc"), QStringList({"/etc"}));

        // is_user_volume judges a mount point together with its filesystem type. The root and
        // mounts under /media, /run/media and /mnt count; kernel, tmpfs, snap and /boot mounts do
        // not, not even vfat at /boot/efi.
        QVERIFY(store::is_user_volume("/", "overlay"));
        QVERIFY(store::is_user_volume("/media/u/usb", "vfat"));
        QVERIFY(store::is_user_volume("/run/media/u/usb", "exfat"));
        QVERIFY(store::is_user_volume("/mnt/data", "ext4"));
        QVERIFY(!store::is_user_volume("/proc", "proc"));
        QVERIFY(!store::is_user_volume("/sys/fs/cgroup", "cgroup2"));
        QVERIFY(!store::is_user_volume("/dev/shm", "tmpfs"));
        QVERIFY(!store::is_user_volume("/boot/efi", "vfat"));
        QVERIFY(!store::is_user_volume("/snap/core/1", "squashfs"));

        // Checks on the real machine: list_drives puts "/" first, the home folder lies on some
        // drive, and every listed root exists as a folder.
        const std::vector<store::drive> machine = store::list_drives();
        QVERIFY(!machine.empty());
        QCOMPARE(machine.front().root, QString("/"));
        QVERIFY(store::drive_of(QDir::homePath(), machine) >= 0);
        for (const store::drive& d : machine)
            QVERIFY2(QFileInfo(d.root).isDir(), qPrintable(d.root));
    }

    // ---- The picker ----

    void opening_lists_the_current_folder_without_hidden_files()
    {
        // The current folder is pics and nothing is remembered yet, so the picker opens there.
        QDir::setCurrent(pictures);
        auto editor = editor_with({});
        editor->move(140, 90);
        auto picker = editor->new_picker(test_drives());
        QCOMPARE(picker->windowTitle(), QString("登録する画像ファイルを選択して、タイトルを入力して下さい。"));
        // The picker is expected to open at the editor's position, which is why the editor was
        // moved first.
        QCOMPARE(picker->pos(), editor->pos());
        QCOMPARE(ui(picker).Drive1->currentIndex(), 0);
        QCOMPARE(picker->dir_path(), pictures);
        // Every non-hidden file is listed, picture or not; .hidden.jpg is left out.
        QCOMPARE(texts_of(ui(picker).File1),
                 QStringList({"a.bmp", "b.JPEG", "c.jpe", "notes.txt", "photo.Jpg", "ro.jpg", "xbmp"}));
        QCOMPARE(picker->chosen_name(), QString());
        // Opening records the folder, with a trailing separator, as both the current and the saved
        // folder of this run.
        QCOMPARE(store::picker_run().picker_folder, pictures + "/");
        QCOMPARE(store::picker_run().picker_saved_folder, pictures + "/");
        QVERIFY(ui(picker).Text1->text().isEmpty());
        QVERIFY(!picker->preview_shown());
        // The folder list shows the way down from the drive's root and the sub-folder.
        QCOMPARE(ui(picker).Dir1->currentItem()->data(Qt::UserRole).toString(), pictures);
        QVERIFY(row_of(ui(picker).Dir1, "    sub") > 0);
        QCOMPARE(ui(picker).Dir1->item(0)->data(Qt::UserRole).toString(), a_root());
    }

    void clicking_a_picture_previews_it_with_its_name_and_date()
    {
        QDir::setCurrent(pictures);
        auto editor = editor_with({});
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, "a.bmp");
        QVERIFY(picker->preview_shown());
        QCOMPARE(ui(picker).Image1->pixmap().size(), QSize(20, 10));
        // The preview sits 2640 twips from the left, converted to pixels by twips::to_px.
        QCOMPARE(ui(picker).Image1->pos(), QPoint(twips::to_px(2640), 0));
        QCOMPARE(ui(picker).Text1->text(), QString("a.bmp"));
        // The caption is this label followed by the file's modification time in
        // store::general_date_time form.
        const QString caption = "画像ﾌｧｲﾙの日付：" +
                                store::general_date_time(QFileInfo(pictures + "/a.bmp").lastModified());
        QCOMPARE(picker->windowTitle(), caption);

        // A name that is not a picture name changes nothing shown...
        click_file(*picker, "photo.Jpg");
        QCOMPARE(ui(picker).Image1->pixmap().size(), QSize(20, 10));
        QCOMPARE(ui(picker).Text1->text(), QString("a.bmp"));
        QCOMPARE(picker->windowTitle(), caption);
        // ...but it is the chosen file, so 登録 refuses.
        picker->Command2_Click();
        QCOMPARE(message_texts(), QStringList({"画像ファイルを指定してください。"}));
        // This refusal carries platform::program_name as its title, while most other picker
        // messages below carry store::program_title.
        QCOMPARE(platform::shown_messages().first().title, platform::program_name);
        QCOMPARE(ui(editor).List1->count(), 0);
        QCOMPARE(int(editor->pictures().size()), 0);
    }

    void clicking_the_chosen_file_again_previews_it_again()
    {
        auto editor = editor_with({});
        // A remembered folder set before opening makes the picker start in pics rather than at
        // drive A's root.
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        // Real mouse clicks on the viewport, because setting the already-current row would signal
        // no change; the second click lands on the row just registered.
        const auto mouse_click = [&](const QString& name) {
            QListWidgetItem* item = ui(picker).File1->item(row_of(ui(picker).File1, name));
            QTest::mouseClick(ui(picker).File1->viewport(), Qt::LeftButton, {},
                              ui(picker).File1->visualItemRect(item).center());
            QVERIFY(pictures_settled(picker));
        };
        mouse_click("a.bmp");
        QVERIFY(picker->preview_shown());
        // Clicking 登録 registers a.bmp and clears the preview.
        QTest::mouseClick(ui(picker).Command2, Qt::LeftButton);
        QVERIFY(!picker->preview_shown());
        // After a registration the file list hands the keyboard on to the next picture.
        QCOMPARE(picker->focusWidget(), static_cast<QWidget*>(ui(picker).File1));
        mouse_click("a.bmp");
        QVERIFY(picker->preview_shown());
        QCOMPARE(ui(picker).Text1->text(), QString("a.bmp"));
        // Only one registration counts; the second click just previews again.
        QCOMPARE(ui(editor).List1->count(), 1);
    }

    void preview_is_scaled_into_its_area_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("shown");
        // 6675 x 6135 twips is 445 x 409 pixels at 96 dpi.
        QTest::newRow("exactly the area") << QSize(445, 409) << QSize(445, 409);
        // 446 wide scales by 445/446, so 100 high becomes 99.78 and is shown as 100.
        QTest::newRow("one pixel too wide") << QSize(446, 100) << QSize(445, 100);
        QTest::newRow("too wide") << QSize(890, 100) << QSize(445, 50);
        QTest::newRow("too tall") << QSize(100, 818) << QSize(50, 409);
        // 4000 x 3000 scales by 445/4000 = 0.11125; 3000 * 0.11125 = 333.75, shown as 334.
        QTest::newRow("large photo") << QSize(4000, 3000) << QSize(445, 334);
        // 2000 x 1 would scale its height to 0.22 pixels; one pixel is kept.
        QTest::newRow("thin strip") << QSize(2000, 1) << QSize(445, 1);
    }
    void preview_is_scaled_into_its_area()
    {
        QFETCH(QSize, natural);
        QFETCH(QSize, shown);
        // The data rows assume 15 twips per pixel, so this check fails first if the screen
        // differs.
        QCOMPARE(twips::per_pixel(), 15.0);
        write_picture(pictures + "/big.jpg", natural.width(), natural.height(), "JPG");
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, "big.jpg");
        QCOMPARE(ui(picker).Image1->pixmap().size(), shown);
        QCOMPARE(ui(picker).Text1->text(), QString("big.jpg"));
    }

    // The title is checked before the file: an empty title wins even with no file, and c.jpe fails
    // as a file because its name fails the rule.
    void register_refusals_come_in_order_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no title, no file") << "" << "" << "画像のタイトルを入力してください。";
        QTest::newRow("no title, a picture") << "" << "a.bmp" << "画像のタイトルを入力してください。";
        QTest::newRow("a title, no file") << "t" << "" << "画像ファイルを指定してください。";
        QTest::newRow("a title, not a picture") << "t" << "c.jpe" << "画像ファイルを指定してください。";
    }
    void register_refusals_come_in_order()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // One picture is already listed, so the test can show that a refusal leaves the editor's
        // list as it was.
        auto editor = editor_with({"one"});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        picker->show();
        // With no file clicked, the picker has nothing chosen.
        if (!file.isEmpty())
            click_file(*picker, file);
        ui(picker).Text1->setText(title);
        QTest::mouseClick(ui(picker).Command2, Qt::LeftButton);
        QCOMPARE(message_texts(), QStringList({message}));
        QCOMPARE(platform::shown_messages().first().title, platform::program_name);
        QCOMPARE(texts_of(ui(editor).List1), QStringList({"one"}));
        QCOMPARE(int(editor->pictures().size()), 1);
        // An empty title sends the keyboard focus back to the title box.
        if (title.isEmpty())
            QCOMPARE(picker->focusWidget(), static_cast<QWidget*>(ui(picker).Text1));
    }

    void three_registrations_append_in_order()
    {
        auto editor = editor_with({"first", "second"});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        // Choosing a picture fills the title box with its file name, so a.bmp registers under that
        // title and the box is empty afterwards.
        click_file(*picker, "a.bmp");
        picker->Command2_Click();
        QVERIFY(!picker->preview_shown());
        QVERIFY(ui(picker).Text1->text().isEmpty());
        click_file(*picker, "b.JPEG");
        // A typed title replaces the file name.
        ui(picker).Text1->setText("夕焼け");
        picker->Command2_Click();
        click_file(*picker, "xbmp");
        picker->Command2_Click();

        QVERIFY(platform::shown_messages().isEmpty());
        QCOMPARE(texts_of(ui(editor).List1), QStringList({"first", "second", "a.bmp", "夕焼け", "xbmp"}));
        // Appending selects no row in the editor's list.
        QCOMPARE(ui(editor).List1->currentRow(), -1);
        const store::image_list& listed = editor->pictures();
        QCOMPARE(int(listed.size()), 5);
        QCOMPARE(listed[2].path, pictures + "/a.bmp");
        QCOMPARE(listed[3].path, pictures + "/b.JPEG");
        QCOMPARE(listed[4].path, pictures + "/xbmp");
        QCOMPARE(listed[3].title, QString("夕焼け"));
        QCOMPARE(listed[0].path, QString("/old/1.bmp"));
        // The window stays open for the next picture.
        QCOMPARE(picker->result(), int(QDialog::Rejected));
    }

    void a_101st_picture_is_refused()
    {
        QStringList titles;
        // image_capacity titles fill the editor; the last path, /old/100.bmp, shows the capacity
        // is 100.
        for (int i = 1; i <= image_capacity; ++i)
            titles << QString::number(i);
        auto editor = editor_with(titles);
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, "a.bmp");
        picker->Command2_Click();
        QCOMPARE(platform::shown_messages().size(), 1);
        // The refusal's title is store::program_title and its text names the limit.
        QCOMPARE(platform::shown_messages().first().title, store::program_title);
        QVERIFY(platform::shown_messages().first().text.contains("100"));
        QCOMPARE(ui(editor).List1->count(), image_capacity);
        QCOMPARE(int(editor->pictures().size()), image_capacity);
        QCOMPARE(editor->pictures().back().path, QString("/old/100.bmp"));
        // The refused picture is still chosen, with its title.
        QCOMPARE(ui(picker).Text1->text(), QString("a.bmp"));
    }

    void a_file_that_is_not_a_picture_is_not_registered()
    {
        // A .jpg name holding text: the name rule passes it, but it cannot be decoded.
        write_text(pictures + "/fake.jpg", "not a picture");
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, "fake.jpg");
        QVERIFY(!picker->preview_shown());
        // The title box still takes the file name, though no preview appears.
        QCOMPARE(ui(picker).Text1->text(), QString("fake.jpg"));
        picker->Command2_Click();
        QCOMPARE(platform::shown_messages().size(), 1);
        // The refusal names the file.
        QVERIFY(platform::shown_messages().first().text.contains("fake.jpg"));
        QCOMPARE(ui(editor).List1->count(), 0);
        QCOMPARE(int(editor->pictures().size()), 0);
    }

    void a_file_removed_after_the_listing_is_reported_and_unlisted()
    {
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        const QString b = pictures + "/b.JPEG", a = pictures + "/a.bmp";
        // Removed after the listing was read, so the list still offers b.JPEG.
        QVERIFY(QFile::remove(b));
        click_file(*picker, "b.JPEG");
        QCOMPARE(message_texts(), QStringList({b + "がありません。"}));
        QVERIFY(!picker->preview_shown());
        // The row may leave the list after the message is shown, so the check polls.
        QTRY_COMPARE(row_of(ui(picker).File1, "b.JPEG"), -1);

        // Removed between the click and 登録.
        platform::shown_messages().clear();
        click_file(*picker, "a.bmp");
        QVERIFY(picker->preview_shown());
        QVERIFY(QFile::remove(a));
        picker->Command2_Click();
        QCOMPARE(message_texts(), QStringList({a + "がありません。"}));
        QCOMPARE(ui(editor).List1->count(), 0);
        QCOMPARE(int(editor->pictures().size()), 0);
        QTRY_COMPARE(row_of(ui(picker).File1, "a.bmp"), -1);
        // Only the missing entries go; the other files stay listed.
        QVERIFY(row_of(ui(picker).File1, "xbmp") >= 0);
    }

    void a_path_or_title_the_memo_files_cannot_hold_is_not_registered_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // store::unmappable_message builds the expected text from the field's name and the
        // character the memo files cannot hold.
        QTest::newRow("file name") << "café.jpg" << "" << store::unmappable_message("画像のファイル名", "é");
        QTest::newRow("title") << "a.bmp" << "夕焼け😀" << store::unmappable_message("画像のタイトル", "😀");
        // The image list keeps one path a line: a line break would shift every later picture.
        QTest::newRow("line break in the file name")
            << "two\nlines.bmp" << "" << QString("画像のファイル名に改行が含まれているため、登録できません。");
    }
    void a_path_or_title_the_memo_files_cannot_hold_is_not_registered()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, message);
        write_picture(pictures + "/café.jpg", 8, 8, "JPG");
        // Both odd names are written for every row; a newline is allowed in a file name here.
        write_picture(pictures + "/two\nlines.bmp", 8, 8, "BMP");
        auto editor = editor_with({"one"});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, file);
        if (!title.isEmpty())
            ui(picker).Text1->setText(title);
        picker->Command2_Click();
        QCOMPARE(message_texts(), QStringList({message}));
        QCOMPARE(platform::shown_messages().first().title, store::program_title);
        QCOMPARE(texts_of(ui(editor).List1), QStringList({"one"}));
        QCOMPARE(int(editor->pictures().size()), 1);
    }

    void delete_asks_first_and_deletes_the_file()
    {
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());

        // No file chosen: the question, and nothing deleted.
        const int files = ui(picker).File1->count();
        // Deletion asks first even with nothing chosen; the answer is yes, and it is having
        // nothing chosen that keeps every file.
        picker->Command3_Click();
        QCOMPARE(message_texts(), QStringList({"この画像ファイルを削除して良いですか?"}));
        QCOMPARE(platform::shown_messages().first().title, store::program_title);
        QVERIFY(platform::shown_messages().first().question);
        // The question's default button is no.
        QVERIFY(!platform::shown_messages().first().default_yes);
        QCOMPARE(ui(picker).File1->count(), files);
        QCOMPARE(QDir(pictures).entryList(QDir::Files).size(), files);

        click_file(*picker, "a.bmp");
        ui(picker).Text1->setText("keep me");
        // Answered no: the file and its preview stay.
        next_answer = platform::answer::no;
        picker->Command3_Click();
        QVERIFY(QFile::exists(pictures + "/a.bmp"));
        QVERIFY(picker->preview_shown());

        next_answer = platform::answer::yes;
        // Answered yes: the file leaves the disk and the list, the preview goes and the caption
        // returns to program_title, while the typed title is kept.
        picker->Command3_Click();
        QVERIFY(!QFile::exists(pictures + "/a.bmp"));
        QCOMPARE(row_of(ui(picker).File1, "a.bmp"), -1);
        QCOMPARE(ui(picker).File1->count(), files - 1);
        QVERIFY(!picker->preview_shown());
        QCOMPARE(picker->windowTitle(), store::program_title);
        QCOMPARE(ui(picker).Text1->text(), QString("keep me"));
        // A deletion that succeeds does not beep.
        QCOMPARE(platform::beeps(), 0);
    }

    void delete_never_takes_a_file_that_is_not_a_picture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a text file") << "notes.txt";
        // photo.Jpg holds a real JPEG; only its name fails the rule.
        QTest::newRow("a picture without a picture name") << "photo.Jpg";
    }

    // A click on such a file leaves a.bmp's preview up: 削除 must not then
    // remove the file behind the picture the user is looking at, nor ask
    // about a deletion that will not happen. It says why instead.
    void delete_never_takes_a_file_that_is_not_a_picture()
    {
        QFETCH(QString, name);
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, "a.bmp");
        click_file(*picker, name);
        // The second click chose a name that fails the rule, yet a.bmp's preview is still up.
        QVERIFY(picker->preview_shown());
        const QStringList listed = texts_of(ui(picker).File1);
        picker->Command3_Click();
        QCOMPARE(message_texts(), QStringList({"「" + name + "」は画像ファイルではないので削除しません。"}));
        // Told as information, with no question to answer.
        QVERIFY(!platform::shown_messages().first().question);
        QCOMPARE(platform::shown_messages().first().title, store::program_title);
        QVERIFY(QFile::exists(pictures + "/" + name));
        QVERIFY(QFile::exists(pictures + "/a.bmp"));
        QCOMPARE(texts_of(ui(picker).File1), listed);
    }

    void enter_presses_the_focused_button_and_nothing_else()
    {
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        picker->show();
        click_file(*picker, "a.bmp");
        ui(picker).Text1->setFocus();
        // Return in the title box presses no default button: nothing is registered and nothing is
        // deleted.
        QTest::keyClick(ui(picker).Text1, Qt::Key_Return);
        QCOMPARE(ui(editor).List1->count(), 0);
        QVERIFY(QFile::exists(pictures + "/a.bmp"));
        ui(picker).Command2->setFocus();
        // Return on the focused 登録 registers a.bmp.
        QTest::keyClick(ui(picker).Command2, Qt::Key_Return);
        QCOMPARE(ui(editor).List1->count(), 1);
        ui(picker).Command1->setFocus();
        // Enter on the focused Command1 closes the picker.
        QTest::keyClick(ui(picker).Command1, Qt::Key_Enter);
        QVERIFY(!picker->isVisible());

        const QString p1 = pictures + "/v1.bmp", p2 = pictures + "/v2.bmp";
        write_picture(p1, 20, 10, "BMP");
        write_picture(p2, 30, 10, "BMP");
        // The viewer acts the same way: Return on Command3 steps to the next picture, Return on
        // Command2 steps back.
        show_in_main({p1, p2}, {"一", "二"});
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        ui(viewer).Command3->setFocus();
        QTest::keyClick(ui(viewer).Command3, Qt::Key_Return);
        QCOMPARE(main->shown_picture_no(), 2);
        ui(viewer).Command2->setFocus();
        QTest::keyClick(ui(viewer).Command2, Qt::Key_Return);
        QCOMPARE(main->shown_picture_no(), 1);
    }

    void a_file_that_may_not_be_deleted_is_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("becomes_folder");
        // ro.jpg is refused for its permissions; b.JPEG becomes a folder after it is listed.
        QTest::newRow("read-only file") << "ro.jpg" << false;
        QTest::newRow("entry replaced by a folder") << "b.JPEG" << true;
    }
    void a_file_that_may_not_be_deleted_is_refused()
    {
        QFETCH(QString, name);
        QFETCH(bool, becomes_folder);
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        click_file(*picker, name);
        const QString caption = picker->windowTitle();
        const QStringList listed = texts_of(ui(picker).File1);
        const QString path = pictures + "/" + name;
        if (becomes_folder) {
            // Another program swaps the file for a folder while it is listed:
            // unlinking the entry then fails.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path + "/inside"));
        }
        // The question is answered yes, then the deletion fails. That gives one beep and a second
        // message, and the list, caption and preview stay as they were.
        picker->Command3_Click();
        QCOMPARE(platform::beeps(), 1);
        QCOMPARE(message_texts(), QStringList({"この画像ファイルを削除して良いですか?", "ファイルを削除できません。"}));
        QCOMPARE(platform::shown_messages().last().title, store::program_title);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(texts_of(ui(picker).File1), listed);
        QCOMPARE(picker->windowTitle(), caption);
        QVERIFY(picker->preview_shown());
    }

    void the_folder_is_remembered_across_two_openings()
    {
        auto editor = editor_with({});
        {
            auto picker = editor->new_picker(test_drives());
            picker->show();
            QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
            // Nothing is remembered, so the picker opens at the process's current folder, drive
            // A's root.
            QCOMPARE(picker->dir_path(), a_root());
            // Choosing drive B opens its root and saves index 1 as the drive.
            ui(picker).Drive1->setCurrentIndex(1);
            QCOMPARE(picker->dir_path(), b_root());
            QCOMPARE(store::picker_run().picker_saved_drive, std::optional<int>(1));
            // Double-clicking a sub-folder opens it.
            const int row = row_of(ui(picker).Dir1, "  other");
            QVERIFY(row > 0);
            QListWidgetItem* item = ui(picker).Dir1->item(row);
            const QPoint at = ui(picker).Dir1->visualItemRect(item).center();
            QTest::mouseClick(ui(picker).Dir1->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(picker->dir_path(), b_root());   // one click only selects
            QTest::mouseDClick(ui(picker).Dir1->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(picker->dir_path(), b_root() + "/other");
            // Opening a folder saves it with a trailing separator.
            QCOMPARE(store::picker_run().picker_saved_folder, b_root() + "/other/");
            // Escape closes the picker without registering.
            QTest::keyClick(picker.get(), Qt::Key_Escape);
            QVERIFY(!picker->isVisible());
        }
        {
            auto picker = editor->new_picker(test_drives());
            // The second opening returns to the saved drive and folder.
            QCOMPARE(ui(picker).Drive1->currentIndex(), 1);
            QCOMPARE(picker->dir_path(), b_root() + "/other");
            QCOMPARE(store::picker_run().picker_folder, b_root() + "/other/");
            // Back to drive A: the remembered folder is not on it, so A opens at its current folder.
            ui(picker).Drive1->setCurrentIndex(0);
            QCOMPARE(picker->dir_path(), a_root());
            // And to B again: B's remembered folder is gone now, A's is not on B.
            ui(picker).Drive1->setCurrentIndex(1);
            QCOMPARE(picker->dir_path(), b_root());
            QVERIFY(platform::shown_messages().isEmpty());
        }
        // A new run starts at the drive and folder of the process.
        store::reset_picker_run();
        QDir::setCurrent(pictures + "/sub");
        auto picker = editor->new_picker(test_drives());
        // Reset to a fresh run, the picker picks drive A, because the current folder pics/sub lies
        // on it.
        QCOMPARE(ui(picker).Drive1->currentIndex(), 0);
        QCOMPARE(picker->dir_path(), pictures + "/sub");
    }

    void a_drive_that_cannot_be_opened_restores_the_previous_one()
    {
        auto editor = editor_with({});
        auto picker = editor->new_picker(test_drives());
        // B is chosen first, so there is a working drive to fall back to.
        ui(picker).Drive1->setCurrentIndex(1);
        // Index 2 is C, whose folder does not exist.
        ui(picker).Drive1->setCurrentIndex(2);
        QCOMPARE(platform::beeps(), 1);
        QCOMPARE(message_texts(), QStringList({"ドライブの準備ができていません。"}));
        QCOMPARE(platform::shown_messages().first().title, platform::program_name);
        QCOMPARE(ui(picker).Drive1->currentIndex(), 1);
        QCOMPARE(picker->dir_path(), b_root());
        // The failed drive is never saved.
        QCOMPARE(store::picker_run().picker_saved_drive, std::optional<int>(1));
    }

    void a_remembered_folder_that_is_gone_opens_its_nearest_parent()
    {
        auto editor = editor_with({});
        // pics/gone/deeper does not exist; the picker walks up to pics, the nearest folder that
        // does, and shows no message.
        store::picker_run().picker_saved_folder = pictures + "/gone/deeper/";
        store::picker_run().picker_saved_drive = 0;
        auto picker = editor->new_picker(test_drives());
        QCOMPARE(picker->dir_path(), pictures);
        QVERIFY(platform::shown_messages().isEmpty());
    }

    void cancel_and_escape_close_and_keep_what_was_registered()
    {
        auto editor = editor_with({});
        store::picker_run().picker_saved_folder = pictures + "/";
        auto picker = editor->new_picker(test_drives());
        picker->show();
        click_file(*picker, "a.bmp");
        picker->Command2_Click();
        // Command1 closes the picker; what was registered stays in the editor, and the saved
        // folder is unchanged.
        QTest::mouseClick(ui(picker).Command1, Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        QCOMPARE(ui(editor).List1->count(), 1);
        QCOMPARE(int(editor->pictures().size()), 1);
        QCOMPARE(store::picker_run().picker_saved_folder, pictures + "/");
    }

    // ---- The full-size viewer ----

    void viewer_layout_follows_the_rules()
    {
        const double huge = 1e9;
        // Limits of 1e9 twips leave room for any size, and {} takes the frame's default. For a
        // 3000 x 2000 twip picture the width is raised to the 5200 minimum and the height is 2000
        // + 555 + 680 = 3235.
        geometry::gensun_layout l = geometry::layout_gensun(3000, 2000, huge, huge, {});
        QCOMPARE(l.width, 5200.0);
        QCOMPARE(l.height, 3235.0);
        // The title box takes all but 1100 twips; Command2 and Command3 fill the rest from 4100
        // and from 4595.
        QCOMPARE(l.Text1.width, 4100.0);
        QCOMPARE(l.Text1.top, 2000.0);
        QCOMPARE(l.Command2.left, 4100.0);
        QCOMPARE(l.Command3.left, 4595.0);
        QCOMPARE(l.Command2.top, 2000.0);
        QCOMPARE(l.Command3.top, 2000.0);
        QVERIFY(!l.scrolled);
        // A picture wider than 5200 sets the width itself, and the title box takes 8000 - 1100 =
        // 6900.
        l = geometry::layout_gensun(8000, 100, huge, huge, {});
        QCOMPARE(l.width, 8000.0);
        QCOMPARE(l.Text1.width, 6900.0);
        l = geometry::layout_gensun(5200, 100, huge, huge, {});
        QCOMPARE(l.width, 5200.0);
        // Larger than the screen: held to it, the picture scrolls above the title box.
        l = geometry::layout_gensun(20000, 15000, 12000, 9000, {});
        QVERIFY(l.scrolled);
        QCOMPARE(l.width, 12000.0);
        QCOMPARE(l.height, 9000.0);
        // The picture view gets what is left: 9000 - 555 - 680 = 7765 twips.
        QCOMPARE(l.picture_view.height, 9000.0 - 555 - 680);
        QCOMPARE(l.Text1.top, l.picture_view.height);
        QCOMPARE(l.Text1.width, 12000.0 - 1100);
    }

    // A window exactly as large as the screen allows still shows the whole
    // picture; one twip more and it scrolls.
    void viewer_exactly_at_the_screens_limit_does_not_scroll_data()
    {
        QTest::addColumn<double>("max_w");
        QTest::addColumn<double>("max_h");
        QTest::addColumn<bool>("scrolled");
        // 3000 x 2000 twips: a window of 5200 x 3235.
        QTest::newRow("height at the limit") << 1e9 << 3235.0 << false;
        // 3234 is one twip short of 3235, so the picture scrolls.
        QTest::newRow("height one twip over") << 1e9 << 3234.0 << true;
        QTest::newRow("width at the limit") << 5200.0 << 1e9 << false;
        QTest::newRow("width one twip over") << 5199.0 << 1e9 << true;
    }
    void viewer_exactly_at_the_screens_limit_does_not_scroll()
    {
        QFETCH(double, max_w);
        QFETCH(double, max_h);
        QFETCH(bool, scrolled);
        const geometry::gensun_layout l = geometry::layout_gensun(3000, 2000, max_w, max_h, {});
        QCOMPARE(l.scrolled, scrolled);
        // When the height limit bites, the view takes max_h - 1235; a width overflow alone leaves
        // it at the picture's full 2000.
        QCOMPARE(l.picture_view.height, scrolled && max_h < 1e9 ? max_h - 555 - 680 : 2000.0);
        QCOMPARE(l.height, std::min(3235.0, max_h));
    }

    void viewer_layout_keeps_the_title_row_whole_in_the_real_frame_data()
    {
        QTest::addColumn<double>("pw");
        QTest::addColumn<double>("ph");
        QTest::addColumn<double>("max_w");
        QTest::addColumn<double>("max_h");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("vertical");
        // A frame and menu bar taller than the design's 680 twips.
        QTest::newRow("small picture, tall frame") << 3600.0 << 2400.0 << 1e9 << 1e9 << 0.0 << 1200.0;
        // Side borders that would push 次 past the client area.
        QTest::newRow("wide picture, side borders") << 8000.0 << 100.0 << 1e9 << 1e9 << 240.0 << 1200.0;
        QTest::newRow("minimum width, side borders") << 3000.0 << 2000.0 << 1e9 << 1e9 << 240.0 << 680.0;
        QTest::newRow("larger than the screen") << 40000.0 << 30000.0 << 24000.0 << 18000.0 << 240.0 << 1200.0;
    }
    void viewer_layout_keeps_the_title_row_whole_in_the_real_frame()
    {
        QFETCH(double, pw);
        QFETCH(double, ph);
        QFETCH(double, max_w);
        QFETCH(double, max_h);
        QFETCH(double, side);
        QFETCH(double, vertical);
        // The frame is {side, vertical}, and the outer size must equal the client size plus these.
        const geometry::gensun_layout l = geometry::layout_gensun(pw, ph, max_w, max_h, {side, vertical});
        QVERIFY(l.width <= max_w && l.height <= max_h);
        QCOMPARE(l.width, l.client_width + side);
        QCOMPARE(l.height, l.client_height + vertical);
        // The title row lies whole inside the client area, under the picture.
        QCOMPARE(l.Text1.top + l.Text1.height, l.client_height);
        QCOMPARE(l.Command3.top + l.Command3.height, l.client_height);
        QVERIFY(l.Command3.left + l.Command3.width <= l.client_width);
        // Text1 ends where Command2 begins.
        QCOMPARE(l.Command2.left, l.Text1.width);
        // Unscrolled, the view holds the whole picture height and at least its width.
        if (!l.scrolled) {
            QCOMPARE(l.picture_view.height, ph);
            QVERIFY(l.picture_view.width >= pw);
        }
    }

    void viewer_opens_sized_over_the_main_window_data()
    {
        QTest::addColumn<QSize>("natural");
        // At 15 twips per pixel, 200 x 133 px is 3000 x 1995 twips, widened to 5200; 540 px is
        // 8100 twips, already past the minimum.
        QTest::newRow("narrow: 3000 x 1995 twips") << QSize(200, 133);
        QTest::newRow("wide: 8100 twips") << QSize(540, 100);
    }
    void viewer_opens_sized_over_the_main_window()
    {
        QFETCH(QSize, natural);
        const QString p1 = pictures + "/view.bmp";
        write_picture(p1, natural.width(), natural.height(), "BMP");
        show_in_main({p1}, {"景色"});
        // Clears the main window's help text, so the later check sees what opening the viewer puts
        // there.
        main->help(QString());
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        const double pw = natural.width() * 15.0, ph = natural.height() * 15.0;
        // For 200 x 133 px: pw = 3000, ph = 1995, W = 5200 and H = 555 + 1995 + 680 = 3230.
        const double W = std::max(pw, 5200.0), H = 555 + ph + 680;
        // The width goes to whole pixels and back, matching what a real window can be.
        QCOMPARE(viewer->outer_width(), twips::from_px(twips::to_px(W)));
        // The client area below the menu bar holds the picture and the title row, whatever the frame.
        QCOMPARE(ui(viewer).surface->size(), QSize(twips::to_px(W - viewer->frame().side), twips::to_px(ph + 555)));
        // The real frame's vertical size replaces the design's 680 twips.
        QCOMPARE(viewer->outer_height(), H - 680 + viewer->frame().vertical);
        QCOMPARE(ui(viewer).Image1->image().size(), natural);
        QCOMPARE(ui(viewer).Image1->pos(), QPoint(0, 0));
        QCOMPARE(ui(viewer).Text1->geometry(), twips::rect(0, ph, W - 1100, 555));
        QCOMPARE(ui(viewer).Command2->geometry(), twips::rect(W - 1100, ph, 495, 555));
        QCOMPARE(ui(viewer).Command3->geometry(), twips::rect(W - 1100 + 495, ph, 495, 555));
        QVERIFY(!ui(viewer).picture_view->horizontalScrollBar()->isVisible());
        QCOMPARE(ui(viewer).picture_view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(viewer->pos(), main->pos());
        QCOMPARE(viewer->windowTitle(), p1 + suffix);
        QCOMPARE(ui(viewer).Text1->toPlainText(), QString("景色"));
        QCOMPARE(ui(main).Text1->text(), QString("画像を原寸表示しています。(画像をクリックすると閉じます)"));
        // Command1 sits left of the client area, out of sight.
        QVERIFY(ui(viewer).Command1->geometry().right() < 0);
        // The bar holds four actions, 前の画像 first and 閉じる last.
        QCOMPARE(ui(viewer).menu_bar->actions().size(), 4);
        QCOMPARE(ui(viewer).menu_bar->actions().at(0)->text(), QString("前の画像(&P)"));
        QCOMPARE(ui(viewer).menu_bar->actions().at(3)->text(), QString("閉じる(&C)"));
        // All four on the bar itself, none behind an overflow arrow.
        for (QAction* a : ui(viewer).menu_bar->actions())
            QVERIFY2(ui(viewer).menu_bar->rect().contains(ui(viewer).menu_bar->actionGeometry(a)), qPrintable(a->text()));
    }

    void viewer_steps_past_both_ends_and_over_a_missing_file()
    {
        const QString p1 = pictures + "/v1.bmp", p2 = pictures + "/v2-missing.bmp", p3 = pictures + "/v3.bmp";
        write_picture(p1, 200, 133, "BMP");
        write_picture(p3, 600, 50, "BMP");
        show_in_main({p1, p2, p3}, {"一", "二", "三"});
        // Row 3's list text is changed so the title box can be shown to take the list's text over
        // the memo's title.
        ui(main).List1->item(2)->setText("三（一覧）");
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        const QSize first_size = viewer->size();

        // Previous from picture 1 shows a message and does not step.
        viewer->Command2_Click();
        QVERIFY(pictures_settled(main));
        QCOMPARE(message_texts(), QStringList({"前の画像はありません"}));
        QCOMPARE(platform::shown_messages().last().title, store::program_title);
        QCOMPARE(main->shown_picture_no(), 1);

        // Next onto the missing p2 does step: the picture and title box empty, while the window
        // keeps p1's size and caption.
        ui(viewer).gensun_menu_tugi->trigger();
        QCOMPARE(platform::shown_messages().last().text, p2 + "がありません。");
        QCOMPARE(platform::shown_messages().last().title, platform::program_name);
        QCOMPARE(main->shown_picture_no(), 2);
        QCOMPARE(main->shown_picture_path(), p2);
        QVERIFY(!ui(viewer).Image1->has_picture());
        QVERIFY(ui(viewer).Text1->toPlainText().isEmpty());
        QCOMPARE(viewer->size(), first_size);
        QCOMPARE(viewer->windowTitle(), p1 + suffix);

        // The file menu shows the current picture's path as a message, even though that file is
        // missing.
        ui(viewer).gensun_menu_file->trigger();
        QCOMPARE(platform::shown_messages().last().text, p2);
        QCOMPARE(platform::shown_messages().last().title, store::program_title);

        QTest::mouseClick(ui(viewer).Command3, Qt::LeftButton);
        QVERIFY(pictures_settled(main));
        QCOMPARE(main->shown_picture_no(), 3);
        QCOMPARE(ui(viewer).Image1->image().size(), QSize(600, 50));
        QCOMPARE(viewer->windowTitle(), p3 + suffix);
        QCOMPARE(ui(viewer).Text1->toPlainText(), QString("三（一覧）"));
        // 600 x 50 px is 9000 x 750 twips, so the window is 9000 wide and the title row starts at
        // 750.
        QCOMPARE(viewer->outer_width(), 9000.0);
        QCOMPARE(ui(viewer).Text1->geometry(), twips::rect(0, 750, 9000 - 1100, 555));
        QCOMPARE(viewer->pos(), main->pos());

        // Next from the last picture adds exactly one message and stays on picture 3.
        const int shown = platform::shown_messages().size();
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        QCOMPARE(platform::shown_messages().size(), shown + 1);
        QCOMPARE(platform::shown_messages().last().text, QString("次の画像はありません"));
        QCOMPARE(main->shown_picture_no(), 3);

        // Previous from 3 lands on the missing p2 again and reports it.
        ui(viewer).gensun_menyu_mae->trigger();
        QCOMPARE(main->shown_picture_no(), 2);
        QCOMPARE(platform::shown_messages().last().text, p2 + "がありません。");
    }

    void escape_shows_the_last_picture_in_the_main_window()
    {
        const QString p1 = pictures + "/v1.bmp", p3 = pictures + "/v3.bmp";
        write_picture(p1, 200, 133, "BMP");
        write_picture(p3, 120, 60, "BMP");
        // The middle path never exists, so the two steps pass over a missing picture to reach p3.
        show_in_main({p1, pictures + "/gone.bmp", p3}, {"一", "二", "三"});
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        viewer->show();
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        // Escape accepts the viewer, and the main window then shows p3, the last picture the
        // viewer showed, though List1 stays on row 0.
        QTest::keyClick(viewer.get(), Qt::Key_Escape);
        QVERIFY(pictures_settled(main));
        QVERIFY(!viewer->isVisible());
        QCOMPARE(viewer->result(), int(QDialog::Accepted));
        QCOMPARE(ui(main).Label3->text(), p3);
        QVERIFY(main->picture_shown());
        QCOMPARE(ui(main).Image1->pixmap().size(), QSize(120, 60));
        QCOMPARE(ui(main).List1->currentRow(), 0);
    }

    void closing_on_a_missing_picture_clears_the_main_picture()
    {
        const QString p1 = pictures + "/v1.bmp";
        write_picture(p1, 200, 133, "BMP");
        show_in_main({p1, pictures + "/gone.bmp"}, {"一", "二"});
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        // Closing from the menu while on the missing picture leaves the main window with no
        // picture; Label3 still names p1.
        ui(viewer).gensun_menu_tojiru->trigger();
        QVERIFY(!main->picture_shown());
        QCOMPARE(ui(main).Label3->text(), p1);
    }

    void a_click_on_the_picture_closes_without_change()
    {
        const QString p1 = pictures + "/v1.bmp", p2 = pictures + "/v2.bmp";
        write_picture(p1, 200, 133, "BMP");
        write_picture(p2, 100, 40, "BMP");
        show_in_main({p1, p2}, {"一", "二"});
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        viewer->show();
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        main->help(QString());
        // Moving the mouse over the picture puts the viewer's help text in the main window.
        QTest::mouseMove(ui(viewer).Image1, QPoint(5, 5));
        QCOMPARE(ui(main).Text1->text(), QString("画像を原寸表示しています。(画像をクリックすると閉じます)"));
        // A click on the picture rejects the viewer. The main window keeps p1's picture and label,
        // while shown_picture_no and shown_picture_path already name picture 2.
        QTest::mouseClick(ui(viewer).Image1, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(pictures_settled(main));
        QVERIFY(!viewer->isVisible());
        QCOMPARE(viewer->result(), int(QDialog::Rejected));
        QCOMPARE(ui(main).Label3->text(), p1);
        QCOMPARE(ui(main).Image1->pixmap().size(), QSize(200, 133));
        QCOMPARE(main->shown_picture_no(), 2);
        QCOMPARE(main->shown_picture_path(), p2);
    }

    void a_picture_larger_than_the_screen_scrolls_in_a_window_on_the_screen()
    {
        const QString big = pictures + "/big.bmp";
        const QRect screen = main->screen()->availableGeometry();
        // 300 and 200 pixels larger than the available screen area, so the window must be held to
        // the screen and scroll.
        write_picture(big, screen.width() + 300, screen.height() + 200, "BMP");
        show_in_main({big}, {"大"});
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        viewer->show();
        QVERIFY(screen.contains(viewer->frameGeometry()));
        QCOMPARE(ui(viewer).Image1->image().size(), QSize(screen.width() + 300, screen.height() + 200));
        // Both scroll bars have a range, so every part of the picture can be reached.
        QVERIFY(ui(viewer).picture_view->horizontalScrollBar()->maximum() > 0);
        QVERIFY(ui(viewer).picture_view->verticalScrollBar()->maximum() > 0);
        // The title box and the buttons stay inside the window.
        QVERIFY(ui(viewer).surface->rect().contains(ui(viewer).Command3->geometry().topLeft()));
        QVERIFY(ui(viewer).Command3->geometry().right() <= ui(viewer).surface->width());
    }

    void stepping_onto_a_picture_larger_than_the_screen_keeps_the_window_on_it()
    {
        const QString small = pictures + "/small.bmp", big = pictures + "/big.bmp";
        const QRect screen = main->screen()->availableGeometry();
        write_picture(small, 200, 133, "BMP");
        write_picture(big, screen.width() + 300, screen.height() + 200, "BMP");
        show_in_main({small, big}, {"小", "大"});
        // The main window is placed 120, 90 into the screen, so the viewer opens away from its
        // corner.
        main->move(screen.left() + 120, screen.top() + 90);
        auto viewer = main->new_viewer();
        QVERIFY(pictures_settled(main));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        QCOMPARE(viewer->pos(), main->pos());
        // Stepping onto the big picture must keep the whole frame on the screen.
        viewer->Command3_Click();
        QVERIFY(pictures_settled(main));
        QCOMPARE(ui(viewer).Image1->image().size(), QSize(screen.width() + 300, screen.height() + 200));
        // The buttons and the scroll bars must stay where the user can reach them.
        QVERIFY2(screen.contains(viewer->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(viewer->frameGeometry().x()).arg(viewer->frameGeometry().y())
                                .arg(viewer->frameGeometry().width()).arg(viewer->frameGeometry().height())));
        // Back to the small picture: it fits where the window now stands, which does not move.
        const QPoint at = viewer->pos();
        viewer->Command2_Click();
        QVERIFY(pictures_settled(main));
        QCOMPARE(viewer->pos(), at);
    }
};

// QTEST_MAIN creates the application the widgets need and runs every private slot in turn.
QTEST_MAIN(images_test)
#include "images_test.moc"
