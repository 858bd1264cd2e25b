// The web album and the printed memo as the user reaches them: from the main
// window's ﾌｧｲﾙ menu. The album holds the memos the grid lists at that moment,
// in its order; 印刷 (Ctrl+P) prints the memo of the current row.
#include "album_fixture.h"

#include "app/platform.h"
#include "common/controls.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "store/files/data_files.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <functional>
#include <memory>

using namespace album_test;
using testui::ui;

namespace {

// Waits up to 60 s. On failure it returns a placeholder naming the program, so a following
// contains check fails and shows that text.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lists the plain files directly in dir, sorted by name, without descending into subfolders.
QStringList files_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

// init and cleanup create and drop a fresh notebook and main window for each test function. Each
// test drives the window through its menus and checks the messages recorded by the platform layer.
class export_menu_test : public QObject {
    Q_OBJECT

    std::unique_ptr<notebook> nb;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> form;

    // Runs `inside` in the next modal window, then closes that window if it
    // is still open, so a failing check never leaves the test waiting.
    void on_next_modal(std::function<void(QWidget*)> inside)
    {
        // The zero-delay timer fires inside the event loop that the modal window runs, so
        // activeModalWidget is that window. QPointer turns null if the window is deleted while
        // inside runs.
        QTimer::singleShot(0, this, [inside] {
            QPointer<QWidget> w = QApplication::activeModalWidget();
            // QVERIFY in the lambda returns only from the lambda, so the trigger call still ends
            // once the window closes.
            QVERIFY(w);
            inside(w);
            if (auto* d = qobject_cast<QDialog*>(w.data()); d && d->isVisible())
                QTimer::singleShot(60000, d, [d] { d->reject(); });
        });
    }

    // The hidden memo-number cells of the grid's rows, in their order.
    QStringList grid_memo_numbers() const
    {
        QStringList cells;
        // Grid rows are addressed from 1 up to rows() inclusive. The memo number cell is trimmed
        // because the stored numbers carry spaces.
        for (int r = 1; r <= ui(form).grid->rows(); ++r)
            cells << ui(form).grid->cell(r, memo_grid_model::memo_no_column).trimmed();
        return cells;
    }

private slots:
    void initTestCase()
    {
        platform::install_fonts();
        platform::install_japanese_texts();
    }

    // The fixture's notebook with its index, opened in the main window.
    void init()
    {
        store::file_guard::forget_all();
        // Every message box is answered No and recorded. The export's offer to open the browser
        // therefore does nothing, and tests count messages through shown_messages.
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::no; });
        nb = std::make_unique<notebook>();
        nb->fill();
        // The index file has seven lines per memo in fixture order: date, 分類１, 分類２, title, memo
        // number, created and updated. It gives the grid the same order as memos.
        QStringList index;
        for (const memo_rec& m : nb->memos)
            index << m.date << m.bunrui1 << m.bunrui2 << m.title << m.memo_no.joined() << m.created << m.updated;
        QVERIFY(store::write_line_file(nb->app_dir + store::index_file, index).ok);
        form = std::make_unique<Main_form>(nb->app_dir, caches);
        // Form_Load must succeed before the window is shown and activated.
        QVERIFY(form->Form_Load());
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        // The window goes before the notebook whose folder it has open. The single-instance claim
        // and the message answerer are released so the next test starts the same way.
        form.reset();
        nb.reset();
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
    }

    void the_album_holds_exactly_the_rows_of_the_grid_data();
    void the_album_holds_exactly_the_rows_of_the_grid();
    void printing_without_a_memo_row_says_so();
    void ctrl_p_prints_the_memo_of_the_current_row();
};

void export_menu_test::the_album_holds_exactly_the_rows_of_the_grid_data()
{
    QTest::addColumn<QString>("bunrui1");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("memos");
    QTest::newRow("every memo") << QString() << QString() << QStringList{"7", "12", "3", "1"};
    // Only memos 7 and 3 have 分類１ 旅行; memo 12's 分類１ is the markup category.
    QTest::newRow("分類１ filter") << QStringLiteral("旅行") << QString() << QStringList{"7", "3"};
    // へ occurs in memo 7's text (清水寺へ) and memo 1's text (ペリオへようこそ), and in no other memo.
    QTest::newRow("search hits") << QString() << QStringLiteral("へ") << QStringList{"7", "1"};
}

