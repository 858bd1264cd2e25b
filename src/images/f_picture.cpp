/*
 * Lets the user pick a picture file and a title and register them, one at a time. The user chooses
 * a drive, a folder and a file; a fitted preview shows the chosen file, and a thumbnail strip to
 * the right shows the same folder. set_dir_path rebuilds the folder list for each new folder;
 * through Dir1_Change it also reads the files again and stores the folder in store::picker_run(),
 * so the next opening starts there. Choosing a file in the list or by thumbnail runs File1_Click,
 * which shows the preview and puts the file name into the title box. 登録 checks the choice with
 * store::check_register before emitting registered; 削除 deletes the chosen file after asking; 中止
 * and Esc close the dialog.
 */
#include "images/f_picture.h"

#include "app/fitted_picture.h"
#include "app/messages.h"
#include "import/thumbnail_strip.h"
#include "pictures/picture_caches.h"
#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "pictures/decoder.h"
#include "store/files/data_files.h"
#include "layout/gensun_geometry.h"
#include "store/pictures/picture_copies.h"
#include "store/pictures/picture_names.h"
#include "store/table/state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

// Messages for the user; Command2_Click, Command3_Click, Drive1_Change and Dir1_activated choose
// among them.
const QString opening_caption = QStringLiteral("登録する画像ファイルを選択して、タイトルを入力して下さい。");
const QString file_date_caption = QStringLiteral("画像ﾌｧｲﾙの日付：");
const QString drive_not_ready = QStringLiteral("ドライブの準備ができていません。");
const QString folder_not_opened = QStringLiteral("フォルダを開けません。");
const QString no_title = QStringLiteral("画像のタイトルを入力してください。");
const QString no_picture = QStringLiteral("画像ファイルを指定してください。");
const QString list_full = QStringLiteral("1つのメモに登録できる画像は100枚までです。これ以上は登録できません。");
const QString not_a_picture = QStringLiteral("「%1」は画像ファイルとして読み込めません。");
const QString delete_question = QStringLiteral("この画像ファイルを削除して良いですか?");
const QString cannot_delete = QStringLiteral("ファイルを削除できません。");
const QString line_break_in_path = QStringLiteral("画像のファイル名に改行が含まれているため、登録できません。");

// Left edge of the preview in twips, right of the lists, which end at 60 + 2520 = 2580.
constexpr double preview_left = 2640;
// The design's client area in twips; the thumbnail column is added to its width.
constexpr double client_width = 9375;
constexpr double client_height = 7320;
// The folder's pictures as thumbnails, in a column to the right of the design's controls.
constexpr double thumbnails_width = 2400;

} // namespace

F_picture::F_picture(QWidget* owner, pictures::picture_caches& caches, int pictures_listed,
                     std::vector<store::drive> drives)
    : QDialog(owner), caches_(caches), drives_(std::move(drives)), listed_(pictures_listed)
{
    set_up_dialog(this, "F_picture", QColor(255, 255, 128));
    // The window is as wide as the design plus the thumbnail column: 9375 + 2400 twips, converted
    // to pixels.
    setFixedSize(twips::to_px(client_width + thumbnails_width), twips::to_px(client_height));
    build_lists();
    List2 = new thumbnail_strip(this, caches_.thumbnails);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setAccessibleName(QStringLiteral("画像の縮小表示"));
    // The strip starts at the design's right edge, with 60-twip margins at its right, top and
    // bottom.
    twips::place(List2, client_width, 60, thumbnails_width - 60, client_height - 120);
    connect(List2, &thumbnail_strip::chosen, this, &F_picture::thumbnail_chosen);
    // Built after List2 because its tab order ends at List2.
    build_title_and_buttons();
    // Handlers are connected only after every widget exists; Form_Load then runs with them
    // connected.
    connect_handlers();
    Form_Load();
}

