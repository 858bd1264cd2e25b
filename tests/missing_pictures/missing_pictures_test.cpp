// The window that finds missing pictures, driven as a user would: the scan,
// mapping a folder through the folder chooser, the count shown before the
// mapping is kept, the tree search's proposals, and the path map file on disk.
#include "app/messages.h"
#include "app/platform.h"
#include "common/controls.h"
#include "common/files.h"
#include "missing_pictures/f_folder.h"
#include "missing_pictures/f_sagasu.h"
#include "pictures/picture_caches.h"
#include "paths/windows_notebook.h"
#include "store/files/file_guard.h"
#include "store/pictures/path_map.h"
#include "store/pictures/picture_paths.h"
#include "store/table/state.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QListWidget>
#include <QtTest>

#include <functional>
#include <memory>

using testfiles::bytes;
using testfiles::lines;
using testfiles::put;
using testui::ui;

// Each test runs on a fresh temporary notebook built by init. Messages are answered by a hook
// rather than shown, and every shown message is recorded so it can be checked.
class missing_pictures_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The notebook folder, ending in "/" so file names can be appended directly.
    QString app;
    // The folder where the fixture puts the picture copies that stand in for other drives, also
    // ending in "/".
    QString here;
    pictures::picture_caches caches;   // the run's, outliving its windows
    // The answer given to every question message; init resets it to yes before each test.
    platform::answer answer = platform::answer::yes;

    template <typename T>
    static T* child(QWidget* w, const char* name)
    {
        // Calls qFatal instead of returning null, so a missing control ends the run and callers
        // can use the pointer without a check.
        T* c = w->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

    static QTreeWidgetItem* row_of(QTreeWidget* list, const QString& first_column)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == first_column)
                return list->topLevelItem(i);
        // Returns null when no row's first column matches.
        return nullptr;
    }

    // Answers the folder chooser that the next step opens: types the folder
    // and presses 選択.
    static void choose_folder_next(const QString& folder)
    {
        // A zero-delay timer runs inside the modal chooser's event loop once the next click has
        // opened it, so the chooser is the active modal widget when the lambda runs.
        QTimer::singleShot(0, [folder] {
            auto* chooser = qobject_cast<F_folder*>(QApplication::activeModalWidget());
            if (!chooser)
                qFatal("no folder chooser open");
            QLineEdit* path = chooser->findChild<QLineEdit*>(QStringLiteral("Text1"));
            path->setText(folder);
            QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        });
    }

    // Answers the chooser of several folders: each folder typed and added
    // with 追加, then 選択.
    static void choose_folders_next(const QStringList& folders)
    {
        QTimer::singleShot(0, [folders] {
            auto* chooser = qobject_cast<F_folder*>(QApplication::activeModalWidget());
            if (!chooser)
                qFatal("no folder chooser open");
            QLineEdit* path = chooser->findChild<QLineEdit*>(QStringLiteral("Text1"));
            for (const QString& folder : folders) {
                path->setText(folder);
                // Command3 adds each typed folder in turn before Command1 closes the chooser with
                // the whole list.
                QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
            }
            QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        });
    }

    std::unique_ptr<F_sagasu> open_window(const store::path_map& map = {})
    {
        // Built with no parent and owned by the returned pointer; the default argument passes an
        // empty path map.
        auto w = std::make_unique<F_sagasu>(nullptr, app, windows_notebook::numbers, map);
        // Shown so that focus, keyboard input and QTRY waits act on a visible window.
        w->show();
        return w;
    }

    // The notebook as the main window opens it: an index of memos 12 and 13,
    // and real pictures where the fixture put their copies.
    void make_openable()
    {
        const QString stamp = QStringLiteral("2004/08/01 10:00:00");
        // Seven lines per memo: the date, two classification fields, the title, the memo number
        // padded with spaces, and the stamp twice; two memos give fourteen lines.
        put(app + QStringLiteral("pelio.dat"),
            lines({"2004/08/01", "旅行", "その他", "夏休み", " 12 ", stamp, stamp,   //
                   "2004/09/01", "旅行", "その他", "京都", " 13 ", stamp, stamp}));
        // The letter case of these names differs from the stored Windows paths, so finding the
        // pictures relies on the mapped lookup matching across case.
        for (const char* copy : {"c/users/User/PICTURES/2004/img_0001.jpg", "c/users/User/PICTURES/2004/IMG_0002.JPG",
                                 "c/users/User/PICTURES/2004/img_0003.jpg", "d/写真/旅行/京都.JPG", "nas/X.JPG"}) {
            // A real JPEG is written so that the picture loader has something it can decode, not
            // just a file that exists.
            QImage picture(48, 32, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(here + QString::fromUtf8(copy), "JPEG"));
        }
    }

    std::unique_ptr<Main_form> open_notebook() { return testui::open_main(app, caches); }

    static void click_memo(Main_form& form, int row)
    {
        // row is 1-based, while the grid model is 0-based; clicking row 1 clicks model index 0.
        const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(row - 1, 0));
        QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(form.current_row(), row);
        // Waits until the picture loader has finished for the clicked memo before anything is
        // compared.
        QVERIFY(pictures_settled(&form));
    }

    // A title chosen in a list, with its picture come from the loader.
    static void choose_title(QListWidget* list, int row)
    {
        list->setCurrentRow(row);
        QVERIFY(pictures_settled(list->window()));
    }