void export_menu_test::the_album_holds_exactly_the_rows_of_the_grid()
{
    QFETCH(QString, bunrui1);
    QFETCH(QString, keyword);
    QFETCH(QStringList, memos);
    if (!bunrui1.isEmpty()) {
        ui(form).Combo1->setEditText(bunrui1);
        // Setting the edit text alone does not filter; Combo1_Click applies it.
        form->Combo1_Click();
    }
    if (!keyword.isEmpty()) {
        // The search window takes the keyword in Text1 and runs the search on Command1.
        auto z = form->new_search();
        z->show();
        ui(*z).Text1->setText(keyword);
        QTest::mouseClick(ui(*z).Command1, Qt::LeftButton);
    }
    // The grid is checked before exporting, so the album is compared against known rows.
    QCOMPARE(grid_memo_numbers(), memos);

    const QString folder = nb->dir.path() + QStringLiteral("/album");
    QString count_label;
    QString help_line;
    on_next_modal([&](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("F_kakidasi"));
        count_label = w->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        // The help line in the main window's Text1 may arrive after the window opens, so
        // QTRY_VERIFY polls for it.
        QTRY_VERIFY(!ui(form).Text1->text().isEmpty());
        help_line = ui(form).Text1->text();
        w->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(folder);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    });
    // trigger returns only after the export window closes, so count_label and help_line are set by
    // then.
    form->findChild<QAction*>(QStringLiteral("Menu_kakidasi"))->trigger();

    QCOMPARE(count_label,
             QStringLiteral("グリッドに表示中の%1件のメモを、Webページのアルバムに書き出します。").arg(memos.size()));
    QCOMPARE(help_line, QStringLiteral("アルバムを書き出すフォルダを指定します。"));
    // The only message is the one reporting the finished export.
    QCOMPARE(platform::shown_messages().size(), 1);
    QVERIFY(platform::shown_messages().at(0).text.startsWith(
        QStringLiteral("%1件のメモを書き出しました。").arg(memos.size())));

    const QJsonObject report = check_album(folder);
    QVERIFY(!report.isEmpty());
    QCOMPARE(report.value(QStringLiteral("errors")).toArray().size(), 0);
    QStringList listed;
    QStringList pages;
    for (const QJsonValue& row : report.value(QStringLiteral("index_rows")).toArray())
        listed << row.toArray().at(5).toString();
    for (const QString& no : memos)
        pages << QStringLiteral("memo/%1.html").arg(no.toInt(), 7, 10, QLatin1Char('0'));
    QCOMPARE(listed, pages);
    QStringList files;
    for (const QString& f : files_in(folder + QStringLiteral("/memo")))
        files << QStringLiteral("memo/") + f;
    // The index is in grid order and the folder listing is by name. For all four memos, 7, 12, 3,
    // 1 sorts to 0000001, 0000003, 0000007, 0000012; a match shows no page beyond the grid's rows.
    pages.sort();
    QCOMPARE(files, pages);
}

void export_menu_test::printing_without_a_memo_row_says_so()
{
    // No memo has this category, so the grid is left with no rows to print.
    ui(form).Combo1->setEditText(QStringLiteral("存在しない"));
    form->Combo1_Click();
    QCOMPARE(ui(form).grid->rows(), 0);
    QAction* print = form->findChild<QAction*>(QStringLiteral("Menu_insatu"));
    print->trigger();
    QCOMPARE(platform::shown_messages().size(), 1);
    QCOMPARE(platform::shown_messages().at(0).text, QStringLiteral("印刷する項目が選択されていません。"));
    QCOMPARE(platform::shown_messages().at(0).title, QStringLiteral("【ペリオ】Ver.2.2"));
    // Printing stops at the message; no preview window opens.
    QVERIFY(!QApplication::activeModalWidget());
}

void export_menu_test::ctrl_p_prints_the_memo_of_the_current_row()
{
    // Row 2 is memo 12: an escaped title, text, a missing, an unreadable and one real picture.
    const QRect cell = ui(form).Grid1->visualRect(ui(form).grid->index(1, 0));
    QTest::mouseClick(ui(form).Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form->current_memo_no().trimmed(), QStringLiteral("12"));
    platform::shown_messages().clear();   // the view pane's word on the missing first picture

    const QString pdf = nb->dir.path() + QStringLiteral("/印刷.pdf");
    QString title;
    QString help_line;
    int pages = 0;
    QStringList actions;
    on_next_modal([&](QWidget* w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
        QVERIFY(preview);
        QCOMPARE(preview->objectName(), QStringLiteral("F_insatu"));
        title = preview->windowTitle();
        help_line = ui(form).Text1->text();
        pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        for (const QAction* a : preview->findChildren<QAction*>())
            actions << a->text();
        // The print dialog would offer the printers and a PDF file; the test
        // takes the PDF file and prints as the preview's 印刷 then does.
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(pdf);
        preview->findChild<QPrintPreviewWidget*>()->print();
        preview->accept();
    });
    // Ctrl+P on the main window opens the print preview; on_next_modal acts inside it.
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);

    // The window title carries the memo title as plain text, markup characters included.
    QCOMPARE(title, QStringLiteral("印刷プレビュー - ") + evil_title);
    QCOMPARE(help_line, QStringLiteral("選択中のメモを印刷します。プリンタがなくても、PDFファイルに印刷できます。"));
    QVERIFY2(actions.contains(QStringLiteral("印刷")), qPrintable(actions.join(QLatin1Char(','))));
    QVERIFY(pages >= 1);
    // Printing the missing and unreadable pictures adds no message box; they appear only on the
    // page.
    QVERIFY2(platform::shown_messages().isEmpty(), qPrintable(platform::shown_messages().value(0).text));

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(evil_title), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("次の行")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("画像ファイルがありません")), qPrintable(text));
    // Only the current row's memo is printed, so memo 7's title must not appear.
    QVERIFY2(!text.contains(QStringLiteral("京都の旅")), qPrintable(text));
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(images.size() - 2, 1);   // two header lines, then the one picture that could be read
}

QTEST_MAIN(export_menu_test)
#include "export_menu_test.moc"
