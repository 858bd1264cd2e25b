/*
 * A folder picker: a path box above a tree that lists only directories, where a clicked or
 * keyboard-selected folder writes its path into the box, and pressing Return in the box moves the
 * tree to the typed folder. When several is set, 追加 collects folders into a list, 外す removes the
 * selected one, and 選択 returns the whole list. Otherwise 選択 returns the folder in the box. The
 * result is kept in chosen_, the first folder, and chosen_all_, every folder, and is set only just
 * before accept.
 */
#include "missing_pictures/f_folder.h"

#include "app/platform.h"
#include "app/twips.h"
#include "app/window_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

namespace {

const QString folder_label = QStringLiteral("フォルダ");
const QString tree_name = QStringLiteral("フォルダの一覧");
const QString choose_caption = QStringLiteral("選択");
const QString cancel_caption = QStringLiteral("中止");
const QString no_such_folder = QStringLiteral("フォルダ「%1」が見つかりません。");
const QString list_label = QStringLiteral("探すフォルダ（追加しないときは、上のフォルダ）");
const QString add_caption = QStringLiteral("追加");
const QString remove_caption = QStringLiteral("外す");

constexpr double own_width = 7200;
constexpr double own_height = 6600;
// Added to the dialog's height, and buttons 選択 and 中止 move down by this amount.
constexpr double list_height = 2400;   // added below the tree when several folders are chosen

} // namespace

F_folder::F_folder(QWidget* owner, const QString& caption, const QString& start, bool several) : QDialog(owner)
{
    set_up_dialog(this, "F_folder", QColor(255, 255, 128));
    setWindowTitle(caption);
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width),
                 twips::client_height_px(own_height + (several ? list_height : 0), false));
    build_controls();
    if (several)
        build_list_controls();

    connect(Dir1, &QTreeView::clicked, this, &F_folder::Dir1_Clicked);
    // Also follows currentChanged, so moving through the tree with the keyboard updates the box,
    // not only clicks.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { Dir1_Clicked(index); });
    connect(Text1, &QLineEdit::returnPressed, this, &F_folder::Text1_Return);
    connect(Command1, &QPushButton::clicked, this, &F_folder::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    // The list controls exist only after build_list_controls, which the several case has already
    // run by this point.
    QList<QWidget*> order = {Text1, Dir1, Command1, Command2};
    if (several)
        order = {Text1, Dir1, Command3, List1, Command4, Command1, Command2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // A start that is gone opens at the nearest folder above it that is there.
    QString folder = start;
    // Steps up one level at a time; for example, if /a/b/c is gone but /a exists, /a opens. At the
    // root, path() returns the folder unchanged, so the loop ends empty and the home folder is
    // shown.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path() == folder ? QString() : QFileInfo(folder).path();
    show_folder(folder.isEmpty() ? QDir::homePath() : folder);
    Text1->setFocus();
}

void F_folder::build_controls()
{
    Label1 = new QLabel(folder_label, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    twips::place(Label1, 120, 165, 900, 300);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(folder_label);
    Label1->setBuddy(Text1);
    twips::place(Text1, 1080, 120, 5880, 360);

    model_ = new QFileSystemModel(this);
    // Only directories, without . and ...
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(tree_name);
    Dir1->setModel(model_);
    Dir1->setHeaderHidden(true);
    // Hides every column except the first, the name.
    for (int c = 1; c < model_->columnCount(); ++c)
        Dir1->hideColumn(c);
    twips::place(Dir1, 120, 600, 6840, 4800);

    Command1 = new QPushButton(choose_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    twips::place(Command1, 3960, 5520, 1440, 450);
    Command2 = new QPushButton(cancel_caption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Command2, 5520, 5520, 1440, 450);
    // With auto-default off, Return in the box goes to Text1_Return rather than pressing a button.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
}

// The list of folders gathered with 追加, and 追加 and 外す beside it; 選択
// and 中止 move below it.
void F_folder::build_list_controls()
{
    Label2 = new QLabel(list_label, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    twips::place(Label2, 120, 5520, 6840, 300);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(list_label);
    Label2->setBuddy(List1);
    twips::place(List1, 120, 5850, 5280, 1950);
    Command3 = new QPushButton(add_caption, this);
    Command3->setObjectName(QStringLiteral("Command3"));
    twips::place(Command3, 5520, 5850, 1440, 450);
    Command4 = new QPushButton(remove_caption, this);
    Command4->setObjectName(QStringLiteral("Command4"));
    twips::place(Command4, 5520, 6420, 1440, 450);
    for (QPushButton* b : {Command3, Command4})
        b->setAutoDefault(false);
    // Moved below the list, since their earlier spot is now taken by Label2.
    twips::place(Command1, 3960, 5520 + list_height, 1440, 450);
    twips::place(Command2, 5520, 5520 + list_height, 1440, 450);
    connect(Command3, &QPushButton::clicked, this, &F_folder::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &F_folder::Command4_Click);
}

void F_folder::show_folder(const QString& folder)
{
    // cleanPath turns, for example, /a/b/../c/ into /a/c, the form model_->index matches.
    const QString clean = QDir::cleanPath(folder);
    Text1->setText(clean);
    const QModelIndex index = model_->index(clean);
    // If the model has no index for the path, only the box changes.
    if (index.isValid()) {
        Dir1->setCurrentIndex(index);
        Dir1->scrollTo(index);
        Dir1->expand(index);
    }
}

void F_folder::Dir1_Clicked(const QModelIndex& index)
{
    if (index.isValid())
        Text1->setText(model_->filePath(index));
}

void F_folder::Text1_Return()
{
    // A folder that does not exist leaves the box as typed and reports the problem.
    if (QFileInfo(Text1->text()).isDir())
        show_folder(Text1->text());
    else
        platform::message(this, no_such_folder.arg(Text1->text()));
}

// The folder in the box, or empty after saying it is not there.
QString F_folder::typed_folder()
{
    const QString folder = Text1->text();
    // A relative path is refused even when it names an existing folder.
    if (!QFileInfo(folder).isAbsolute() || !QFileInfo(folder).isDir()) {
        platform::message(this, no_such_folder.arg(folder));
        return {};
    }
    return QDir::cleanPath(folder);
}

void F_folder::Command1_Click()
{
    // A non-empty list takes precedence over the box; chosen_ is the first folder added.
    if (List1 && List1->count() > 0) {
        for (int i = 0; i < List1->count(); ++i)
            chosen_all_.append(List1->item(i)->text());
        chosen_ = chosen_all_.first();
        accept();
        return;
    }
    chosen_ = typed_folder();
    if (chosen_.isEmpty())
        return;
    chosen_all_ = QStringList{chosen_};
    accept();
}

void F_folder::Command3_Click()
{
    const QString folder = typed_folder();
    // Because typed_folder cleans the path, /a/ and /a count as the same folder, so the second one
    // is not added.
    if (folder.isEmpty() || !List1->findItems(folder, Qt::MatchExactly).isEmpty())
        return;
    List1->addItem(folder);
    // Making the new entry current means 外す would remove it.
    List1->setCurrentRow(List1->count() - 1);
}

void F_folder::Command4_Click()
{
    // Deleting the item also takes it out of the list; with no current item, deleting null does
    // nothing.
    delete List1->currentItem();
}
