#include "app/platform.h"
#include "common/controls.h"
#include "main_window/main_form.h"
#include "main_window/memo_grid.h"
#include "search/f_sakujo.h"
#include "search/f_zenbun.h"
#include "store/cp932.h"
#include "store/data_files.h"
#include "store/search.h"
#include "store/state.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// One memo of a test notebook; an empty text or picture list means no file.
struct memo {
    QString bunrui1;
    QString title;
    int no;
    QString text;
    QStringList image_lines;   // path, title, path, title ...
};

// A program folder with the given memos in index order, started in a main window.
struct notebook {
    QTemporaryDir dir;
    std::unique_ptr<Main_form> main;

    explicit notebook(const QList<memo>& memos)
    {
        reset_shared();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        QDir(dir.path()).mkpath(QStringLiteral("memo"));
        const QString app = dir.path() + QLatin1Char('/');
        QStringList index;
        int day = 28;
        for (const memo& m : memos) {
            const QString date = QStringLiteral("2001/02/%1").arg(day--);
            index << date << m.bunrui1 << QStringLiteral("その他") << m.title
                  << QStringLiteral(" %1 ").arg(m.no) << date + QStringLiteral(" 10:00:00")
                  << date + QStringLiteral(" 10:00:00");
            const vvalue no = vvalue::from_number(m.no);
            if (!m.text.isEmpty())
                QVERIFY(store::write_memo_text(store::memo_text_path(app, no), m.text).ok);
            if (!m.image_lines.isEmpty())
                QVERIFY(store::write_line_file(store::image_list_path(app, no), m.image_lines).ok);
        }
        QVERIFY(store::write_line_file(app + QStringLiteral("pelio.dat"), index).ok);
        main = std::make_unique<Main_form>(dir.path());
        QVERIFY(main->Form_Load());
        main->show();
    }
    ~notebook() { platform::release_single_instance(); }

    QString app() const { return dir.path() + QLatin1Char('/'); }
    QString memo_file(char kind, int no) const
    {
        const vvalue v = vvalue::from_number(no);
        return kind == 'm' ? store::memo_text_path(app(), v) : store::image_list_path(app(), v);
    }
    QByteArray index_bytes() const
    {
        QFile f(app() + QStringLiteral("pelio.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    QStringList grid_titles() const
    {
        QStringList t;
        for (int r = 1; r <= ui(main).grid->rows(); ++r)
            t << ui(main).grid->cell(r, 3);
        return t;
    }
    QStringList table_titles() const
    {
        QStringList t;
        for (int i = 1; i <= shared().memo_total; ++i)
            t << shared().memo_table[size_t(i)].title;
        return t;
    }
    void select_memo(int no)
    {
        for (int r = 1; r <= ui(main).grid->rows(); ++r)
            if (ui(main).grid->cell(r, 4).trimmed() == QString::number(no)) {
                ui(main).Grid1->setCurrentIndex(ui(main).grid->index(r - 1, 0));
                return;
            }
        QFAIL("memo not in the grid");
    }
};

const QString picture_path = QStringLiteral("/pictures/hello.jpg");

// Four memos: every file, text only, pictures only, no file.
QList<memo> four_memos()
{
    return {
        {QStringLiteral("旅行"), QStringLiteral("A"), 1, QStringLiteral("text a"), {picture_path, QStringLiteral("pa")}},
        {QStringLiteral("園芸"), QStringLiteral("B"), 2, QStringLiteral("text b"), {}},
        {QStringLiteral("旅行"), QStringLiteral("C"), 3, QString(), {picture_path, QStringLiteral("pc")}},
        {QStringLiteral("旅行"), QStringLiteral("D"), 4, QString(), {}},
    };
}

// Memos for the search: where each one holds the word hello.
QList<memo> search_memos()
{
    return {
        {QStringLiteral("旅行"), QStringLiteral("Hello title"), 1, QString(), {}},
        {QStringLiteral("旅行"), QStringLiteral("two pictures"), 2, QStringLiteral("hello in the text too"),
         {QStringLiteral("/p/1.jpg"), QStringLiteral("sunset"), QStringLiteral("/p/2.jpg"),
          QStringLiteral("HELLO again"), QStringLiteral("/p/3.jpg"), QStringLiteral("hello thrice")}},
        {QStringLiteral("園芸"), QStringLiteral("path only"), 3, QStringLiteral("nothing here"),
         {picture_path, QStringLiteral("a rose")}},
        {QStringLiteral("園芸"), QStringLiteral("wide text"), 4,
         QStringLiteral("写真\nＨｅｌｌｏ　ｗｏｒｌｄ\nかめらの話"), {}},
        {QStringLiteral("旅行"), QStringLiteral("カメラ日記"), 5, QString(), {}},
    };
}

} // namespace

class search_test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::install_fonts(); }