void F_picture::build_lists()
{
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("ドライブ"));
    // One item per drive in the same order, so a combo index is also an index into drives_.
    for (const store::drive& d : drives_)
        Drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), d.name);
    twips::place(Drive1, 60, 60, 2520, 330);

    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("フォルダ"));
    twips::place(Dir1, 60, 450, 2520, 2700);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setAccessibleName(QStringLiteral("ファイル"));
    twips::place(File1, 60, 3240, 2520, 2895);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("画像のプレビュー"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setLineWidth(1);
    // Hidden until place_preview has a fitted size to show.
    Image1->hide();
    // Decodes go through the shared decoded-picture cache; each change of the fitted picture lays
    // out the preview label again.
    Image1_picture = new fitted_picture(Image1, caches_.decoded);
    connect(Image1_picture, &fitted_picture::changed, this, &F_picture::place_preview);
}

void F_picture::build_title_and_buttons()
{
    const QFont font = gothic_font(9.75);
    Label1 = new QLabel(QStringLiteral("画像のﾀｲﾄﾙ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(font);
    // The label is only moved, not placed, so it takes the size its text needs.
    Label1->adjustSize();
    twips::move(Label1, 60, 6300);

    Text1 = new line_box(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(Label1->text());
    Text1->setFont(font);
    // The buddy lets the label's shortcut key focus the title box.
    Label1->setBuddy(Text1);
    twips::place(Text1, 1320, 6240, 7995, 375);

    auto button = [&](const char* name, const QString& caption, double left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(font);
        // Enter in the title box must not press 削除 or any other button.
        b->setAutoDefault(false);
        twips::place(b, left, 6735, 1215, 495);
        return b;
    };
    Command3 = button("Command3", QStringLiteral("削除"), 60);
    Command2 = button("Command2", QStringLiteral("登録"), 6795);
    Command1 = button("Command1", QStringLiteral("中止"), 8100);
    Check1 = new QCheckBox(store::copy_setting_caption, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setAccessibleName(store::copy_setting_caption);
    Check1->setFont(font);
    twips::place(Check1, 1395, 6795, 5280, 375);
    // Only toggles by the user reach copy_setting_changed; offer_copy_setting sets the box with
    // signals blocked.
    connect(Check1, &QCheckBox::toggled, this, &F_picture::copy_setting_changed);

    // Tab goes from the lists to the title, then 登録, 中止, 削除, the check box and the thumbnails.
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, Text1);
    setTabOrder(Text1, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, Command3);
    setTabOrder(Command3, Check1);
    setTabOrder(Check1, List2);
}

void F_picture::offer_copy_setting(bool on)
{
    // Blocking signals keeps a value set from outside from coming back through
    // copy_setting_changed.
    const QSignalBlocker quiet(Check1);
    Check1->setChecked(on);
}

void F_picture::connect_handlers()
{
    // The drive list starts at the drive of the process's current folder.
    Drive1->setCurrentIndex(std::max(0, store::drive_of(QDir::currentPath(), drives_)));

    connect(Drive1, &QComboBox::currentIndexChanged, this, &F_picture::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this, &F_picture::Dir1_activated);
    // The thumbnail mark follows the file list, with an empty name when no item is current.
    connect(File1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        List2->mark(current ? current->text() : QString());
        if (current)
            File1_Click();
    });
    // A click on the file already chosen changes no item but is a click all the
    // same: after a registration it shows the picture and its name again.
    File1->viewport()->installEventFilter(this);
    // A click on a different item already ran File1_Click through currentItemChanged; this handles
    // only a click on the item that was current at the press.
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item && item == chosen_at_press_)
            File1_Click();
    });
    connect(Command1, &QPushButton::clicked, this, &F_picture::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_picture::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_picture::Command3_Click);
}

