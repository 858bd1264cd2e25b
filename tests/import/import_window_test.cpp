// Photos made into memos through the windows: 写真からメモを作る on a trip's
// folder, pictures dropped on the editor and on the main window, and the
// picker's thumbnails; checked on what the windows show and on the files.
#include "photo_fixture.h"

#include "app/platform.h"
#include "common/controls.h"
#include "import/f_torikomi.h"
#include "import/thumbnail_strip.h"
#include "pictures/picture_caches.h"
#include "store/files/cp932.h"
#include "store/files/file_guard.h"
#include "store/notebook/save_memo.h"
#include "store/table/state.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Shorthand for finding a named child control of type T under w.
template <class T> T* control(const QObject* w, const char* name) { return testui::find<T>(w, name); }

// The texts of the messages platform recorded as shown, in the order they were shown.
QStringList message_texts()
{
    QStringList out;
    for (const platform::shown_message& m : platform::shown_messages())
        out << m.text;
    return out;
}

QStringList item_texts(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

QList<QUrl> urls_of(const QStringList& paths)
{
    QList<QUrl> out;
    for (const QString& p : paths)
        out << QUrl::fromLocalFile(p);
    return out;
}

// A drag from a file manager entering w and dropped on it; whether w took it.
bool drop_on(QWidget* w, const QStringList& paths)
{
    // The drag enter and the drop both go to the centre of w. If the enter is refused, no drop is
    // sent, as with a real drag.
    QMimeData data;
    data.setUrls(urls_of(paths));
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

struct trip_main {
    QTemporaryDir dir;
    fixture::trip trip;
    // Declared before main so it is destroyed after it; members are destroyed in reverse order.
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;
    int first_number = 0;

    // Every message is answered with ok so that no modal box blocks, and cleanup removes this hook
    // again. A memo holding trip.known_copy is saved, the grid refilled and the message log
    // cleared, so each test sees only its own messages.
    trip_main()
    {
        store::file_guard::forget_all();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        trip = fixture::make_trip(dir.path());
        QDir().mkpath(app());
        main = std::make_unique<Main_form>(app(), caches);
        main->Form_Load();
        // A memo of an earlier trip holds a copy of one of the photos.
        store::memo_fields held;
        held.date = QStringLiteral("2024/01/01");
        held.bunrui1 = main->notebook().tables().bunrui1_list[1];
        held.bunrui2 = main->notebook().tables().bunrui2_list[1];
        held.title = QStringLiteral("前の旅行");
        held.pictures = {{trip.known_copy, QStringLiteral("写し")}};
        main->notebook().set_edit_mode(edit_mode::sinki);
        if (!main->notebook().save_memo(held, 0).ok)
            qFatal("memo not saved");
        main->grid_refill();
        platform::shown_messages().clear();
        first_number = int(main->notebook().tables().last_memo_no.numeric()) + 1;
    }
    QString app() const { return dir.path() + QStringLiteral("/notebook/"); }
    QString memo_file(char kind, int no) const
    {
        return app() + QStringLiteral("memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
    }
    // The new memos' records in the index file, "date|title" in its order.
    QStringList new_records() const
    {
        // Records are seven lines long: index 0 is the date and index 3 the title. The i + 6 bound
        // skips the empty string left after the final CRLF.
        const QStringList lines = cp932::decode(testfiles::bytes(app() + QStringLiteral("pelio.dat")))
                                      .split(QStringLiteral("\r\n"));
        QStringList out;
        for (int i = 0; i + 6 < lines.size(); i += 7)
            if (lines[i + 4].trimmed().toInt() >= first_number)
                out << lines[i] + QLatin1Char('|') + lines[i + 3];
        return out;
    }
    // Every new memo's image list is whole: path and title lines, each photo a file.
    int whole_image_lists() const
    {
        int n = 0;
        // Counts image lists from first_number until one is missing. A whole list ends with CRLF,
        // so "p\r\nt\r\n" splits into three parts, the last empty. Any other shape, or a path that
        // is not a file, gives -1.
        for (int no = first_number; QFile::exists(memo_file('g', no)); ++no, ++n) {
            const QStringList lines = cp932::decode(testfiles::bytes(memo_file('g', no))).split(QStringLiteral("\r\n"));
            if (lines.size() % 2 != 1 || !lines.last().isEmpty())
                return -1;
            for (int i = 0; i + 1 < lines.size(); i += 2)
                if (!QFileInfo(lines[i]).isFile())
                    return -1;
        }
        return n;
    }
    // Opens the import window, types the trip folder into Text1 and presses Command4 to read it.
    // It then waits up to 30 seconds for the reading to end.
    std::unique_ptr<F_torikomi> read_trip()
    {
        auto w = main->new_import();
        w->show();
        control<QLineEdit>(w.get(), "Text1")->setText(trip.folder);
        QTest::mouseClick(control<QPushButton>(w.get(), "Command4"), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !w->busy(); }, 30000))
            qFatal("the reading did not end");
        return w;
    }
};

// Null unless the active modal widget is an editor.
F_kinyu* modal_editor() { return qobject_cast<F_kinyu*>(QApplication::activeModalWidget()); }

} // namespace

