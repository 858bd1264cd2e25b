// Pasting into the text boxes of every window. Qt 6.4's multi-line box reads
// the first format of the clipboard's data without asking whether it has any:
// a clipboard that offers no format (on X11, nothing copied in this session,
// or the program that copied has ended) crashed the program on Ctrl+V.
#include "app/platform.h"
#include "editor/f_kinyu.h"
#include "editor/f_title.h"
#include "images/f_gensun.h"
#include "images/f_picture.h"
#include "main_window/main_form.h"
#include "pictures/picture_caches.h"
#include "search/f_zenbun.h"
#include "categories/category_editor.h"
#include "store/files/file_guard.h"
#include "store/table/state.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Data whose owner has gone: it still names plain text but hands out nothing.
class stale_mime_data : public QMimeData {
public:
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& f) const override { return f == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

enum class source { none, no_format, stale, html_only, plain, plain_and_html };

void fill_clipboard(source s)
{
    QClipboard* c = QGuiApplication::clipboard();
    if (s == source::none) {
        c->clear();
        return;
    }
    if (s == source::stale) {
        c->setMimeData(new stale_mime_data);
        return;
    }
    auto* data = new QMimeData;
    if (s == source::html_only || s == source::plain_and_html)
        data->setHtml(QStringLiteral("<b>太字</b>"));
    if (s == source::plain || s == source::plain_and_html)
        data->setText(QStringLiteral("貼る文"));
    c->setMimeData(data);
}

QString text_of(QWidget* box)
{
    if (auto* l = qobject_cast<QLineEdit*>(box))
        return l->text();
    return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
}

// Every box a user can type into, in the window and in its combo boxes.
QList<QWidget*> editable_boxes(QWidget* window)
{
    QList<QWidget*> boxes;
    for (QLineEdit* l : window->findChildren<QLineEdit*>())
        if (!l->isReadOnly())
            boxes << l;
    for (QPlainTextEdit* p : window->findChildren<QPlainTextEdit*>())
        if (!p->isReadOnly())
            boxes << p;
    return boxes;
}

QString name_of(QWidget* box)
{
    QWidget* named = qobject_cast<QComboBox*>(box->parentWidget()) ? box->parentWidget() : box;
    return named->window()->objectName() + QLatin1Char('/') + named->objectName();
}

} // namespace

class paste_test : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    pictures::picture_caches caches;   // outlives the window
    std::unique_ptr<Main_form> main;

    // Writes a text, selects it all, pastes with Ctrl+V; returns what the box holds.
    static QString paste_over_selection(QWidget* box)
    {
        box->setFocus();
        if (auto* l = qobject_cast<QLineEdit*>(box)) {
            l->setText(QStringLiteral("元の文"));
            l->selectAll();
        } else {
            auto* p = qobject_cast<QPlainTextEdit*>(box);
            p->setPlainText(QStringLiteral("元の文"));
            p->selectAll();
        }
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        return text_of(box);
    }

    // Every box of the window is tried; the boxes that went wrong are named.
    static QStringList faults_in(QWidget* window, source s, const QString& expected)
    {
        window->show();
        const QList<QWidget*> boxes = editable_boxes(window);
        if (boxes.isEmpty())
            return {window->objectName() + QStringLiteral(" has no box")};
        QStringList faults;
        for (QWidget* box : boxes) {
            fill_clipboard(s);
            const QString got = paste_over_selection(box);
            if (got != expected)
                faults << name_of(box) + QStringLiteral(" holds 「") + got + QStringLiteral("」");
        }
        return faults;
    }

