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
#include <QPushButton>
#include <QTreeView>

namespace {

const QString folder_label = QStringLiteral("フォルダ");
const QString tree_name = QStringLiteral("フォルダの一覧");
const QString choose_caption = QStringLiteral("選択");
const QString cancel_caption = QStringLiteral("中止");
const QString no_such_folder = QStringLiteral("フォルダ「%1」が見つかりません。");

constexpr double own_width = 7200;
constexpr double own_height = 6600;

} // namespace

F_folder::F_folder(QWidget* owner, const QString& caption, const QString& start) : QDialog(owner)
{
    set_up_dialog(this, "F_folder", QColor(255, 255, 128));
    setWindowTitle(caption);
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    build_controls();

    connect(Dir1, &QTreeView::clicked, this, &F_folder::Dir1_Clicked);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { Dir1_Clicked(index); });
    connect(Text1, &QLineEdit::returnPressed, this, &F_folder::Text1_Return);
    connect(Command1, &QPushButton::clicked, this, &F_folder::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(Text1, Dir1);
    setTabOrder(Dir1, Command1);
    setTabOrder(Command1, Command2);

    // A start that is gone opens at the nearest folder above it that is there.
    QString folder = start;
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
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(tree_name);
    Dir1->setModel(model_);
    Dir1->setHeaderHidden(true);
    for (int c = 1; c < model_->columnCount(); ++c)
        Dir1->hideColumn(c);
    twips::place(Dir1, 120, 600, 6840, 4800);

    Command1 = new QPushButton(choose_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    twips::place(Command1, 3960, 5520, 1440, 450);
    Command2 = new QPushButton(cancel_caption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Command2, 5520, 5520, 1440, 450);
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
}

void F_folder::show_folder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    Text1->setText(clean);
    const QModelIndex index = model_->index(clean);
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
    if (QFileInfo(Text1->text()).isDir())
        show_folder(Text1->text());
    else
        platform::message(this, no_such_folder.arg(Text1->text()));
}

void F_folder::Command1_Click()
{
    const QString folder = Text1->text();
    if (!QFileInfo(folder).isAbsolute() || !QFileInfo(folder).isDir()) {
        platform::message(this, no_such_folder.arg(folder));
        return;
    }
    chosen_ = QDir::cleanPath(folder);
    accept();
}