    void matching_ignores_case_and_width_data();
    void matching_ignores_case_and_width();

    void file_text_folds_as_normalisation_does();

    void deletion_window_shows_its_texts();
    void deleting_the_only_memo_empties_the_index_file();
    void deleting_a_memo_removes_it_everywhere_data();
    void deleting_a_memo_removes_it_everywhere();
    void cancel_and_escape_change_nothing_data();
    void cancel_and_escape_change_nothing();
    void a_failed_deletion_leaves_the_memo_everywhere_data();
    void a_failed_deletion_leaves_the_memo_everywhere();

    void search_window_shows_its_texts();
    void search_lists_each_hit_once_in_table_order_data();
    void search_lists_each_hit_once_in_table_order();
    void search_of_an_empty_notebook_leaves_the_grid_empty();
    void a_found_memo_with_a_tab_in_its_title_is_shown_and_deleted();
    void a_memo_file_that_is_no_regular_file_never_blocks();
    void searching_again_and_quitting_keep_the_last_result_data();
    void searching_again_and_quitting_keep_the_last_result();
    void a_running_search_shows_progress_and_stops_on_quit();
};

void search_test::matching_ignores_case_and_width_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("small finds capitals") << "abc" << "xxABCxx" << true;
    QTest::newRow("capitals find small") << "ABC" << "xxabcxx" << true;
    QTest::newRow("half width finds full width") << "abc" << "ＡＢＣ" << true;
    QTest::newRow("full width finds half width") << "ＡＢＣ" << "xabcx" << true;
    QTest::newRow("full width small finds capitals") << "ａｂｃ" << "ＡＢＣ" << true;
    QTest::newRow("half-width kana finds katakana") << "ｶﾒﾗ" << "新しいカメラ" << true;
    QTest::newRow("katakana finds half-width kana") << "カメラ" << "ｶﾒﾗ" << true;
    QTest::newRow("voiced half-width kana") << "ガラス" << "ｶﾞﾗｽ" << true;
    QTest::newRow("hiragana does not find katakana") << "かめら" << "カメラ" << false;
    QTest::newRow("katakana does not find hiragana") << "カメラ" << "かめら" << false;
    QTest::newRow("kanji") << "写真" << "古い写真です" << true;
    QTest::newRow("ideographic space") << "a b" << "Ａ　Ｂ" << true;
    QTest::newRow("absent") << "abd" << "abc" << false;
    QTest::newRow("japanese keyword in ascii text") << "カ" << "ka ka" << false;
    QTest::newRow("no match inside a double-byte character") << "\\" << "ソ" << false;
    QTest::newRow("no match of a trail byte") << "[" << "ーー" << false;
    QTest::newRow("ascii keyword in japanese text") << "jpeg" << "写真はJPEGです" << true;
    QTest::newRow("keyword longer than text") << "abcdef" << "abc" << false;
    QTest::newRow("empty text") << "a" << "" << false;
}

void search_test::matching_ignores_case_and_width()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(bool, found);
    const store::search_keyword k = store::make_keyword(keyword);
    QCOMPARE(store::found_in(k, text), found);
    // A file's bytes give the same answer as the text in memory.
    const QByteArray bytes = cp932::encode(text).bytes;
    QCOMPARE(store::found_in_cp932(k, bytes.constData(), bytes.size()), found);
}