class import_window_test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::install_fonts(); }
    // Drops the ok-answering hook that trip_main installs.
    void cleanup() { platform::answer_messages_with({}); }

    void the_file_menu_offers_the_import_above_quit()
    {
        trip_main n;
        const QList<QAction*> actions = ui(n.main).Menu_file->actions();
        const int quit = int(actions.indexOf(ui(n.main).Menu_file_quit));
        auto* import = n.main->findChild<QAction*>(QStringLiteral("Menu_torikomi"));
        QVERIFY(import);
        QVERIFY(actions.indexOf(import) >= 0 && actions.indexOf(import) < quit);
        QCOMPARE(import->text(), QStringLiteral("写真からメモを作る(&I)"));
    }

    void importing_a_trip_registers_a_memo_a_day_and_the_grid_shows_them()
    {
        trip_main n;
        auto w = n.read_trip();
        auto* list = control<QListWidget>(w.get(), "List1");
        // Each row shows date, photo count and title. 2024/05/04 counts 2 even though KNOWN.JPG is
        // unticked.
        QCOMPARE(item_texts(list), (QStringList{QStringLiteral("2024/05/05  2枚  旅行"),
                                                QStringLiteral("2024/05/04  2枚  旅行"),
                                                QStringLiteral("2024/05/03  2枚  旅行")}));
        // A single message names the damaged file by its full path.
        QCOMPARE(message_texts().size(), 1);
        QVERIFY(message_texts().first().contains(n.trip.folder + QStringLiteral("/BROKEN.JPG")));
        QVERIFY(control<QLabel>(w.get(), "Label2")->text().contains(QStringLiteral("登録済みの写真1枚")));

        // The day with the photo the notebook holds: marked, unticked, thumbnails in time order.
        list->setCurrentRow(1);
        auto* photos = control<QListWidget>(w.get(), "List2");
        QCOMPARE(photos->count(), 2);
        QVERIFY(photos->item(0)->text().startsWith(QStringLiteral("IMG_0003.JPG")));
        QVERIFY(photos->item(1)->text().endsWith(QStringLiteral("（登録済み）")));
        QCOMPARE(photos->item(1)->checkState(), Qt::Unchecked);
        // Thumbnails arrive asynchronously, so the test waits until both icons are set.
        QVERIFY(QTest::qWaitFor([&] { return !photos->item(0)->icon().isNull() && !photos->item(1)->icon().isNull(); },
                                30000));

        // The newest day retitled, with its own categories.
        list->setCurrentRow(0);
        auto* title = control<QLineEdit>(w.get(), "Text2");
        title->setFocus();
        title->selectAll();
        // With the title selected, the committed text replaces "旅行". The proposal row follows the
        // edit at once.
        QInputMethodEvent typed;   // typed through an input method, as Japanese is
        typed.setCommitString(QStringLiteral("海"));
        QCoreApplication::sendEvent(title, &typed);
        // Combo index 2 ends up as bunrui1_list[3] and index 1 as bunrui2_list[2], as checked
        // below: each combo index is one below its list index.
        control<QComboBox>(w.get(), "Combo1")->setCurrentIndex(2);
        control<QComboBox>(w.get(), "Combo2")->setCurrentIndex(1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("2024/05/05  2枚  海"));

        QTest::mouseClick(control<QPushButton>(w.get(), "Command1"), Qt::LeftButton);
        // After registering, the window closes itself, and the final message counts the memos.
        QVERIFY(QTest::qWaitFor([&] { return !w->isVisible(); }, 30000));
        QCOMPARE(message_texts().last(), QStringLiteral("メモを3件登録しました。"));
        QCOMPARE(n.new_records(), (QStringList{QStringLiteral("2024/05/05|海"), QStringLiteral("2024/05/04|旅行"),
                                               QStringLiteral("2024/05/03|旅行")}));
        QCOMPARE(n.whole_image_lists(), 3);
        bool found = false;
        // memo_table is read from 1 through memo_total.
        for (int i = 1; i <= n.main->notebook().tables().memo_total; ++i) {
            const memo_rec m = n.main->notebook().tables().memo_table[size_t(i)];
            if (m.title != QStringLiteral("海"))
                continue;
            found = true;
            QCOMPARE(m.bunrui1, n.main->notebook().tables().bunrui1_list[3]);
            QCOMPARE(m.bunrui2, n.main->notebook().tables().bunrui2_list[2]);
        }
        QVERIFY(found);
        // The grid shows every memo and the window title carries the new total.
        QCOMPARE(n.main->shown_rows(), n.main->notebook().tables().memo_total);
        QVERIFY(n.main->windowTitle().contains(QStringLiteral("(%1件)").arg(n.main->notebook().tables().memo_total)));

        // A second import finds every photo in the notebook: nothing to register.
        auto again = n.read_trip();
        auto* list2 = control<QListWidget>(again.get(), "List1");
        QCOMPARE(list2->count(), 3);
        for (int i = 0; i < list2->count(); ++i)
            QCOMPARE(list2->item(i)->checkState(), Qt::Unchecked);
        // Every day is unticked, so pressing Command1 registers nothing and only reports it.
        QTest::mouseClick(control<QPushButton>(again.get(), "Command1"), Qt::LeftButton);
        QCOMPARE(message_texts().last(), QStringLiteral("登録するメモがありません。"));
        QCOMPARE(n.new_records().size(), 3);
    }

    void each_way_of_leaving_photos_out_registers_only_whole_memos_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("a photo unticked") << "photo" << QStringList{"2024/05/05|旅行", "2024/05/04|旅行", "2024/05/03|旅行"};
        QTest::newRow("a day unticked") << "day" << QStringList{"2024/05/04|旅行", "2024/05/03|旅行"};
        QTest::newRow("two days merged") << "merge" << QStringList{"2024/05/04|旅行", "2024/05/03|旅行"};
        // Command5 is pressed as soon as the first memo is registered, so only the top day,
        // 2024/05/05, is written.
        QTest::newRow("stopped after the first") << "stop" << QStringList{"2024/05/05|旅行"};
    }
    void each_way_of_leaving_photos_out_registers_only_whole_memos()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, records);
        trip_main n;
        auto w = n.read_trip();
        auto* list = control<QListWidget>(w.get(), "List1");
        list->setCurrentRow(0);
        if (change == QLatin1String("photo"))
            control<QListWidget>(w.get(), "List2")->item(0)->setCheckState(Qt::Unchecked);
        else if (change == QLatin1String("day"))
            list->item(0)->setCheckState(Qt::Unchecked);
        else if (change == QLatin1String("merge"))
            control<QPushButton>(w.get(), "Command6")->click();
        else
            connect(w.get(), &F_torikomi::memo_registered, w.get(),
                    [&] { control<QPushButton>(w.get(), "Command5")->click(); });
        control<QPushButton>(w.get(), "Command1")->click();
        QVERIFY(QTest::qWaitFor([&] { return !w->busy(); }, 30000));
        QCOMPARE(n.new_records(), records);
        QCOMPARE(n.whole_image_lists(), records.size());
        if (change == QLatin1String("photo"))
            QCOMPARE(cp932::decode(testfiles::bytes(n.memo_file('g', n.first_number))),
                     n.trip.folder + QStringLiteral("/scan.bmp\r\nscan\r\n"));
        if (change == QLatin1String("merge"))
            QCOMPARE(cp932::decode(testfiles::bytes(n.memo_file('g', n.first_number))).count(QStringLiteral("\r\n")), 6);
        if (change == QLatin1String("stop")) {
            QCOMPARE(message_texts().last(), QStringLiteral("登録を中止しました。メモを1件登録しました。"));
            QVERIFY(w->isVisible());
            QCOMPARE(list->count(), 2);   // what was registered left the proposals
            // Read again in the same window: the memo just registered holds its photos now.
            QTest::mouseClick(control<QPushButton>(w.get(), "Command4"), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !w->busy(); }, 30000));
            // Reading again in the same window brings back three days. The top one is unticked
            // because its photos are now held; the next one is still ticked.
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
            QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        }
    }

    void pictures_dropped_on_the_editor_are_added_in_order()
    {
        trip_main n;
        auto ed = n.main->new_editor(edit_mode::sinki);
        ed->show();
        const QString a = n.trip.folder + QStringLiteral("/IMG_0002.JPG");
        const QString b = n.trip.folder + QStringLiteral("/scan.bmp");
        const QString c = n.trip.folder + QStringLiteral("/IMG_0001.JPG");
        QVERIFY(drop_on(ui(ed).List1->viewport(), {a, b}));
        // Drops on the list's viewport and on the image both append in drop order. Each title
        // starts as the file name with its extension.
        QVERIFY(drop_on(ui(ed).Image1, {c}));
        QCOMPARE(store::picture_titles(ed->pictures()),
                 (QStringList{QStringLiteral("IMG_0002.JPG"), QStringLiteral("scan.bmp"), QStringLiteral("IMG_0001.JPG")}));
        QCOMPARE(ed->pictures()[0].path, a);
        QCOMPARE(item_texts(ui(ed).List1), store::picture_titles(ed->pictures()));
        QVERIFY(message_texts().isEmpty());
    }

    void pictures_dropped_on_the_main_window_open_a_new_memo_dated_by_the_first()
    {
        trip_main n;
        n.main->show();
        QStringList seen;
        QString date;
        QTimer poll;
        // The editor runs modally inside the drop handling, so a 10 ms timer catches it from
        // within its loop. The timer records the editor's pictures and date, then rejects it so
        // the drop can return.
        connect(&poll, &QTimer::timeout, [&] {
            if (F_kinyu* ed = modal_editor()) {
                seen = store::picture_titles(ed->pictures());
                date = ui(ed).Text1->text();
                ed->reject();
            }
        });
        poll.start(10);
        QVERIFY(drop_on(n.main.get(), {n.trip.folder + QStringLiteral("/IMG_0003.JPG"),
                                       n.trip.folder + QStringLiteral("/IMG_0001.JPG")}));
        QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 30000));
        QCOMPARE(seen, (QStringList{QStringLiteral("IMG_0003.JPG"), QStringLiteral("IMG_0001.JPG")}));
        // The date comes from IMG_0003.JPG, the first file dropped (2024/05/04), not from
        // IMG_0001.JPG (2024/05/03).
        QCOMPARE(date, QStringLiteral("2024/05/04"));
    }

    void a_dropped_text_file_or_folder_is_refused_by_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "notes.txt" << "「%1」は画像ファイルとして読み込めません。";
        QTest::newRow("folder") << "" << "「%1」はフォルダなので、画像として追加できません。";
        QTest::newRow("damaged JPEG") << "BROKEN.JPG" << "「%1」は画像ファイルとして読み込めません。";
    }
    void a_dropped_text_file_or_folder_is_refused_by_name()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        trip_main n;
        // An empty name stands for the trip folder itself. %1 in the expected message is filled
        // with the full path.
        const QString path = name.isEmpty() ? n.trip.folder : n.trip.folder + QLatin1Char('/') + name;
        auto ed = n.main->new_editor(edit_mode::sinki);
        ed->show();
        drop_on(ui(ed).List1->viewport(), {path});
        QCOMPARE(message_texts(), QStringList{message.arg(path)});
        QVERIFY(ed->pictures().empty());
        QCOMPARE(ui(ed).List1->count(), 0);
        ed->reject();

        // On the main window no editor opens.
        platform::shown_messages().clear();
        // The timer would catch any editor that opened. Waiting 100 ms gives one time to appear
        // before the check.
        bool opened = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (F_kinyu* e = modal_editor()) {
                opened = true;
                e->reject();
            }
        });
        poll.start(5);
        drop_on(n.main.get(), {path});
        QTest::qWait(100);
        QVERIFY(!opened);
        QCOMPARE(message_texts(), QStringList{message.arg(path)});
    }

    void the_picker_shows_thumbnails_and_takes_them_from_the_cache_on_a_second_visit()
    {
        trip_main n;
        auto ed = n.main->new_editor(edit_mode::sinki);
        const std::vector<store::drive> drives = {{QStringLiteral("/"), QStringLiteral("/")}};
        // The thumbnail counter is read first, so only thumbnails made by the two visits are
        // counted.
        const int made_before = n.caches.thumbnails.made();
        // Each visit opens a fresh picker on the trip folder and waits until its strip has
        // finished loading.
        auto visit = [&](const std::function<void(F_picture&, thumbnail_strip&)>& check) {
            auto picker = ed->new_picker(drives);
            picker->show();
            picker->set_dir_path(n.trip.folder);
            auto* strip = control<thumbnail_strip>(picker.get(), "List2");
            QVERIFY(QTest::qWaitFor([&] { return !strip->loading(); }, 30000));
            check(*picker, *strip);
        };
        visit([&](F_picture& picker, thumbnail_strip& strip) {
            // Every picture name, the damaged one without a thumbnail.
            QCOMPARE(strip.count(), 7);
            QCOMPARE(strip.thumbnails_shown(), 6);
            // Seven were made, one per file including the damaged one, yet only six are shown.
            QCOMPARE(n.caches.thumbnails.made() - made_before, 7);
            const int row = int(item_texts(&strip).indexOf(QStringLiteral("IMG_0003.JPG")));
            // Clicking the centre of IMG_0003.JPG's row chooses it. The name is copied to Text1
            // and a preview is shown.
            QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualItemRect(strip.item(row)).center());
            QCOMPARE(picker.chosen_name(), QStringLiteral("IMG_0003.JPG"));
            QCOMPARE(ui(picker).Text1->text(), QStringLiteral("IMG_0003.JPG"));
            QVERIFY(pictures_settled(&picker));
            QVERIFY(picker.preview_shown());
        });
        visit([&](F_picture&, thumbnail_strip& strip) {
            QCOMPARE(strip.thumbnails_shown(), 6);
            // The second visit makes no new thumbnails: all seven come from the cache.
            QCOMPARE(n.caches.thumbnails.made() - made_before, 7);
        });
    }
};

QTEST_MAIN(import_window_test)
#include "import_window_test.moc"