private slots:
    void init()
    {
        store::file_guard::forget_all();
        platform::answer_messages_with([](const platform::shown_message&) { return platform::answer::ok; });
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        main = std::make_unique<Main_form>(dir->path(), caches);
        QVERIFY(main->Form_Load());
        main->show();
    }

    void cleanup()
    {
        QGuiApplication::clipboard()->clear();
        main.reset();
        platform::release_single_instance();
        platform::answer_messages_with(nullptr);
    }

    void a_paste_inserts_the_plain_text_or_nothing_data()
    {
        QTest::addColumn<source>("clipboard");
        QTest::addColumn<QString>("expected");
        const QString kept = QStringLiteral("元の文");
        QTest::newRow("nothing on the clipboard") << source::none << kept;
        QTest::newRow("data without any format") << source::no_format << kept;
        QTest::newRow("data whose owner has gone") << source::stale << kept;
        QTest::newRow("rich text only") << source::html_only << kept;
        QTest::newRow("plain text") << source::plain << QStringLiteral("貼る文");
        QTest::newRow("plain text beside rich text") << source::plain_and_html << QStringLiteral("貼る文");
    }

    // Every window with a box to type in: the main window's filters, the
    // editor, the title dialog, the picker, a category editor and the search.
    void a_paste_inserts_the_plain_text_or_nothing()
    {
        QFETCH(source, clipboard);
        QFETCH(QString, expected);
        QStringList faults = faults_in(main.get(), clipboard, expected);
        auto editor = main->new_editor(edit_mode::sinki);
        faults += faults_in(editor.get(), clipboard, expected);
        F_title title(editor.get(), QStringLiteral("青"));
        faults += faults_in(&title, clipboard, expected);
        faults += faults_in(editor->new_picker(store::list_drives()).get(), clipboard, expected);
        faults += faults_in(main->new_category_editor(1).get(), clipboard, expected);
        faults += faults_in(main->new_search().get(), clipboard, expected);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    }

    // 貼り付け in a box's own menu, when the text offered when the menu opened
    // is gone by the time it is chosen.
    void the_context_menu_pastes_nothing_once_the_text_is_gone()
    {
        auto editor = main->new_editor(edit_mode::sinki);
        editor->show();
        for (const char* name : {"Text2", "Text3"}) {
            QWidget* box = editor->findChild<QWidget*>(QLatin1String(name));
            fill_clipboard(source::plain);
            box->setFocus();
            if (auto* l = qobject_cast<QLineEdit*>(box)) {
                l->setText(QStringLiteral("元の文"));
                l->selectAll();
            } else {
                qobject_cast<QPlainTextEdit*>(box)->setPlainText(QStringLiteral("元の文"));
                qobject_cast<QPlainTextEdit*>(box)->selectAll();
            }
            QWidget* target = qobject_cast<QPlainTextEdit*>(box) ? qobject_cast<QPlainTextEdit*>(box)->viewport() : box;
            QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(target, &open);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY2(menu, name);
            QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            QVERIFY2(paste && paste->isEnabled(), name);
            fill_clipboard(source::stale);
            paste->trigger();
            menu->close();
            QCOMPARE(text_of(box), QStringLiteral("元の文"));
        }
    }

    // A box's own menu speaks Japanese whatever the locale, and its 貼り付け
    // is still the guarded one.
    void the_context_menu_is_in_japanese()
    {
        QVERIFY(platform::install_japanese_texts());
        auto editor = main->new_editor(edit_mode::sinki);
        editor->show();
        for (const char* name : {"Text2", "Text3"}) {
            QWidget* box = editor->findChild<QWidget*>(QLatin1String(name));
            box->setFocus();
            QWidget* target = qobject_cast<QPlainTextEdit*>(box) ? qobject_cast<QPlainTextEdit*>(box)->viewport() : box;
            QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(target, &open);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY2(menu, name);
            QStringList texts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    texts << a->text().section(QLatin1Char('\t'), 0, 0).remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            const bool paste_guarded = !qobject_cast<QLineEdit*>(box) || menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            menu->close();
            QVERIFY2(paste_guarded, name);
            for (const QString& t : texts)
                QVERIFY2(!t.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(texts.join(u' ')));
            for (const QString& t : {QStringLiteral("元に戻す"), QStringLiteral("切り取り"), QStringLiteral("コピー"),
                                     QStringLiteral("貼り付け")})
                QVERIFY2(texts.contains(t), qPrintable(texts.join(u' ')));
        }
    }

    // Every box, also one that only shows text, is the guarded kind, so that
    // no box is left out when a window gains one.
    void every_text_box_is_guarded()
    {
        const QString picture = dir->path() + QStringLiteral("/a.bmp");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        main->set_shown_picture(1, picture);
        // Each window is a child of its opener, so the main window finds them all.
        auto editor = main->new_editor(edit_mode::sinki);
        F_title title(editor.get(), QStringLiteral("青"));
        auto picker = editor->new_picker(store::list_drives());
        auto categories = main->new_category_editor(2);
        auto search = main->new_search();
        auto viewer = main->new_viewer();
        int boxes = 0;
        for (QWidget* box : main->findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box)) {
                ++boxes;
                QVERIFY2(box->inherits("line_box") || box->inherits("plain_text_box"), qPrintable(name_of(box)));
            }
        }
        QVERIFY(boxes > 0);
    }
};

QTEST_MAIN(paste_test)
#include "paste_test.moc"