void search_test::file_text_folds_as_normalisation_does()
{
    // Every character that code page 932 holds, alone, before a half-width
    // voiced or semi-voiced mark, and before two of them.
    QStringList chars;
    for (int b = 0x20; b <= 0xFF; ++b)
        chars << cp932::decode(QByteArray(1, char(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            QByteArray pair;
            pair.append(char(lead)).append(char(trail));
            const QString c = cp932::decode(pair);
            if (c.size() == 1 && (c.front().unicode() < 0xF700 || c.front().unicode() > 0xF7FF))
                chars << c;
        }
    }
    QVERIFY(chars.size() > 7000);
    const QString marks[] = {QString(), QStringLiteral("ﾞ"), QStringLiteral("ﾟ"), QStringLiteral("ﾞﾞ"),
                             QStringLiteral("ﾟﾞ")};
    for (const QString& mark : marks)
        for (const QString& c : std::as_const(chars)) {
            const QString text = c + mark;
            if (store::search_fold_cp932(text) != store::search_fold(text))
                QFAIL(qPrintable(QStringLiteral("%1 (U+%2)").arg(text).arg(c.front().unicode(), 4, 16)));
        }
    const QString all = chars.join(QString());
    QCOMPARE(store::search_fold_cp932(all), store::search_fold(all));
}

void search_test::deletion_window_shows_its_texts()
{
    notebook nb(four_memos());
    nb.select_memo(2);
    auto d = nb.main->new_deletion();
    QCOMPARE(d->windowTitle(), QStringLiteral("メモの削除"));
    QCOMPARE(ui(d).Label1->text(), QStringLiteral("削除したメモは復活できません。"));
    QCOMPARE(ui(d).Label2->text(), QStringLiteral("本当に削除してよろしいですか？"));
    QCOMPARE(ui(d).Command2->text(), QStringLiteral("やっぱりダメ"));
    QCOMPARE(ui(d).Command1->text(), QStringLiteral("いいよ"));
    QCOMPARE(d->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(ui(d).Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(ui(d).Label2->font().bold());
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。"));
    QVERIFY(ui(d).Command1->x() > ui(d).Command2->x());
    // Centred over the main window: (main width − own width) ÷ 2 from its corner.
    QCOMPARE(d->pos(), nb.main->pos() + QPoint((nb.main->width() - d->width()) / 2,
                                              (nb.main->height() - d->height()) / 2));
}

void search_test::deleting_the_only_memo_empties_the_index_file()
{
    notebook nb({{QStringLiteral("旅行"), QStringLiteral("only"), 7, QStringLiteral("text"), {picture_path, QString()}}});
    QFile picture(nb.app() + QStringLiteral("picture.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    nb.select_memo(7);
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    ui(nb.main).List1->addItem(QStringLiteral("picture"));

    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    QCOMPARE(shared().memo_total, 0);
    QCOMPARE(nb.index_bytes(), QByteArray());
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(shared().shown_rows, 0);
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (0件)"));
    QVERIFY(!QFile::exists(nb.memo_file('m', 7)));
    QVERIFY(!QFile::exists(nb.memo_file('g', 7)));
    QVERIFY(picture.exists());
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    QCOMPARE(ui(nb.main).List1->count(), 0);
    QCOMPARE(ui(nb.main).Text1->text(), QString());
    QVERIFY(platform::shown_messages().isEmpty());
    // Nothing is left behind in the memo folder.
    QCOMPARE(QDir(nb.app() + QStringLiteral("memo")).entryList(QDir::Files), QStringList());
}

void search_test::deleting_a_memo_removes_it_everywhere_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("grid");
    QTest::newRow("first memo, both files") << "" << 1 << QStringList{"B", "C", "D"} << QStringList{"B", "C", "D"};
    QTest::newRow("text file only") << "" << 2 << QStringList{"A", "C", "D"} << QStringList{"A", "C", "D"};
    QTest::newRow("last record, no files") << "" << 4 << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"};
    QTest::newRow("filtered grid") << "旅行" << 3 << QStringList{"A", "B", "D"} << QStringList{"A", "D"};
}

void search_test::deleting_a_memo_removes_it_everywhere()
{
    QFETCH(QString, filter);
    QFETCH(int, deleted);
    QFETCH(QStringList, table);
    QFETCH(QStringList, grid);
    notebook nb(four_memos());
    if (!filter.isEmpty()) {
        ui(nb.main).Combo1->setEditText(filter);
        nb.main->grid_refill();
    }
    nb.select_memo(deleted);
    QMap<int, QByteArray> other_files;
    for (int no = 1; no <= 4; ++no)
        for (char kind : {'m', 'g'}) {
            QFile f(nb.memo_file(kind, no));
            if (no != deleted && f.open(QIODevice::ReadOnly))
                other_files[no * 2 + (kind == 'g')] = f.readAll();
        }

    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    QCOMPARE(nb.table_titles(), table);
    QCOMPARE(nb.grid_titles(), grid);
    QCOMPARE(shared().shown_rows, grid.size());
    QCOMPARE(ui(nb.main).Combo1->currentText(), filter);
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (3件)"));
    QCOMPARE(nb.index_bytes(), cp932::encode(store::index_lines(shared()).join("\r\n") + "\r\n").bytes);
    QVERIFY(!QFile::exists(nb.memo_file('m', deleted)));
    QVERIFY(!QFile::exists(nb.memo_file('g', deleted)));
    for (auto it = other_files.cbegin(); it != other_files.cend(); ++it) {
        QFile f(nb.memo_file(it.key() % 2 ? 'g' : 'm', it.key() / 2));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    // The deleted number is never given again.
    QCOMPARE(shared().last_memo_no.numeric(), 4.0);
    QVERIFY(platform::shown_messages().isEmpty());
}

void search_test::cancel_and_escape_change_nothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("やっぱりダメ") << false;
    QTest::newRow("Esc") << true;
}

void search_test::cancel_and_escape_change_nothing()
{
    QFETCH(bool, escape);
    notebook nb(four_memos());
    nb.select_memo(2);
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    const QByteArray index = nb.index_bytes();

    auto d = nb.main->new_deletion();
    d->show();
    if (escape)
        QTest::keyClick(d.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(ui(d).Command2, Qt::LeftButton);

    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    QCOMPARE(nb.table_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.grid_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.index_bytes(), index);
    QVERIFY(QFile::exists(nb.memo_file('m', 2)));
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("shown"));
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("[いいよ]ボタンで、選択中のメモを削除します。"));
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (4件)"));
}

void search_test::a_failed_deletion_leaves_the_memo_everywhere_data()
{
    QTest::addColumn<QString>("blocked");   // the path made unusable
    QTest::addColumn<QString>("named");     // the file the message names
    QTest::newRow("image list file cannot go") << "memo/g0000001.txt.deleting" << "memo/g0000001.txt";
    QTest::newRow("index file cannot be written") << "pelio.dat" << "pelio.dat";
}

void search_test::a_failed_deletion_leaves_the_memo_everywhere()
{
    QFETCH(QString, blocked);
    QFETCH(QString, named);
    notebook nb(four_memos());
    nb.select_memo(1);
    QFile m(nb.memo_file('m', 1));
    QVERIFY(m.open(QIODevice::ReadOnly));
    const QByteArray memo_text = m.readAll();
    m.close();
    // A folder in the way: neither a rename onto it nor a write over it can succeed.
    const QString in_the_way = nb.app() + blocked;
    QFile::remove(in_the_way);
    QVERIFY(QDir().mkpath(in_the_way + QStringLiteral("/inner")));

    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);

    QCOMPARE(platform::shown_messages().size(), 1);
    QVERIFY2(platform::shown_messages().first().text.contains(QDir::toNativeSeparators(nb.app() + named)),
             qPrintable(platform::shown_messages().first().text));
    QCOMPARE(platform::shown_messages().first().title, QStringLiteral("【ペリオ】Ver.2.2"));
    QCOMPARE(nb.table_titles(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(nb.grid_titles(), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(m.open(QIODevice::ReadOnly));
    QCOMPARE(m.readAll(), memo_text);
    QVERIFY(QFile::exists(nb.memo_file('g', 1)));
    QVERIFY(!QFile::exists(nb.memo_file('m', 1) + QStringLiteral(".deleting")));
    QCOMPARE(nb.main->windowTitle(), QStringLiteral("【ペリオ】Ver.2.2 (4件)"));
    QVERIFY(!d->isVisible());
}

void search_test::search_window_shows_its_texts()
{
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QCOMPARE(ui(z).Label1->text(), QStringLiteral("すべてのメモの中から、指定したキーワードを含むものを検索します。"));
    QCOMPARE(ui(z).Label2->text(), QStringLiteral("キーワード"));
    QCOMPARE(ui(z).Command1->text(), QStringLiteral("全文検索開始"));
    QCOMPARE(ui(z).Command2->text(), QStringLiteral("終了"));
    QCOMPARE(ui(z).Text1->text(), QString());
    QCOMPARE(ui(z).Text1->accessibleName(), QStringLiteral("キーワード"));
    QCOMPARE(z->palette().color(QPalette::Window), QColor(255, 255, 192));
    QCOMPARE(ui(nb.main).Text1->text(), QStringLiteral("すべてのメモを対象に全文検索中です。"));

    // Enter in the keyword box starts nothing.
    z->show();
    ui(z).Text1->setFocus();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::keyClick(ui(z).Text1, Qt::Key_Return);
    QVERIFY(z->isVisible());
    QCOMPARE(ui(nb.main).grid->rows(), 5);
}

void search_test::search_lists_each_hit_once_in_table_order_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("hits");
    const QStringList hello = {"Hello title", "two pictures", "wide text"};
    QTest::newRow("small letters") << "hello" << hello;
    QTest::newRow("capitals") << "HELLO" << hello;
    QTest::newRow("full width") << "ｈｅｌｌｏ" << hello;
    QTest::newRow("one picture title only") << "sunset" << QStringList{"two pictures"};
    QTest::newRow("picture path only") << "hello.jpg" << QStringList{};
    QTest::newRow("folder of a picture path") << "/p/" << QStringList{};
    QTest::newRow("memo text") << "world" << QStringList{"wide text"};
    QTest::newRow("title of a memo without files") << "ｶﾒﾗ" << QStringList{"カメラ日記"};
    QTest::newRow("hiragana stays hiragana") << "かめら" << QStringList{"wide text"};
    QTest::newRow("no hit") << "zzz" << QStringList{};
    QTest::newRow("empty keyword lists every memo")
        << "" << QStringList{"Hello title", "two pictures", "path only", "wide text", "カメラ日記"};
}

void search_test::search_lists_each_hit_once_in_table_order()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, hits);
    notebook nb(search_memos());
    ui(nb.main).Combo1->setEditText(QStringLiteral("旅行"));
    ui(nb.main).Combo2->setCurrentIndex(1);
    ui(nb.main).Text2->setPlainText(QStringLiteral("shown"));
    ui(nb.main).List1->addItem(QStringLiteral("picture"));
    const QString main_caption = nb.main->windowTitle();

    auto z = nb.main->new_search();
    z->show();
    ui(z).Text1->setText(keyword);   // typed as a user's input method would give it
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);

    QCOMPARE(nb.grid_titles(), hits);
    QCOMPARE(shared().shown_rows, hits.size());
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
    QCOMPARE(ui(nb.main).Combo2->currentText(), QString());
    QCOMPARE(ui(nb.main).Combo1->count(), 9);
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QString());
    QCOMPARE(ui(nb.main).List1->count(), 0);
    QCOMPARE(nb.main->windowTitle(), main_caption);
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QVERIFY(z->isVisible());
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    QVERIFY(platform::shown_messages().isEmpty());
    QCOMPARE(shared().memo_total, 5);
}