private slots:
    void initTestCase() { platform::install_fonts(); }

    void cleanup()
    {
        // Clears state that lives outside any window between tests: the single-instance claim and
        // the picture map that opening a notebook or keeping a mapping sets.
        platform::release_single_instance();
        store::set_picture_map({});
    }

    void init()
    {
        // Cleared before the previous test's temporary folder is replaced by a new one.
        store::file_guard::forget_all();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app = dir->path() + QStringLiteral("/notebook/");
        here = dir->path() + QStringLiteral("/here/");
        // Builds the notebook under app and its pictures under here.
        windows_notebook::make(app, here);
        answer = platform::answer::yes;
        platform::shown_messages().clear();
        // Questions get the current value of answer, every other message gets ok.
        platform::answer_messages_with([this](const platform::shown_message& m) {
            return m.question ? answer : platform::answer::ok;
        });
    }

    void scan_lists_folders_and_a_mapped_folder_is_kept_after_its_count()
    {
        // Kept so the test can show at the end that keeping a mapping leaves the picture list file
        // byte for byte as it was.
        const QByteArray list12 = bytes(app + QStringLiteral("MEMO/G0000012.TXT"));
        auto w = open_window();
        // The scan runs in the background; the counts are only read once working() is false.
        QTRY_VERIFY(!w->working());
        auto* List1 = child<QTreeWidget>(w.get(), "List1");
        QCOMPARE(List1->topLevelItemCount(), 3);
        QCOMPARE(child<QLabel>(w.get(), "Label1")->text(), QStringLiteral("メモ2件の画像6枚のうち、6枚が見つかりません。"));
        QTreeWidgetItem* c = row_of(List1, windows_notebook::c_folder);
        QVERIFY(c);
        QCOMPARE(c->text(1), QStringLiteral("4"));

        // By keyboard: the first folder in the list, then one folder up twice.
        List1->setFocus();
        // Home selects the first folder row, which fills Text1 with that folder.
        QTest::keyClick(List1, Qt::Key_Home);
        auto* Text1 = child<QLineEdit>(w.get(), "Text1");
        QCOMPARE(Text1->text(), windows_notebook::c_folder);
        QTest::mouseClick(child<QPushButton>(w.get(), "Command2"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w.get(), "Command2"), Qt::LeftButton);
        QCOMPARE(Text1->text(), QStringLiteral("C:\\Users\\user\\"));

        // The chooser returns the folder without a trailing separator; Text2 is expected to end in
        // "/".
        choose_folder_next(here + QStringLiteral("c/users/User"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(w.get(), "Text2")->text(), here + QStringLiteral("c/users/User/"));
        auto* Label5 = child<QLabel>(w.get(), "Label5");
        auto* Command4 = child<QPushButton>(w.get(), "Command4");
        // 3 of this folder's 4 missing pictures are found through the mapping; the fourth exists
        // nowhere.
        QTRY_COMPARE(Label5->text(),
                     QStringLiteral("この対応で見つかる画像：3枚（このフォルダの見つからない画像4枚のうち）"));
        QVERIFY(Command4->isEnabled());

        // No keeps nothing; Yes writes the map file.
        answer = platform::answer::no;
        QTest::mouseClick(Command4, Qt::LeftButton);
        QVERIFY(!QFile::exists(app + store::path_map_file));
        QVERIFY(!w->what_changed().map_changed);
        answer = platform::answer::yes;
        QTest::mouseClick(Command4, Qt::LeftButton);
        // The map file holds the stored folder and then its new place, one per line.
        QCOMPARE(bytes(app + store::path_map_file),
                 lines({QStringLiteral("C:\\Users\\user\\"), here + QStringLiteral("c/users/User/")}));
        QVERIFY(w->what_changed().map_changed);
        QCOMPARE(int(w->what_changed().map.size()), 1);
        QVERIFY(platform::shown_messages().last().text.contains(QStringLiteral("画像リストのファイルは変更しません")));

        // Scanned again with the new map: only the picture gone everywhere is left there.
        QTRY_VERIFY(!w->working());
        QTRY_COMPARE(List1->topLevelItemCount(), 3);
        QCOMPARE(row_of(List1, windows_notebook::c_folder)->text(1), QStringLiteral("1"));
        QCOMPARE(bytes(app + QStringLiteral("MEMO/G0000012.TXT")), list12);
    }

    // What the view pane, the viewer and the editor show of a notebook from
    // Windows whose path map was kept: every picture found again, the stored
    // paths shown and left as they are, a picture gone everywhere still named
    // by its stored path.
    void a_notebook_from_windows_shows_every_picture_once_mapped()
    {
        make_openable();
        // The path map is written before the notebook is opened, as if kept in an earlier session.
        QVERIFY(store::save_path_map(app, windows_notebook::map(here)).ok);
        const QByteArray list12 = bytes(app + QStringLiteral("MEMO/G0000012.TXT"));
        const QByteArray list13 = bytes(app + QStringLiteral("MEMO/G0000013.TXT"));
        auto form = open_notebook();
        // A kept map that points to existing folders produces no message when the notebook opens.
        QVERIFY(platform::shown_messages().isEmpty());

        click_memo(*form, 1);
        QCOMPARE(ui(form).Text2->toPlainText(), QStringLiteral("京都へ行った。"));
        // Four picture titles: three found through the map, one found nowhere.
        QCOMPARE(ui(form).List1->count(), 4);
        // Stored paths sit at even indices of list_12, so row 1 is compared with index 2.
        for (int row : {0, 1, 2}) {
            choose_title(ui(form).List1, row);
            QVERIFY2(form->picture_shown(), qPrintable(windows_notebook::list_12.at(2 * row)));
            QCOMPARE(ui(form).Label3->text(), windows_notebook::list_12.at(2 * row));
        }
        auto viewer = form->new_viewer();
        QVERIFY(pictures_settled(viewer));
        QVERIFY(ui(viewer).Image1->has_picture());
        // The viewer is closed before the next choice so its loading does not overlap.
        viewer.reset();
        choose_title(ui(form).List1, 3);
        QVERIFY(!form->picture_shown());
        QCOMPARE(platform::shown_messages().size(), 1);
        // The message names the stored Windows path, not a mapped one, since no mapping finds this
        // picture.
        QCOMPARE(platform::shown_messages().at(0).text,
                 messages::picture_missing(QStringLiteral("C:\\Users\\user\\Pictures\\2004\\gone.jpg")));

        click_memo(*form, 2);
        QVERIFY(form->picture_shown());
        choose_title(ui(form).List1, 1);   // the UNC path
        QVERIFY(form->picture_shown());
        auto editor = form->new_editor(edit_mode::teisei);
        editor->show();
        // The current row is set and the item is also clicked, so both the selection and the click
        // path of the editor run.
        ui(editor).List1->setCurrentRow(0);
        QTest::mouseClick(ui(editor).List1->viewport(), Qt::LeftButton, {},
                          ui(editor).List1->visualItemRect(ui(editor).List1->item(0)).center());
        QVERIFY(pictures_settled(editor));
        QVERIFY(!ui(editor).Image1->pixmap().isNull());
        QCOMPARE(ui(editor).Label4->text(), windows_notebook::list_13.at(0));
        editor.reset();
        // Still only the one earlier message: nothing on memo 2 or in the editor was reported
        // missing.
        QCOMPARE(platform::shown_messages().size(), 1);

        form->shut_down();
        // Shutting down leaves the stored picture lists unchanged on disk.
        QCOMPARE(bytes(app + QStringLiteral("MEMO/G0000012.TXT")), list12);
        QCOMPARE(bytes(app + QStringLiteral("MEMO/G0000013.TXT")), list13);
        // No file appears in a lowercase memo folder beside the fixture's uppercase MEMO.
        QCOMPARE(QDir(app + QStringLiteral("memo")).entryList(QDir::Files), QStringList());
    }

    // The map kept in the window reaches every lookup at once: no restart.
    void a_mapping_kept_in_the_window_shows_the_pictures_at_once()
    {
        make_openable();
        auto form = open_notebook();
        QVERIFY(platform::shown_messages().isEmpty());
        click_memo(*form, 2);
        QVERIFY(!form->picture_shown());
        // Without a mapping, the stored path of memo 13's first picture is reported missing.
        QCOMPARE(platform::shown_messages().last().text, messages::picture_missing(windows_notebook::list_13.at(0)));

        auto w = form->new_missing_picture_search();
        w->show();
        QTRY_VERIFY(!w->working());
        child<QLineEdit>(w.get(), "Text1")->setText(QStringLiteral("D:\\写真\\"));
        child<QLineEdit>(w.get(), "Text2")->setText(here + QStringLiteral("d/写真/"));
        // setText does not emit editingFinished, so the signal is invoked directly to start the
        // count as leaving the box would.
        QMetaObject::invokeMethod(child<QLineEdit>(w.get(), "Text2"), "editingFinished");
        QTRY_VERIFY(child<QPushButton>(w.get(), "Command4")->isEnabled());
        QTest::mouseClick(child<QPushButton>(w.get(), "Command4"), Qt::LeftButton);
        QTRY_VERIFY(!w->working());
        w->reject();
        // The process-wide map now equals what was written to the map file, so every lookup sees
        // the mapping without a restart.
        QCOMPARE(store::picture_map(), store::load_path_map(app).map);

        click_memo(*form, 2);
        QVERIFY(form->picture_shown());
        QCOMPARE(ui(form).Label3->text(), windows_notebook::list_13.at(0));
    }

    void a_damaged_map_file_is_named_and_the_notebook_opens()
    {
        make_openable();
        // The map file's lines come in pairs of stored folder and new place, so a single line
        // cannot be read.
        put(app + store::path_map_file, lines({QStringLiteral("C:\\only one line")}));
        const QByteArray damaged = bytes(app + store::path_map_file);
        auto form = open_notebook();
        // Exactly one message, and it names the map file with native separators.
        QCOMPARE(platform::shown_messages().size(), 1);
        QVERIFY(platform::shown_messages().at(0).text.contains(QDir::toNativeSeparators(app + store::path_map_file)));
        // The notebook still opens with both memos, only without a map.
        QCOMPARE(ui(form).grid->rowCount(), 2);
        QVERIFY(store::picture_map().empty());
        click_memo(*form, 2);
        QCOMPARE(platform::shown_messages().last().text, messages::picture_missing(windows_notebook::list_13.at(0)));
        form->shut_down();
        // Opening and shutting down leave the damaged file exactly as it was.
        QCOMPARE(bytes(app + store::path_map_file), damaged);
    }

    void tree_search_proposes_the_mapping_that_explains_most()
    {
        auto w = open_window();
        QTRY_VERIFY(!w->working());
        // Text3 names the root of the tree search that Command6 starts.
        child<QLineEdit>(w.get(), "Text3")->setText(here);
        QTest::mouseClick(child<QPushButton>(w.get(), "Command6"), Qt::LeftButton);
        QTRY_VERIFY(!w->working());
        auto* List2 = child<QTreeWidget>(w.get(), "List2");
        QCOMPARE(List2->topLevelItemCount(), 3);
        QCOMPARE(List2->topLevelItem(0)->text(0), QStringLiteral("C:\\"));
        QCOMPARE(List2->topLevelItem(0)->text(2), QStringLiteral("3"));

        List2->setFocus();
        QTest::keyClick(List2, Qt::Key_Home);
        // Home selects the top proposal, which fills Text2 with its target folder.
        QCOMPARE(child<QLineEdit>(w.get(), "Text2")->text(), here + QStringLiteral("c/"));
        QTRY_COMPARE(child<QLabel>(w.get(), "Label5")->text(),
                     QStringLiteral("この対応で見つかる画像：3枚（このフォルダの見つからない画像4枚のうち）"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command4"), Qt::LeftButton);
        QCOMPARE(bytes(app + store::path_map_file), lines({QStringLiteral("C:\\"), here + QStringLiteral("c/")}));
    }

    // Files of the same names but another size in a backup folder are not
    // proposed; a proposal taken is kept in the path map as a typed one is.
    void search_by_name_and_size_over_chosen_folders_keeps_the_proposal_taken()
    {
        // Backup copies with the right names but other contents and sizes must not be proposed.
        QDir().mkpath(here + QStringLiteral("c/backup/2004"));
        testfiles::put(here + QStringLiteral("c/backup/2004/IMG_0001.JPG"), "another picture");
        testfiles::put(here + QStringLiteral("c/backup/2004/IMG_0002.JPG"), "another one");
        auto w = open_window();
        QTRY_VERIFY(!w->working());
        auto* Command8 = child<QPushButton>(w.get(), "Command8");
        QCOMPARE(Command8->text(), QStringLiteral("名前と大きさで探す…"));
        // The chooser is answered before Command8 opens it, with the c and d folders of here.
        choose_folders_next({here + QStringLiteral("c"), here + QStringLiteral("d")});
        QTest::mouseClick(Command8, Qt::LeftButton);
        QTRY_VERIFY(!w->working());
        QCOMPARE(child<QLabel>(w.get(), "Label1")->text(),
                 QStringLiteral("フォルダを10個調べ、名前と大きさの合う対応の候補が2件見つかりました。"));
        auto* List2 = child<QTreeWidget>(w.get(), "List2");
        QCOMPARE(List2->topLevelItemCount(), 2);
        QCOMPARE(List2->topLevelItem(0)->text(0), QStringLiteral("C:\\"));
        // Column 0 shows the stored folder; the target path is kept under Qt::UserRole.
        QCOMPARE(List2->topLevelItem(0)->data(0, Qt::UserRole).toString(), here + QStringLiteral("c/"));
        QCOMPARE(List2->topLevelItem(0)->text(2), QStringLiteral("3"));
        QCOMPARE(List2->topLevelItem(1)->text(0), QStringLiteral("D:\\"));

        List2->setFocus();
        QTest::keyClick(List2, Qt::Key_Home);
        QTRY_COMPARE(child<QLabel>(w.get(), "Label5")->text(),
                     QStringLiteral("この対応で見つかる画像：3枚（このフォルダの見つからない画像4枚のうち）"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command4"), Qt::LeftButton);
        QCOMPARE(bytes(app + store::path_map_file),
                 lines({QStringLiteral("C:\\"), here + QStringLiteral("c/")}));
        QVERIFY(w->what_changed().map_changed);
    }

    void what_cannot_be_kept_is_said_before_anything_is_written_data()
    {
        QTest::addColumn<QString>("from");
        // Joined to here before typing, so "nowhere" becomes a folder under here that does not
        // exist.
        QTest::addColumn<QString>("to");   // relative to here
        QTest::addColumn<QString>("shown");
        // A stored folder cut inside a name is refused, and the message shows a whole folder as an
        // example.
        QTest::newRow("half a folder name") << "C:\\Users\\user\\Pict" << "c/users/User/PICTURES"
                                            << "「C:\\Users\\user\\Pictures\\」のように";
        QTest::newRow("folder pointing nowhere") << "C:\\Users\\user\\Pictures\\" << "nowhere" << "見つかりません";
        // The folder exists because the test creates it, so the refusal comes from the characters
        // of the path, not from a missing folder.
        QTest::newRow("characters the map file cannot hold")
            << "C:\\Users\\user\\Pictures\\" << "c/users/Üser" << "保存できない文字";
        QTest::newRow("folder holding nothing missing") << "E:\\" << "c" << "見つからない画像がありません";
    }
    void what_cannot_be_kept_is_said_before_anything_is_written()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, shown);
        QDir().mkpath(here + QStringLiteral("c/users/Üser"));
        auto w = open_window();
        QTRY_VERIFY(!w->working());
        auto* Text1 = child<QLineEdit>(w.get(), "Text1");
        auto* Text2 = child<QLineEdit>(w.get(), "Text2");
        Text1->setFocus();
        Text1->selectAll();
        // Typed key by key rather than set, so the window reacts as it does to a user.
        QTest::keyClicks(Text1, from);
        Text2->setFocus();
        Text2->selectAll();
        QTest::keyClicks(Text2, here + to);
        // Return ends editing and starts the check whose result Label5 shows.
        QTest::keyClick(Text2, Qt::Key_Return);
        auto* Label5 = child<QLabel>(w.get(), "Label5");
        QTRY_VERIFY2(Label5->text().contains(shown), qPrintable(Label5->text()));
        // Nothing that cannot be kept may be offered: Command4 stays disabled and no map file
        // exists.
        QVERIFY(!child<QPushButton>(w.get(), "Command4")->isEnabled());
        QVERIFY(!QFile::exists(app + store::path_map_file));
    }

    // Typed by keyboard, as a user does: a count shown is withdrawn by typing
    // and made again when the box is left.
    void a_damaged_map_file_is_named_before_it_is_replaced()
    {
        put(app + store::path_map_file, lines({QStringLiteral("C:\\only one line")}));
        // The window is given the map as load_path_map read it from the damaged file.
        auto w = open_window(store::load_path_map(app).map);
        // The window must be active for the key clicks to reach it and for the focus check below.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(!w->working());
        auto* Text1 = child<QLineEdit>(w.get(), "Text1");
        auto* Text2 = child<QLineEdit>(w.get(), "Text2");
        auto* Command4 = child<QPushButton>(w.get(), "Command4");
        Text1->setFocus();
        Text1->selectAll();   // a folder of the list may stand there already
        QTest::keyClicks(Text1, QStringLiteral("C:\\Users\\"));
        Text2->setFocus();
        QTest::keyClicks(Text2, here + QStringLiteral("c/users/"));
        QTest::keyClick(Text2, Qt::Key_Return);
        QTRY_VERIFY(Command4->isEnabled());
        // Typing withdraws the count until the box is left.
        QTest::keyClick(Text2, Qt::Key_Backspace);
        QVERIFY(!Command4->isEnabled());
        QTest::keyClick(Text2, Qt::Key_Slash);
        QTest::keyClick(Text2, Qt::Key_Return);
        QTRY_VERIFY(Command4->isEnabled());
        // Return recounts without moving focus out of Text2.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Text2));

        // Clicking asks a question that names the damaged file; with answer set to yes it is
        // replaced by the new pair.
        QTest::mouseClick(Command4, Qt::LeftButton);
        QVERIFY(!platform::shown_messages().isEmpty());
        const QString question = platform::shown_messages().last().text;
        QVERIFY2(question.contains(QStringLiteral("置き換えられます")), qPrintable(question));
        QVERIFY(question.contains(QDir::toNativeSeparators(app + store::path_map_file)));
        QCOMPARE(bytes(app + store::path_map_file), lines({QStringLiteral("C:\\Users\\"), here + QStringLiteral("c/users/")}));
    }

    void map_entries_pointing_nowhere_are_reported_after_the_scan()
    {
        // The window is given a map whose target folder does not exist under here.
        auto w = open_window({{QStringLiteral("D:\\写真\\"), here + QStringLiteral("gone/")}});
        QTRY_VERIFY(!w->working());
        QVERIFY(!platform::shown_messages().isEmpty());
        // The report comes after the scan and names the stored folder whose new place is gone.
        QVERIFY(platform::shown_messages().first().text.contains(QStringLiteral("「D:\\写真\\」の今の場所")));
    }

    void every_control_is_named_for_screen_readers_and_reachable_by_keyboard()
    {
        auto w = open_window();
        QTRY_VERIFY(!w->working());
        QCOMPARE(w->objectName(), QStringLiteral("F_sagasu"));
        QCOMPARE(w->windowTitle(), QStringLiteral("見つからない画像を探します。"));
        QCOMPARE(w->font().family(), QStringLiteral("ＭＳ ゴシック"));
        for (QWidget* c : w->findChildren<QWidget*>()) {
            // Only buttons, line edits and trees that are direct children of the window are
            // checked; labels and nested widgets are passed over.
            const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                                 qobject_cast<QTreeWidget*>(c);
            if (!control || c->parentWidget() != w.get())
                continue;
            QVERIFY2(!c->objectName().isEmpty(), c->metaObject()->className());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            // The accessible name must hold more than white space.
            QVERIFY2(a && !a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(c->objectName()));
            // Qt::TabFocus is tested as a bit, so a policy such as Qt::StrongFocus, which includes
            // it, passes.
            QVERIFY2(c->focusPolicy() & Qt::TabFocus, qPrintable(c->objectName()));
        }
        // Esc closes the window.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests create and show widgets.
QTEST_MAIN(missing_pictures_test)
#include "missing_pictures_test.moc"