void F_picture::Form_Load()
{
    store::picker_values& run = store::picker_run();
    setWindowTitle(opening_caption);
    // Opens over the owner's top-left corner.
    if (parentWidget())
        move(parentWidget()->pos());
    // previous_drive is recorded before the saved drive is restored, because that restore runs
    // Drive1_Change, which falls back to previous_drive on failure.
    previous_drive = Drive1->currentIndex();
    // A saved drive outside the combo's range is ignored.
    if (run.picker_saved_drive && *run.picker_saved_drive >= 0 && *run.picker_saved_drive < Drive1->count())
        Drive1->setCurrentIndex(*run.picker_saved_drive);

    // A remembered folder that is gone opens at the nearest folder still there.
    QString folder = run.picker_saved_folder.isEmpty()
                         ? store::drive_folder(Drive1->currentIndex(), drives_, QDir::currentPath())
                         : run.picker_saved_folder;
    // nearest_existing_folder runs on the remembered folder and on the drive folder alike.
    folder = store::nearest_existing_folder(folder);
    // If the folder cannot be opened, the root is tried; when Drive1_Change already opened the
    // same folder, set_dir_path returns at once.
    if (!set_dir_path(folder))
        set_dir_path(QDir::rootPath());
    // The dialog opens with no title and no preview.
    Text1->clear();
    clear_preview();
}

void F_picture::Drive1_Change()
{
    store::picker_values& run = store::picker_run();
    const int position = Drive1->currentIndex();
    // The index can be −1 when the combo is empty.
    if (position < 0 || size_t(position) >= drives_.size())
        return;
    // A saved folder is reused only when it lies on the drive now chosen; otherwise the drive's
    // own folder is used.
    const bool saved_on_drive =
        !run.picker_saved_folder.isEmpty() && store::drive_of(run.picker_saved_folder, drives_) == position;
    const QString folder = saved_on_drive ? run.picker_saved_folder
                                          : store::drive_folder(position, drives_, QDir::currentPath());
    // A drive whose root cannot be opened is refused before its folder is tried.
    if (!store::folder_can_be_opened(drives_[size_t(position)].root) || !set_dir_path(folder)) {
        platform::beep();
        platform::message(this, drive_not_ready);
        // Choosing the previous drive again runs a drive change for it.
        if (previous_drive >= 0)
            Drive1->setCurrentIndex(previous_drive);
    }
    // After a revert, the nested change for the previous drive has already run, so this stores the
    // drive now shown.
    previous_drive = Drive1->currentIndex();
    // The drive is stored for the next opening of the dialog.
    run.picker_saved_drive = previous_drive;
}

bool F_picture::set_dir_path(const QString& folder)
{
    // An empty or unopenable folder is refused without touching the lists.
    if (folder.isEmpty() || !store::folder_can_be_opened(folder))
        return false;
    // Paths are compared cleaned and absolute: "/home/x/../y" becomes "/home/y", and asking again
    // for the folder already shown returns true without reading it again.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (path == dir_path_)
        return true;
    dir_path_ = path;
    fill_folder_list();
    Dir1_Change();
    return true;
}

void F_picture::fill_folder_list()
{
    // The chain starts at the chosen drive's root, or at "/" for a folder off that drive.
    const int position = Drive1->currentIndex();
    QStringList chain;
    // With no valid drive the chain stays empty, so the check below never indexes drives_ out of
    // range.
    if (position >= 0 && size_t(position) < drives_.size())
        chain = store::folder_chain(drives_[size_t(position)].root, dir_path_);
    if (chain.isEmpty() || chain.first() != drives_[size_t(position)].root)
        chain = store::folder_chain(QDir::rootPath(), dir_path_);

    Dir1->clear();
    const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirIcon);
    const QString indent = QStringLiteral("  ");
    QListWidgetItem* current = nullptr;
    // Ancestors are indented two spaces per level, and each item keeps its full path for
    // Dir1_activated. For the chain "/", "/home", "/home/u", the items are "/", "  home" and "
    // u".
    for (int level = 0; level < chain.size(); ++level) {
        const QString& f = chain[level];
        const QString name = level == 0 ? f : QFileInfo(f).fileName();
        current = new QListWidgetItem(open_icon, indent.repeated(level) + name, Dir1);
        current->setData(Qt::UserRole, f);
    }
    // Subfolders are indented one level past the last ancestor; their full paths join dir_path_
    // and the name.
    for (const QString& sub : store::sub_folders(dir_path_)) {
        auto* item = new QListWidgetItem(closed_icon, indent.repeated(int(chain.size())) + sub, Dir1);
        item->setData(Qt::UserRole, store::with_separator(dir_path_) + sub);
    }
    // The deepest ancestor, the folder shown, becomes current.
    Dir1->setCurrentItem(current);
}