void search_test::search_of_an_empty_notebook_leaves_the_grid_empty()
{
    notebook nb({});
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(shared().shown_rows, 0);
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QVERIFY(platform::shown_messages().isEmpty());
}

// A hand-made index may hold a TAB in a title: the row found still leads to
// its own memo, for the view pane and for deletion.
void search_test::a_found_memo_with_a_tab_in_its_title_is_shown_and_deleted()
{
    notebook nb({
        {QStringLiteral("旅行"), QStringLiteral("left\tright"), 7, QStringLiteral("the text"), {}},
        {QStringLiteral("旅行"), QStringLiteral("other"), 8, QStringLiteral("more"), {}},
    });
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("right"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), QStringList{"left\tright"});
    QCOMPARE(ui(nb.main).grid->cell(1, 4), QStringLiteral(" 7 "));
    z->close();

    ui(nb.main).Grid1->setCurrentIndex(ui(nb.main).grid->index(0, 0));
    nb.main->Grid1_Click();
    QCOMPARE(ui(nb.main).Text2->toPlainText(), QStringLiteral("the text"));
    auto d = nb.main->new_deletion();
    d->show();
    QTest::mouseClick(ui(d).Command1, Qt::LeftButton);
    QCOMPARE(nb.table_titles(), QStringList{"other"});
    QVERIFY(!QFile::exists(nb.memo_file('m', 7)));
}

