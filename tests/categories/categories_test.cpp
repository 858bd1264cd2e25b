/*
 * Checks the two category editors, level 1 and level 2, against a notebook folder that
 * start_program rewrites before every test: the index, both category files, the memo text and
 * picture-list files, and one picture file. The fixture holds one Main_form per test. Every
 * message box goes to a hook that answers with next_answer, and the messages from start-up are
 * cleared so each test counts only its own. Tests open an editor through the main window and drive
 * its buttons, list and entry field. They then compare the editor list, the in-memory tables, the
 * exact bytes on disk, and the main window's combos and grid. Several tests put a folder where a
 * file should be, so that writing or removing it fails.
 */
#include "app/platform.h"
#include "app/twips.h"
#include "categories/f_basyo.h"
#include "categories/f_hinsyu.h"
#include "common/controls.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "main_window/memo_grid.h"
#include "store/notebook/category_ops.h"
#include "store/files/cp932.h"
#include "store/table/table_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// no is the memo number used in file names and is independent of position: the index holds numbers
// 5, 4, 3, 2, 6, 1 in that order.
struct seed_memo {
    QString date, bunrui1, bunrui2, title;
    int no;
};

// Newest first, as the index keeps them.
const QList<seed_memo> seed_memos = {
    {"2021/05/03", "旅行", "デジカメ１号", "京都", 5},
    {"2021/04/01", "園芸", "その他", "薔薇", 4},
    {"2021/03/01", "旅行", "その他", "奈良", 3},
    {"2021/02/01", "旅行 ", "その他", "後ろに空白", 2},
    {"2021/01/15", "travel", "その他", "小文字", 6},
    {"2021/01/01", "樹木", "旅行", "楠", 1},
};
// Row 1 is 旅行. The capital in Travel lets a typed travel count as a new name.
const QStringList seed_bunrui1 = {"日常家庭", "旅行", "園芸", "樹木", "Travel"};
// Row 1 is その他 and row 2 is 旅行, so both levels have a 旅行 to remove.
const QStringList seed_bunrui2 = {"デジカメ１号", "その他", "旅行"};
const QString stamp = QStringLiteral("2021/01/01 10:00:00");

// Every line, the last included, ends in CR LF before encoding, so {"a", "b"} becomes a\r\nb\r\n
// and an empty list gives no bytes.
QByteArray file_bytes(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return cp932::encode(text).bytes;
}

// Seven lines per memo in list order, the number padded as " 5 ", with the same stamp twice.
QStringList index_of(const QList<seed_memo>& memos)
{
    QStringList lines;
    for (const seed_memo& m : memos)
        lines << m.date << m.bunrui1 << m.bunrui2 << m.title << QStringLiteral(" %1 ").arg(m.no) << stamp << stamp;
    return lines;
}

// The number is zero-padded to seven digits; kind 'm' and number 5 give memo/m0000005.txt.
QString memo_file(const QString& dir, char kind, int no)
{
    return dir + QStringLiteral("/memo/%1%2.txt").arg(QLatin1Char(kind)).arg(no, 7, 10, QLatin1Char('0'));
}

// A file that cannot be opened reads as <missing>, so it never equals an expected empty file.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList items_of(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

QStringList items_of(const QComboBox* combo)
{
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names.append(combo->itemText(i));
    return names;
}

QStringList grid_titles(Main_form* main)
{
    QStringList titles;
    for (int r = 1; r <= ui(main).grid->rows(); ++r)
        titles.append(ui(main).grid->cell(r, 3));
    return titles;
}

QStringList titles_of(const QList<seed_memo>& memos)
{
    QStringList titles;
    for (const seed_memo& m : memos)
        titles.append(m.title);
    return titles;
}

} // namespace