void F_picture::keyPressEvent(QKeyEvent* e)
{
    if (!enter_presses_focused_button(this, e))
        QDialog::keyPressEvent(e);
}

bool F_picture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == File1->viewport() && event->type() == QEvent::MouseButtonPress)
        chosen_at_press_ = File1->currentItem();
    return QDialog::eventFilter(watched, event);
}

void F_picture::Dir1_activated(QListWidgetItem* item)
{
    // The item's full path, set in fill_folder_list, is what is opened, not the indented text.
    const QString folder = item->data(Qt::UserRole).toString();
    if (!set_dir_path(folder)) {
        platform::beep();
        platform::message(this, folder_not_opened);
    }
}

void F_picture::Dir1_Change()
{
    read_file_list();
    store::picker_values& run = store::picker_run();
    // Both the folder for registering and the one remembered for the next opening end with a
    // separator.
    run.picker_folder = store::with_separator(dir_path_);
    run.picker_saved_folder = run.picker_folder;
}

void F_picture::read_file_list()
{
    // While the list is refilled, currentItemChanged is kept quiet, so File1_Click does not run
    // for items being added.
    const QSignalBlocker block(File1);
    // clear() deletes the old items, so the pointer kept at the last press must not outlive them.
    chosen_at_press_ = nullptr;
    File1->clear();
    File1->addItems(store::folder_files(dir_path_));
    // No file is chosen after a new listing.
    File1->setCurrentRow(-1);
    List2->show_folder(dir_path_, store::folder_files(dir_path_));
}

// A thumbnail chosen chooses its file in the file list, as a click there does.
void F_picture::thumbnail_chosen(const QString& name)
{
    const QList<QListWidgetItem*> found = File1->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // Choosing the item that is already current emits no change, so File1_Click is called
    // directly.
    if (File1->currentItem() == found.first())
        File1_Click();
    else
        File1->setCurrentItem(found.first());
}

QString F_picture::chosen_name() const
{
    const QListWidgetItem* item = File1->currentItem();
    // Empty when no file is chosen; check_register and Command3_Click rely on that.
    return item ? item->text() : QString();
}

void F_picture::File1_Click()
{
    const QString name = chosen_name();
    // Names that are not picture names are ignored; the preview and the title stay as they were.
    if (!store::is_picture_name(name))
        return;
    store::picker_values& run = store::picker_run();
    run.picker_folder = store::with_separator(dir_path_);
    const QString path = run.picker_folder + name;
    // A file removed since the listing is reported by gone, and nothing is shown.
    if (gone(path))
        return;
    show_preview(path);
    // The title box starts as the file name, which the user may edit before 登録.
    Text1->setText(name);
    setWindowTitle(file_date_caption + store::general_date_time(QFileInfo(path).lastModified()));
}

bool F_picture::gone(const QString& path)
{
    if (QFileInfo(path).isFile())
        return false;
    // Removed by another program since the list was read: say so and list the
    // folder again once the list's own signal has finished.
    clear_preview();
    // The path is shown with the platform's separators.
    platform::message(this, messages::picture_missing(QDir::toNativeSeparators(path)), store::program_title);
    // Queued, so the list is not cleared while its own click or change signal is still being
    // delivered.
    QMetaObject::invokeMethod(this, [this] { read_file_list(); }, Qt::QueuedConnection);
    return true;
}

// A file that cannot be read as a picture shows no preview; 登録 says why.
void F_picture::show_preview(const QString& path)
{
    // Fits the picture into the bounds given by geometry::picker_preview_width and
    // picker_preview_height; the result arrives through changed and place_preview.
    Image1_picture->show(path, geometry::picker_preview_width, geometry::picker_preview_height, false);
}