// A pipe in place of a memo file would wait for a writer for ever: it is
// skipped by the search and reported by the view pane.
void search_test::a_memo_file_that_is_no_regular_file_never_blocks()
{
    notebook nb({
        {QStringLiteral("旅行"), QStringLiteral("piped"), 1, QString(), {}},
        {QStringLiteral("旅行"), QStringLiteral("plain"), 2, QStringLiteral("hello"), {}},
    });
    for (char kind : {'m', 'g'})
        QCOMPARE(::mkfifo(QFile::encodeName(nb.memo_file(kind, 1)).constData(), 0600), 0);
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), QStringList{"plain"});
    z->close();

    nb.main->list_all_memos();
    ui(nb.main).Grid1->setCurrentIndex(ui(nb.main).grid->index(0, 0));
    nb.main->Grid1_Click();
    QVERIFY(ui(nb.main).Text2->toPlainText().isEmpty());
    QCOMPARE(platform::shown_messages().size(), 2);
    QVERIFY(platform::shown_messages().at(0).text.contains(nb.memo_file('m', 1)));
}

void search_test::searching_again_and_quitting_keep_the_last_result_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("終了") << false;
    QTest::newRow("Esc") << true;
}

void search_test::searching_again_and_quitting_keep_the_last_result()
{
    QFETCH(bool, escape);
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    z->show();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles().size(), 3);

    ui(z).Text1->clear();
    QTest::keyClicks(ui(z).Text1, QStringLiteral("rose"));
    QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    QCOMPARE(nb.grid_titles(), QStringList{"path only"});

    if (escape)
        QTest::keyClick(z.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(ui(z).Command2, Qt::LeftButton);
    QVERIFY(!z->isVisible());
    QCOMPARE(z->result(), int(QDialog::Rejected));
    QCOMPARE(nb.grid_titles(), QStringList{"path only"});
    QCOMPARE(shared().shown_rows, 1);
    QCOMPARE(ui(nb.main).Combo1->currentText(), QString());
}