class categories_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;
    // The hook installed in init reads this at each message, so a test can change the answer
    // between two clicks.
    platform::answer next_answer = platform::answer::yes;

    QString path(const QString& relative) const { return dir->path() + QLatin1Char('/') + relative; }
    // Level 2 maps to bunrui2.dat; any other level maps to bunrui1.dat. seed_names uses the same
    // mapping.
    QString category_path(int level) const { return path(level == 2 ? "bunrui2.dat" : "bunrui1.dat"); }
    QStringList seed_names(int level) const { return level == 2 ? seed_bunrui2 : seed_bunrui1; }

    // The editor is shown modeless; esc_closes_the_modal_editor_and_stores_the_list uses exec
    // instead.
    std::unique_ptr<category_editor> open(int level)
    {
        std::unique_ptr<category_editor> e = main->new_category_editor(level);
        e->show();
        return e;
    }

    const platform::shown_message& last_message() const { return platform::shown_messages().last(); }

    void start_program(const QList<seed_memo>& memos = seed_memos)
    {
        // The old window goes first, before its files are rewritten under it.
        main.reset();
        platform::release_single_instance();
        store::file_guard::forget_all();
        QDir().mkpath(path("memo"));
        write_file(path("pelio.dat"), file_bytes(index_of(memos)));
        write_file(path("bunrui1.dat"), file_bytes(seed_bunrui1));
        write_file(path("bunrui2.dat"), file_bytes(seed_bunrui2));
        // Not an image. Every picture-list file names this one file, so the deletion tests can
        // check that a shared picture stays.
        write_file(path("picture.jpg"), "not really a picture");
        for (const seed_memo& m : memos) {
            write_file(memo_file(dir->path(), 'm', m.no), file_bytes({m.title + "の本文"}));
            write_file(memo_file(dir->path(), 'g', m.no), file_bytes({path("picture.jpg"), "写真"}));
        }
        main = std::make_unique<Main_form>(dir->path(), caches);
        QVERIFY(main->Form_Load());
        // A fixed position for the window that the centring check compares the editor against.
        main->move(300, 200);
        main->show();
        platform::shown_messages().clear();
    }