void F_picture::place_preview()
{
    const geometry::fitted f = Image1_picture->size();
    // Nothing shown, or a fitted width of zero, hides the label.
    if (!Image1_picture->shown() || f.width <= 0) {
        Image1->hide();
        return;
    }
    const int frame = Image1->frameWidth();
    // The label sits at preview_left and the top of the window, sized to the fitted picture plus
    // its frame on both sides; a 1-pixel frame adds 2 pixels each way.
    Image1->setGeometry(twips::to_px(preview_left), 0, twips::to_px(f.width) + 2 * frame,
                        twips::to_px(f.height) + 2 * frame);
    Image1->show();
}

void F_picture::clear_preview() { Image1_picture->clear(); }

bool F_picture::preview_shown() const { return Image1_picture->shown(); }

void F_picture::Command1_Click() { QDialog::reject(); }

// Esc and the window's close go through Command1_Click.
void F_picture::reject() { Command1_Click(); }

void F_picture::Command2_Click()
{
    const QString title = Text1->text();
    const QString folder = store::picker_run().picker_folder;
    const QString path = folder + chosen_name();
    const store::register_check check = store::check_register(
        title, folder, chosen_name(), listed_, [](const QString& p) { return pictures::natural_size(p).isValid(); });
    switch (check.refusal) {
    case store::register_refusal::none:
        break;
    // The refusals that concern the title move the focus back to the title box.
    case store::register_refusal::no_title:
        platform::message(this, no_title);
        Text1->setFocus();
        return;
    case store::register_refusal::no_picture:
        platform::message(this, no_picture);
        return;
    case store::register_refusal::list_full:
        return tell(list_full);
    case store::register_refusal::missing:
        // gone reports the missing file and lists the folder again.
        gone(path);
        return;
    case store::register_refusal::not_a_picture:
        return tell(not_a_picture.arg(QDir::toNativeSeparators(path)));
    case store::register_refusal::line_break:
        return tell(line_break_in_path);
    case store::register_refusal::unmappable_path:
        return tell(store::unmappable_message(QStringLiteral("画像のファイル名"), check.unmappable));
    case store::register_refusal::unmappable_title:
        tell(store::unmappable_message(QStringLiteral("画像のタイトル"), check.unmappable));
        Text1->setFocus();
        return;
    }
    // The count grows with each registration, so the next check_register call sees it.
    ++listed_;
    emit registered({path, title});
    // After registering, the preview and title are cleared and the file list takes the focus,
    // ready for the next file.
    clear_preview();
    Text1->clear();
    File1->setFocus();
}

void F_picture::tell(const QString& text) { platform::message(this, text, store::program_title); }

void F_picture::Command3_Click()
{
    // A chosen file without a picture name shows nothing (the preview may
    // still be the previous picture's), so it is never what the user means:
    // say so rather than ask about a deletion that will not happen.
    const QString name = chosen_name();
    if (!name.isEmpty() && !store::is_picture_name(name)) {
        platform::message(this, QStringLiteral("「%1」は画像ファイルではないので削除しません。").arg(name),
                          store::program_title);
        return;
    }
    // With no file chosen the question is still asked, and a yes then ends at the empty-name
    // check.
    if (platform::ask_yes_no(this, delete_question, store::program_title, false) != platform::answer::yes)
        return;
    if (name.isEmpty())
        return;
    // The file is deleted from the folder recorded by the last File1_Click or Dir1_Change.
    switch (store::delete_picture_file(store::picker_run().picker_folder + name)) {
    case store::delete_outcome::refused:
        platform::beep();
        platform::message(this, cannot_delete, store::program_title);
        return;
    // A failed outcome ends here without a further message from this dialog.
    case store::delete_outcome::failed:
        return;
    case store::delete_outcome::deleted:
        break;
    }
    // After a deletion the preview is cleared, the folder is read again, and the window title no
    // longer shows the deleted file's date.
    clear_preview();
    read_file_list();
    setWindowTitle(store::program_title);
}