void search_test::a_running_search_shows_progress_and_stops_on_quit()
{
    notebook nb(search_memos());
    auto z = nb.main->new_search();
    QString caption_while_running;
    bool start_enabled_while_running = true;
    bool pointer_normal_while_running = false;
    QTimer::singleShot(0, z.get(), [&] {
        QTest::keyClicks(ui(z).Text1, QStringLiteral("hello"));
        // Runs at the search's first pause for the window system.
        QMetaObject::invokeMethod(
            z.get(),
            [&] {
                caption_while_running = z->windowTitle();
                start_enabled_while_running = ui(z).Command1->isEnabled();
                pointer_normal_while_running = platform::current_pointer() == platform::pointer::arrow;
                z->Command1_Click();   // a second search does not start inside the first
                QTest::mouseClick(ui(z).Command2, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        QTest::mouseClick(ui(z).Command1, Qt::LeftButton);
    });
    const int result = z->exec();

    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(caption_while_running, QStringLiteral("5 ﾌｧｲﾙ中 1 ﾌｧｲﾙ目を検索中"));
    QVERIFY(!start_enabled_while_running);
    QVERIFY(pointer_normal_while_running);
    QVERIFY(!z->searching());
    QCOMPARE(z->windowTitle(), QStringLiteral("全文検索（すべてのメモ）"));
    QCOMPARE(platform::current_pointer(), platform::pointer::arrow);
    // Stopped before the first memo was tested.
    QCOMPARE(ui(nb.main).grid->rows(), 0);
    QCOMPARE(shared().shown_rows, 0);
}

QTEST_MAIN(search_test)
#include "search_test.moc"