private slots:
    void initTestCase() { platform::install_fonts(); }

    void init()
    {
        // A fresh folder for each test, so no file from an earlier test remains.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        next_answer = platform::answer::yes;
        platform::answer_messages_with([this](const platform::shown_message&) { return next_answer; });
        start_program();
    }

    void cleanup()
    {
        // The window is destroyed before its folder is removed.
        main.reset();
        platform::release_single_instance();
        dir.reset();
    }

    void opening_shows_the_list_centred_over_the_main_window_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("background");
        QTest::newRow("F_basyo") << 1 << "F_basyo" << "分類１の編集" << QColor(0xC0, 0xFF, 0xC0);
        QTest::newRow("F_hinsyu") << 2 << "F_hinsyu" << "分類２の編集" << QColor(0xC0, 0xFF, 0xFF);
    }
    void opening_shows_the_list_centred_over_the_main_window()
    {
        QFETCH(int, level);
        QFETCH(QString, object_name);
        QFETCH(QString, caption);
        QFETCH(QColor, background);
        auto e = open(level);
        QCOMPARE(e->objectName(), object_name);
        QCOMPARE(e->windowTitle(), caption);
        // Level 1 paints a green window background and level 2 a cyan one, filled automatically.
        QCOMPARE(e->palette().color(QPalette::Window), background);
        QVERIFY(e->autoFillBackground());
        QVERIFY(!(e->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(e->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(items_of(ui(e).List1), seed_names(level));
        // The editor opens with no row selected and an empty entry field.
        QCOMPARE(e->selected_row(), -1);
        QVERIFY(ui(e).Text1->text().isEmpty());
        const QPoint own = e->frameGeometry().center();
        const QPoint over = main->frameGeometry().center();
        // The editor's frame centre must lie within 10 px horizontally and 20 px vertically of the
        // main window's centre.
        QVERIFY2(qAbs(own.x() - over.x()) <= 10 && qAbs(own.y() - over.y()) <= 20,
                 qPrintable(QStringLiteral("editor centre %1,%2, main centre %3,%4")
                                .arg(own.x()).arg(own.y()).arg(over.x()).arg(over.y())));
        // Captions are listed in on-screen role order, which is not the order of the button names.
        const QStringList captions = {ui(e).Command6->text(), ui(e).Command1->text(), ui(e).Command2->text(),
                                      ui(e).Command3->text(), ui(e).Command5->text(), ui(e).Command4->text()};
        QCOMPARE(captions, QStringList({"分類追加", "↑一つ上に", "↓一つ下に", "分類削除", "メモ削除", "終了"}));
    }

    void adding_a_name_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("typed");
        // Empty refusal and title rows are accepted. Empty and duplicate names are refused under
        // one message title, and code-page and tab refusals under the other.
        QTest::addColumn<QString>("refusal");   // empty: the name is added
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing typed") << 1 << "" << "追加する分類を入力してください。" << "ペリオ";
        QTest::newRow("duplicate 1") << 1 << "旅行" << "分類１『旅行』はすでに存在します。" << "ペリオ";
        QTest::newRow("duplicate 2") << 2 << "その他" << "分類２『その他』はすでに存在します。" << "ペリオ";
        // Names are compared exactly, so a case change, a trailing space or a half-width form is a
        // new name.
        QTest::newRow("other letter case") << 1 << "travel" << "" << "";
        QTest::newRow("trailing space") << 2 << "その他 " << "" << "";
        QTest::newRow("half-width form") << 1 << "ﾀﾋﾞ" << "" << "";
        QTest::newRow("not in code page 932")
            << 1 << "旅行😀" << store::unmappable_message("分類", "😀") << "【ペリオ】Ver.2.2";
        QTest::newRow("tab") << 2 << "a\tb" << "分類にタブや改行は使えません。" << "【ペリオ】Ver.2.2";
    }
    void adding_a_name()
    {
        QFETCH(int, level);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, title);
        auto e = open(level);
        // A move first: an add stores the whole list as it stands.
        ui(e).List1->setCurrentRow(0);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        QStringList names = seed_names(level);
        names.swapItemsAt(0, 1);
        // Read after the move: a move stays in memory, so this is still the file as seeded.
        const QByteArray before = read_all(category_path(level));

        ui(e).Text1->setText(typed);
        QTest::mouseClick(ui(e).Command6, Qt::LeftButton);
        // A refusal shows one message, keeps the typed text and the moved order in memory, and
        // leaves the file untouched.
        if (!refusal.isEmpty()) {
            QCOMPARE(platform::shown_messages().size(), 1);
            QCOMPARE(last_message().text, refusal);
            QCOMPARE(last_message().title, title);
            QCOMPARE(ui(e).Text1->text(), typed);
            QCOMPARE(items_of(ui(e).List1), names);
            QCOMPARE(store::category_names(main->notebook().tables(), level), names);
            QCOMPARE(read_all(category_path(level)), before);
            return;
        }
        QVERIFY(platform::shown_messages().isEmpty());
        // An accepted name goes last, and the file then holds the moved order plus the new name.
        names.append(typed);
        QVERIFY(ui(e).Text1->text().isEmpty());
        QCOMPARE(items_of(ui(e).List1), names);
        QCOMPARE(store::category_names(main->notebook().tables(), level), names);
        QCOMPARE(read_all(category_path(level)), file_bytes(names));
        // The filter combo learns the name only when the editor closes.
        QCOMPARE(items_of(level == 2 ? ui(main).Combo2 : ui(main).Combo1), seed_names(level));
    }

    void enter_in_the_entry_field_adds_after_a_refused_duplicate()
    {
        auto e = open(1);
        ui(e).Text1->setText("旅行");
        // Return in the entry field adds just as Command6 does; the refused duplicate leaves the
        // field ready for the next name.
        QTest::keyClick(ui(e).Text1, Qt::Key_Return);
        QCOMPARE(last_message().text, QStringLiteral("分類１『旅行』はすでに存在します。"));
        ui(e).Text1->setText("雲");
        QTest::keyClick(ui(e).Text1, Qt::Key_Return);
        // The second, accepted add shows no message of its own.
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(read_all(path("bunrui1.dat")), file_bytes(seed_bunrui1 + QStringList{"雲"}));
    }

    void the_list_stops_at_999_names_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("F_basyo") << 1 << "これ以上分類１を登録できません。" << "分類１の数が限界(1000)を越えます";
        QTest::newRow("F_hinsyu") << 2 << "これ以上分類２を登録できません。" << "分類２の数が限界(1000)を越えます";
    }
    void the_list_stops_at_999_names()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QString, title);
        // The fixture tables are filled directly in slots 1 to 998, and the count is set to match,
        // so one more name reaches 999.
        std::vector<QString>& list = store::category_list(main->notebook().tables_for_fixtures(), level);
        QStringList names;
        for (int i = 1; i <= 998; ++i) {
            list[size_t(i)] = QString::number(i);
            names.append(QString::number(i));
        }
        store::category_count(main->notebook().tables_for_fixtures(), level) = 998;
        auto e = open(level);
        ui(e).Text1->setText("999番目");
        // The 999th name is accepted and written with all the others.
        QTest::mouseClick(ui(e).Command6, Qt::LeftButton);
        QVERIFY(platform::shown_messages().isEmpty());
        QCOMPARE(store::category_count(main->notebook().tables(), level), 999);
        names.append("999番目");
        QCOMPARE(read_all(category_path(level)), file_bytes(names));

        ui(e).Text1->setText("1000番目");
        // The 1000th is refused, so a list holds at most 999 names. Count, list, entry text and
        // file all stay as they were.
        QTest::mouseClick(ui(e).Command6, Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(last_message().text, message);
        QCOMPARE(last_message().title, title);
        QCOMPARE(store::category_count(main->notebook().tables(), level), 999);
        QCOMPARE(ui(e).List1->count(), 999);
        QCOMPARE(ui(e).Text1->text(), QStringLiteral("1000番目"));
        QCOMPARE(read_all(category_path(level)), file_bytes(names));
    }

    void moving_names_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("F_basyo") << 1;
        QTest::newRow("F_hinsyu") << 2;
    }
    void moving_names()
    {
        QFETCH(int, level);
        auto e = open(level);
        const QStringList names = seed_names(level);
        const int last = int(names.size()) - 1;
        const QByteArray file = read_all(category_path(level));

        // Four refusals, in order: up with no selection, down with no selection, the first name
        // up, the last name down. None of them changes the list.
        QTest::mouseClick(ui(e).Command1, Qt::LeftButton);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        ui(e).List1->setCurrentRow(0);
        QTest::mouseClick(ui(e).Command1, Qt::LeftButton);
        ui(e).List1->setCurrentRow(last);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        QStringList texts;
        for (const auto& m : platform::shown_messages()) {
            texts.append(m.text);
            QCOMPARE(m.title, store::program_title);
        }
        QCOMPARE(texts, QStringList({"上に移動する項目を選んでください", "下に移動する項目を選んでください",
                                     "これより上には移動できません", "これより下には移動できません"}));
        QCOMPARE(items_of(ui(e).List1), names);

        // Clicking the first name and moving it down, then back up.
        QTest::mouseClick(ui(e).List1->viewport(), Qt::LeftButton, {},
                          ui(e).List1->visualItemRect(ui(e).List1->item(0)).center());
        QCOMPARE(e->selected_row(), 0);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        QStringList moved = names;
        moved.swapItemsAt(0, 1);
        QCOMPARE(items_of(ui(e).List1), moved);
        QCOMPARE(store::category_names(main->notebook().tables(), level), moved);
        QCOMPARE(e->selected_row(), 1);
        QTest::mouseClick(ui(e).Command1, Qt::LeftButton);
        QCOMPARE(items_of(ui(e).List1), names);
        QCOMPARE(e->selected_row(), 0);

        // The last name up one place.
        ui(e).List1->setCurrentRow(last);
        QTest::mouseClick(ui(e).Command1, Qt::LeftButton);
        moved = names;
        moved.swapItemsAt(last - 1, last);
        QCOMPARE(store::category_names(main->notebook().tables(), level), moved);
        QCOMPARE(e->selected_row(), last - 1);
        QCOMPARE(platform::shown_messages().size(), 4);
        // Moves stay in memory until the list is stored.
        QCOMPARE(read_all(category_path(level)), file);
    }

    void a_single_name_moves_nowhere()
    {
        // A count of 1 leaves one name in the list, so that name can move neither up nor down.
        store::category_count(main->notebook().tables_for_fixtures(), 1) = 1;
        auto e = open(1);
        ui(e).List1->setCurrentRow(0);
        QTest::mouseClick(ui(e).Command1, Qt::LeftButton);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 2);
        QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("これより上には移動できません"));
        QCOMPARE(platform::shown_messages().at(1).text, QStringLiteral("これより下には移動できません"));
        QCOMPARE(e->selected_row(), 0);
    }

    void an_empty_list()
    {
        store::category_count(main->notebook().tables_for_fixtures(), 2) = 0;
        auto e = open(2);
        QCOMPARE(ui(e).List1->count(), 0);
        // Each button refuses with its own message when the list is empty.
        for (QPushButton* b : {ui(e).Command1, ui(e).Command2, ui(e).Command3, ui(e).Command5})
            QTest::mouseClick(b, Qt::LeftButton);
        QStringList texts;
        for (const auto& m : platform::shown_messages())
            texts.append(m.text);
        QCOMPARE(texts, QStringList({"上に移動する項目を選んでください", "下に移動する項目を選んでください",
                                     "削除する項目を選んでください", "メモを削除する分類を選んでください"}));
        QVERIFY(e->isVisible());
        QTest::mouseClick(ui(e).Command4, Qt::LeftButton);
        QVERIFY(!e->isVisible());
        // Closing stores the empty list as an empty file and empties Combo2.
        QCOMPARE(read_all(path("bunrui2.dat")), QByteArray());
        QCOMPARE(ui(main).Combo2->count(), 0);

        // The first name of an empty list, byte for byte.
        auto again = open(2);
        ui(again).Text1->setText("旅行");
        QTest::mouseClick(ui(again).Command6, Qt::LeftButton);
        QCOMPARE(read_all(path("bunrui2.dat")), QByteArray("\x97\xB7\x8D\x73\r\n"));
    }

    void removing_a_name_keeps_the_memos_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("question");
        QTest::newRow("F_basyo, a middle name") << 1 << 1 << "分類１『旅行』を本当に削除して良いですか?";
        // Both levels hold 旅行 at the chosen row, but the level-2 question names no level number.
        QTest::newRow("F_hinsyu, the last name") << 2 << 2 << "分類『旅行』を本当に削除して良いですか?";
    }
    void removing_a_name_keeps_the_memos()
    {
        QFETCH(int, level);
        QFETCH(int, row);
        QFETCH(QString, question);
        (level == 2 ? ui(main).Combo2 : ui(main).Combo1)->setEditText("旅行");
        main->grid_refill();
        const QStringList shown = grid_titles(main.get());
        const QByteArray index = read_all(path("pelio.dat"));
        auto e = open(level);
        ui(e).List1->setCurrentRow(row);

        // Answering no keeps the list and the selection.
        next_answer = platform::answer::no;
        QTest::mouseClick(ui(e).Command3, Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(last_message().text, question);
        QCOMPARE(last_message().title, store::program_title);
        QVERIFY(last_message().question);
        QVERIFY(last_message().default_yes);
        QCOMPARE(items_of(ui(e).List1), seed_names(level));
        QCOMPARE(e->selected_row(), row);

        // Answering yes removes the name in memory and clears the selection, while all six memos
        // remain.
        next_answer = platform::answer::yes;
        QTest::mouseClick(ui(e).Command3, Qt::LeftButton);
        QStringList names = seed_names(level);
        names.removeAt(row);
        QCOMPARE(items_of(ui(e).List1), names);
        QCOMPARE(store::category_names(main->notebook().tables(), level), names);
        QCOMPARE(e->selected_row(), -1);
        QCOMPARE(main->notebook().tables().memo_total, int(seed_memos.size()));

        // Command4 writes the shortened list and refills only this level's combo.
        QTest::mouseClick(ui(e).Command4, Qt::LeftButton);
        QCOMPARE(read_all(category_path(level)), file_bytes(names));
        QCOMPARE(items_of(level == 2 ? ui(main).Combo2 : ui(main).Combo1), names);
        // The memos still carry the name and the grid keeps its rows.
        QCOMPARE(grid_titles(main.get()), shown);
        // Grid column 1 holds bunrui1 and column 2 holds bunrui2, so column level of row 1 still
        // reads 旅行.
        QCOMPARE(ui(main).grid->cell(1, level), QStringLiteral("旅行"));
        QCOMPARE(read_all(path("pelio.dat")), index);
    }

    void closing_refills_only_its_filter_combo_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("escape");
        QTest::newRow("F_basyo, 終了") << 1 << false;
        QTest::newRow("F_basyo, Esc") << 1 << true;
        QTest::newRow("F_hinsyu, 終了") << 2 << false;
        QTest::newRow("F_hinsyu, Esc") << 2 << true;
    }
    void closing_refills_only_its_filter_combo()
    {
        QFETCH(int, level);
        QFETCH(bool, escape);
        QComboBox* own = level == 2 ? ui(main).Combo2 : ui(main).Combo1;
        QComboBox* other = level == 2 ? ui(main).Combo1 : ui(main).Combo2;
        // For level 1, filters on 旅行 and その他 leave only 奈良 in the grid.
        own->setEditText("旅行");
        other->setEditText("その他");
        main->grid_refill();
        const QStringList shown = grid_titles(main.get());
        const QStringList other_items = items_of(other);

        auto e = open(level);
        ui(e).List1->setCurrentRow(0);
        QTest::mouseClick(ui(e).Command2, Qt::LeftButton);
        QStringList names = seed_names(level);
        names.swapItemsAt(0, 1);
        // Esc and 終了 must act alike: each stores the moved list and hides the editor.
        if (escape)
            QTest::keyClick(e.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(ui(e).Command4, Qt::LeftButton);

        QVERIFY(!e->isVisible());
        QCOMPARE(read_all(category_path(level)), file_bytes(names));
        // Its own combo gets the new list and an empty text. The grid is not refilled, so its rows
        // stay while the other combo keeps its items and text.
        QCOMPARE(items_of(own), names);
        QVERIFY(own->currentText().isEmpty());
        QCOMPARE(items_of(other), other_items);
        QCOMPARE(other->currentText(), QStringLiteral("その他"));
        QCOMPARE(grid_titles(main.get()), shown);
        QVERIFY(platform::shown_messages().isEmpty());
    }

    void esc_closes_the_modal_editor_and_stores_the_list()
    {
        // Not shown here; exec below shows it modally.
        auto e = main->new_category_editor(1);
        ui(e).List1->setCurrentRow(0);
        // With the answer yes from init, this removes 日常家庭 in memory before the dialog opens.
        e->Command3_Click();
        // A zero-delay timer fires only once exec's event loop runs, and then sends Escape to the
        // active modal editor.
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        e->exec();
        // After Esc, the file lacks the removed first name.
        QCOMPARE(read_all(path("bunrui1.dat")), file_bytes(seed_bunrui1.mid(1)));
    }

    void help_texts_data()
    {
        QTest::addColumn<QString>("control");
        // Both levels are checked with each row.
        QTest::addColumn<QString>("text");   // empty: the help line is left as it was
        QTest::newRow("window") << "" << "分類の整理中です。";
        QTest::newRow("List1") << "List1" << "クリックして分類を選択して下さい。";
        QTest::newRow("Command1") << "Command1" << "選択した分類を、一つ上に移動します。";
        QTest::newRow("Command2") << "Command2" << "選択した分類を、一つ下に移動します。";
        QTest::newRow("Command3") << "Command3" << "選択した分類を、削除します。(メモは消えません）";
        QTest::newRow("Command4") << "Command4" << "分類の整理を終了します。";
        QTest::newRow("Command5") << "Command5" << "選択した分類のメモを全部削除します。";
        QTest::newRow("Command6") << "Command6" << "";
        QTest::newRow("Text1") << "Text1" << "";
    }
    void help_texts()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        for (int level : {1, 2}) {
            auto e = open(level);
            // Preset, so a control without help text shows that it leaves the line as it was.
            main->help("前の説明");
            QWidget* w = control.isEmpty() ? e.get() : e->findChild<QWidget*>(control);
            QVERIFY(w);
            // A list takes mouse events on its viewport, so the move goes there.
            if (auto* list = qobject_cast<QListWidget*>(w))
                w = list->viewport();
            const QPointF at(2, 2);
            QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &move);
            QCOMPARE(ui(main).Text1->text(), text.isEmpty() ? QStringLiteral("前の説明") : text);
        }
    }

    void deleting_every_memo_of_a_name_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QString>("question_end");
        // Other letter case and a trailing space survive; F_basyo looks at
        // bunrui1 only and F_hinsyu at bunrui2 only.
        QTest::newRow("F_basyo 旅行") << 1 << 1 << QList<int>{5, 3}
                                      << "選択した分類１の全部のメモを本当に削除して良いですか?";
        QTest::newRow("F_hinsyu 旅行") << 2 << 2 << QList<int>{1}
                                       << "選択した分類２の全部のメモを本当に削除して良いですか?";
        QTest::newRow("a name no memo carries") << 1 << 0 << QList<int>{}
                                                << "選択した分類１の全部のメモを本当に削除して良いですか?";
    }
    void deleting_every_memo_of_a_name()
    {
        QFETCH(int, level);
        QFETCH(int, row);
        QFETCH(QList<int>, deleted);
        QFETCH(QString, question_end);
        // Together these filters show only 奈良 before the deletion.
        ui(main).Combo1->setEditText("旅行");
        ui(main).Combo2->setEditText("その他");
        main->grid_refill();
        ui(main).Text2->setPlainText("本文");
        main->help("説明");
        const QStringList combo1_items = items_of(ui(main).Combo1);
        // Saved before the editor opens, so the test can show that deleting leaves the settings
        // file unchanged.
        const QString settings = read_all(path("pelio.ini"));

        auto e = open(level);
        ui(e).List1->setCurrentRow(row);
        QTest::mouseClick(ui(e).Command5, Qt::LeftButton);

        // Only the confirmation appears, with the question flag set and yes as the default.
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(last_message().text,
                 QStringLiteral("■■\u3000重要な注意事項です。良く読んで下さい\u3000■■\r\r"
                                "削除したメモを復活させる方法はありません。\r\r") +
                     question_end + QStringLiteral("\r\rただし、ごみ箱を空にするまでは、［ﾌｧｲﾙ］の［ごみ箱］から元に戻せます。"));
        QCOMPARE(last_message().title, store::program_title);
        QVERIFY(last_message().question);
        QVERIFY(last_message().default_yes);

        // For level 1, kept holds memos 4, 2, 6 and 1 in index order, so the title then reads
        // (4件).
        QList<seed_memo> kept;
        for (const seed_memo& m : seed_memos)
            if (!deleted.contains(m.no))
                kept.append(m);
        QCOMPARE(main->notebook().tables().memo_total, int(kept.size()));
        QCOMPARE(read_all(path("pelio.dat")), file_bytes(index_of(kept)));
        for (const seed_memo& m : seed_memos) {
            QCOMPARE(QFileInfo::exists(memo_file(dir->path(), 'm', m.no)), !deleted.contains(m.no));
            QCOMPARE(QFileInfo::exists(memo_file(dir->path(), 'g', m.no)), !deleted.contains(m.no));
        }
        // The picture named by the deleted picture lists stays on disk.
        QVERIFY(QFileInfo::exists(path("picture.jpg")));

        // The chosen name leaves the list and the file too, and the selection is cleared.
        QStringList names = seed_names(level);
        names.removeAt(row);
        QCOMPARE(items_of(ui(e).List1), names);
        QCOMPARE(e->selected_row(), -1);
        QCOMPARE(read_all(category_path(level)), file_bytes(names));

        // Both filters are cleared, so the grid lists every kept memo. The help line and the text
        // pane are emptied.
        QCOMPARE(grid_titles(main.get()), titles_of(kept));
        QCOMPARE(main->shown_rows(), int(kept.size()));
        QVERIFY(ui(main).Combo1->currentText().isEmpty());
        QVERIFY(ui(main).Combo2->currentText().isEmpty());
        QCOMPARE(items_of(ui(main).Combo1), combo1_items);   // still offers the name until 終了
        QVERIFY(ui(main).Text1->text().isEmpty());
        QVERIFY(ui(main).Text2->toPlainText().isEmpty());
        QCOMPARE(main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (%1件)").arg(kept.size()));
        QVERIFY(!e->isVisible());
        // After a completed deletion the editor closes as accepted.
        QCOMPARE(e->result(), int(QDialog::Accepted));
        QCOMPARE(QString(read_all(path("pelio.ini"))), settings);
    }

    void deleting_the_name_every_memo_carries_empties_the_notebook()
    {
        auto e = open(2);
        ui(e).List1->setCurrentRow(1);
        // Every memo is given その他 as bunrui2 after the editor opens; row 1 of level 2 is その他.
        for (int i = 1; i <= main->notebook().tables().memo_total; ++i)
            main->notebook().tables_for_fixtures().memo_table.change(size_t(i), [](memo_rec& m) { m.bunrui2 = "その他"; });
        // Called directly; the answer yes from init confirms.
        e->Command5_Click();
        QCOMPARE(main->notebook().tables().memo_total, 0);
        QCOMPARE(read_all(path("pelio.dat")), QByteArray());
        QCOMPARE(ui(main).grid->rows(), 0);
        QCOMPARE(main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (0件)"));
        // No file is left in the memo folder, neither m nor g files.
        QCOMPARE(QDir(path("memo")).entryList(QDir::Files), QStringList());
        QCOMPARE(read_all(path("bunrui2.dat")), file_bytes({"デジカメ１号", "旅行"}));
    }

    void deleting_memos_can_be_declined()
    {
        const QByteArray index = read_all(path("pelio.dat"));
        const QByteArray names = read_all(path("bunrui1.dat"));
        const QStringList shown = grid_titles(main.get());
        auto e = open(1);
        ui(e).List1->setCurrentRow(1);
        // Answering no changes nothing, and the editor stays open.
        next_answer = platform::answer::no;
        QTest::mouseClick(ui(e).Command5, Qt::LeftButton);
        QVERIFY(e->isVisible());
        QCOMPARE(main->notebook().tables().memo_total, int(seed_memos.size()));
        QCOMPARE(read_all(path("pelio.dat")), index);
        QCOMPARE(read_all(path("bunrui1.dat")), names);
        QCOMPARE(items_of(ui(e).List1), seed_bunrui1);
        QCOMPARE(grid_titles(main.get()), shown);
        QVERIFY(QFileInfo::exists(memo_file(dir->path(), 'm', 5)));
    }

    void an_index_that_cannot_be_written_deletes_nothing()
    {
        const QByteArray index = read_all(path("pelio.dat"));
        // The index is moved aside and replaced by a folder, so writing the index fails;
        // pelio.keep keeps the original bytes.
        QVERIFY(QFile::rename(path("pelio.dat"), path("pelio.keep")));
        QVERIFY(QDir().mkdir(path("pelio.dat")));
        const QStringList shown = grid_titles(main.get());
        auto e = open(1);
        ui(e).List1->setCurrentRow(1);
        QTest::mouseClick(ui(e).Command5, Qt::LeftButton);

        // Two messages: the confirmation, then a failure message naming the index path.
        QCOMPARE(platform::shown_messages().size(), 2);
        QVERIFY(last_message().text.contains(QDir::toNativeSeparators(path("pelio.dat"))));
        QVERIFY(last_message().text.contains("メモは削除されていません。"));
        QVERIFY(e->isVisible());
        // The in-memory table, the index lines, the name list, the grid and every memo file are
        // all unchanged, so nothing is deleted when the index cannot be written.
        QCOMPARE(main->notebook().tables().memo_total, int(seed_memos.size()));
        QCOMPARE(main->notebook().tables().memo_table[1].title, QStringLiteral("京都"));
        QCOMPARE(store::index_lines(main->notebook().tables()), index_of(seed_memos));
        QCOMPARE(items_of(ui(e).List1), seed_bunrui1);
        QCOMPARE(grid_titles(main.get()), shown);
        for (const seed_memo& m : seed_memos)
            QVERIFY(QFileInfo::exists(memo_file(dir->path(), 'm', m.no)));
        QCOMPARE(read_all(path("pelio.keep")), index);
    }

    // Readers take a folder in place of a memo file for no file, and so does
    // the move into the trash: the memos go, the folder stays.
    void a_folder_in_place_of_a_memo_file_stays_where_it_is()
    {
        // m0000003.txt is replaced by a folder with content inside.
        const QString stuck = memo_file(dir->path(), 'm', 3);
        QVERIFY(QFile::remove(stuck));
        QVERIFY(QDir().mkpath(stuck + "/inside"));
        auto e = open(1);
        ui(e).List1->setCurrentRow(1);
        QTest::mouseClick(ui(e).Command5, Qt::LeftButton);
        // Only the confirmation appears; memos 5 and 3 leave the index, leaving four.
        QCOMPARE(platform::shown_messages().size(), 1);
        QCOMPARE(main->notebook().tables().memo_total, int(seed_memos.size()) - 2);
        QVERIFY(QFileInfo(stuck + "/inside").isDir());
        // The other files of the two memos are removed, and the editor closes.
        QVERIFY(!QFileInfo::exists(memo_file(dir->path(), 'g', 3)));
        QVERIFY(!QFileInfo::exists(memo_file(dir->path(), 'm', 5)));
        QVERIFY(!e->isVisible());
    }

    void a_category_file_that_cannot_be_written()
    {
        // A folder named bunrui1.dat makes every write of the first category file fail.
        QVERIFY(QFile::remove(path("bunrui1.dat")));
        QVERIFY(QDir().mkdir(path("bunrui1.dat")));
        auto e = open(1);
        ui(e).Text1->setText("雲");
        QTest::mouseClick(ui(e).Command6, Qt::LeftButton);
        // The add is refused with one message naming the path; the typed name, the list and the
        // tables stay as they were.
        QCOMPARE(platform::shown_messages().size(), 1);
        QVERIFY(last_message().text.contains(QDir::toNativeSeparators(path("bunrui1.dat"))));
        QVERIFY(last_message().text.contains("分類は追加されていません。"));
        QCOMPARE(ui(e).Text1->text(), QStringLiteral("雲"));
        QCOMPARE(items_of(ui(e).List1), seed_bunrui1);
        QCOMPARE(store::category_names(main->notebook().tables(), 1), seed_bunrui1);

        // 終了 tells the user and still hands the list to the filter.
        QTest::mouseClick(ui(e).Command4, Qt::LeftButton);
        QCOMPARE(platform::shown_messages().size(), 2);
        QVERIFY(last_message().text.contains(QDir::toNativeSeparators(path("bunrui1.dat"))));
        QVERIFY(!e->isVisible());
        QCOMPARE(items_of(ui(main).Combo1), seed_bunrui1);
    }
};

QTEST_MAIN(categories_test)
#include "categories_test.moc"
