/*
 * Builds the photo import window at fixed twip positions, hands folder reading to photo_reading,
 * and turns the scan result into proposals through store::import::propose. The user edits the
 * current proposal through Text2, Combo1 and Combo2, which write straight back into proposals_;
 * showing_ keeps show_proposal's own control updates from counting as edits. 登録 queues the
 * proposals that register and saves one per event-loop turn through opening_.register_proposal,
 * then drops the registered ones from proposals_ and refills the list. Thumbnails arrive later and
 * are matched to List2's items by the path each item keeps under Qt::UserRole.
 */
#include "import/f_torikomi.h"

#include "app/platform.h"
#include "app/twips.h"
#include "import/photo_reading.h"
#include "pictures/thumbnails.h"
#include "store/files/data_files.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/picture_copies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

using store::import::photo;
using store::import::proposal;

namespace {

const QString caption = QStringLiteral("写真からメモを作る");
const QString folder_label = QStringLiteral("写真のフォルダ(&F)");
const QString browse_caption = QStringLiteral("参照(&B)...");
const QString subfolders_caption = QStringLiteral("サブフォルダの写真も読む(&S)");
const QString read_caption = QStringLiteral("読み込み(&R)");
const QString stop_caption = QStringLiteral("中止");
const QString merge_caption = QStringLiteral("下のメモと一つにする(&M)");
const QString register_caption = QStringLiteral("登録");
const QString close_caption = QStringLiteral("閉じる");
const QString choose_caption = QStringLiteral("写真のフォルダ");
const QString first_text = QStringLiteral("写真のあるフォルダを指定して、読み込みを押して下さい。");
const QString reading_text = QStringLiteral("写真を読んでいます。");
const QString reading_stopped = QStringLiteral("読み込みを中止しました。");
const QString no_folder = QStringLiteral("フォルダがありません。\n%1");
const QString no_photos = QStringLiteral("このフォルダには写真がありません。");
const QString read_text = QStringLiteral("写真%1枚をメモ%2件にまとめました。新しい写真は%3枚です。");
const QString known_text = QStringLiteral("登録済みの写真%1枚は外してあります。");
const QString nothing_to_register = QStringLiteral("登録するメモがありません。");
const QString registered_text = QStringLiteral("メモを%1件登録しました。");
const QString stopped_text = QStringLiteral("登録を中止しました。メモを%1件登録しました。");
const QString known_mark = QStringLiteral("（登録済み）");

const QString help_window = QStringLiteral("写真を日ごとのメモにまとめて登録する画面です。");
const QString help_folder = QStringLiteral("写真のあるフォルダを指定します。");
const QString help_subfolders = QStringLiteral("フォルダの中のフォルダの写真も読みます。");
const QString help_read = QStringLiteral("フォルダの写真を読んで、日ごとのメモにまとめます。");
const QString help_stop = QStringLiteral("読み込みや登録を中止します。登録が済んだメモは残ります。");
const QString help_list = QStringLiteral("チェックを外した日はメモにしません。");
const QString help_title = QStringLiteral("メモのタイトルです。");
const QString help_bunrui1 = QStringLiteral("メモの分類１を選んで下さい。");
const QString help_bunrui2 = QStringLiteral("メモの分類２を選んで下さい。");
const QString help_photos = QStringLiteral("撮った順の写真です。チェックを外した写真はメモに入れません。");
const QString help_merge = QStringLiteral("選んだメモと、その下のメモを一つのメモにします。");
const QString help_register = QStringLiteral("チェックしたメモを登録します。");
const QString help_close = QStringLiteral("この画面を閉じます。");

// The window's size in twips; the constructor turns it into pixels through twips::client_width_px
// and client_height_px.
constexpr double own_width = 10320;
constexpr double own_height = 7800;

// Sets the object name and the accessible name, then returns the control, so creating and naming
// fit in one expression.
template <class T> T* named(T* control, const char* name, const QString& accessible_name)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessible_name);
    return control;
}


// Drops an access-key suffix by cutting four characters from "(&". For example, "読み込み(&R)" becomes
// "読み込み". Text without "(&" comes back unchanged, and anything after those four characters is
// kept.
QString without_access_key(const QString& text)
{
    QString t = text;
    const int at = t.indexOf(QStringLiteral("(&"));
    return at >= 0 ? t.left(at) + t.mid(at + 4) : t;
}

// The buddy makes the label's access key move focus to its control. The label's accessible name
// has the key removed.
QLabel* label_for(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = named(new QLabel(text, parent), name, without_access_key(text));
    l->setBuddy(buddy);
    return l;
}

} // namespace

// reading_ and thumbnails_ are created before connect_handlers connects them. The build_* calls
// come before the help table, because the table refers to the controls they create.
F_torikomi::F_torikomi(QWidget* owner, import_opening opening, pictures::thumbnail_cache& thumbnails,
                       const help_line& help)
    : QDialog(owner), opening_(std::move(opening)), help_(help)
{
    set_up_dialog(this, "F_torikomi", QColor(255, 224, 192));
    setWindowTitle(caption);
    setFont(gothic_font(11.25));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    reading_ = new photo_reading(this);
    thumbnails_ = new pictures::thumbnail_loader(thumbnails, this);
    build_folder_row();
    build_proposal_area();
    build_buttons();
    connect_handlers();
    auto* hovers = new help_texts(this, help_, help_texts::on_enter | help_texts::on_focus);
    // Command3 shares the folder's help text, since browsing is another way to fill in the folder.
    const std::pair<QWidget*, QString> texts[] = {
        {this, help_window},       {Text1, help_folder},   {Command3, help_folder}, {Check1, help_subfolders},
        {Command4, help_read},     {Command5, help_stop},  {List1, help_list},      {Text2, help_title},
        {Combo1, help_bunrui1},    {Combo2, help_bunrui2}, {List2, help_photos},    {Command6, help_merge},
        {Command1, help_register}, {Command2, help_close}};
    for (const auto& [w, text] : texts)
        hovers->add(w, text);
    // The folder box starts at the user's Pictures location, written with native separators.
    Text1->setText(QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    // Starts idle: 中止 is disabled and the progress bar is hidden.
    set_working(false);
    Text1->setFocus();
    if (owner)
        twips::centre_over(this, owner);
}

F_torikomi::~F_torikomi() = default;

void F_torikomi::build_folder_row()
{
    Text1 = named(new QLineEdit(this), "Text1", without_access_key(folder_label));
    Label1 = label_for(this, "Label1", folder_label, Text1);
    twips::place(Label1, 120, 180, 1800, 330);
    twips::place(Text1, 1980, 120, 5280, 390);
    Command3 = named(new QPushButton(browse_caption, this), "Command3", QStringLiteral("参照..."));
    twips::place(Command3, 7380, 120, 1320, 390);
    Command4 = named(new QPushButton(read_caption, this), "Command4", without_access_key(read_caption));
    twips::place(Command4, 8820, 120, 1380, 390);
    Check1 = named(new QCheckBox(subfolders_caption, this), "Check1", without_access_key(subfolders_caption));
    twips::place(Check1, 1980, 600, 4080, 360);
    // Shows done and total, for example "12 / 40".
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1", QStringLiteral("進み具合"));
    ProgressBar1->setFormat(QStringLiteral("%v / %m"));
    twips::place(ProgressBar1, 6120, 600, 2580, 360);
    Command5 = named(new QPushButton(stop_caption, this), "Command5", stop_caption);
    twips::place(Command5, 8820, 570, 1380, 390);
    Label2 = named(new QLabel(first_text, this), "Label2", QStringLiteral("読み込みの結果"));
    Label2->setWordWrap(true);
    twips::place(Label2, 120, 1050, 10080, 600);
}

void F_torikomi::build_proposal_area()
{
    List1 = named(new QListWidget(this), "List1", QStringLiteral("メモにする日"));
    twips::place(List1, 120, 1740, 4320, 4560);
    Text2 = named(new QLineEdit(this), "Text2", QStringLiteral("ﾀｲﾄﾙ"));
    Label3 = label_for(this, "Label3", QStringLiteral("ﾀｲﾄﾙ(&T)"), Text2);
    twips::place(Label3, 4560, 1800, 900, 330);
    twips::place(Text2, 5520, 1740, 4680, 390);
    Combo1 = named(new QComboBox(this), "Combo1", QStringLiteral("分類1"));
    Label4 = label_for(this, "Label4", QStringLiteral("分類1"), Combo1);
    twips::place(Label4, 4560, 2280, 900, 330);
    twips::place(Combo1, 5520, 2220, 4680, 345);
    Combo2 = named(new QComboBox(this), "Combo2", QStringLiteral("分類2"));
    Label5 = label_for(this, "Label5", QStringLiteral("分類2"), Combo2);
    twips::place(Label5, 4560, 2700, 900, 330);
    twips::place(Combo2, 5520, 2640, 4680, 345);
    // Each proposal's categories later default to item 0 of these lists, as set in reading_done.
    Combo1->addItems(opening_.bunrui1_names);
    Combo2->addItems(opening_.bunrui2_names);
    List2 = named(new QListWidget(this), "List2", QStringLiteral("メモに入れる写真"));
    // Static movement stops the user from dragging thumbnails, so a row in List2 stays the index
    // of that photo in the proposal, which photo_ticked relies on.
    List2->setViewMode(QListView::IconMode);
    List2->setIconSize(QSize(pictures::thumbnail_side, pictures::thumbnail_side));
    List2->setResizeMode(QListView::Adjust);
    List2->setMovement(QListView::Static);
    List2->setWordWrap(true);
    twips::place(List2, 4560, 3120, 5640, 3180);
}

void F_torikomi::build_buttons()
{
    Command6 = named(new QPushButton(merge_caption, this), "Command6", without_access_key(merge_caption));
    twips::place(Command6, 120, 6420, 3240, 435);
    Command1 = named(new QPushButton(register_caption, this), "Command1", register_caption);
    twips::place(Command1, 5940, 6420, 2055, 435);
    Command2 = named(new QPushButton(close_caption, this), "Command2", close_caption);
    twips::place(Command2, 8145, 6420, 2055, 435);
    // The check box starts from the setting stored under the notebook's folder.
    Check2 = named(new QCheckBox(store::copy_setting_caption, this), "Check2", store::copy_setting_caption);
    twips::place(Check2, 120, 6960, 6000, 360);
    Check2->setChecked(store::load_copy_setting(opening_.app_dir));
    // Tab order runs from the folder row, through the list and the editing controls, down to the
    // bottom row.
    setTabOrder(Text1, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Check1);
    setTabOrder(Check1, Command5);
    setTabOrder(Command5, List1);
    setTabOrder(List1, Text2);
    setTabOrder(Text2, Combo1);
    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, List2);
    setTabOrder(List2, Command6);
    setTabOrder(Command6, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Check2);
}

void F_torikomi::connect_handlers()
{
    connect(Command1, &QPushButton::clicked, this, &F_torikomi::Command1_Click);
    connect(Check2, &QCheckBox::clicked, this, &F_torikomi::Check2_Click);
    connect(Command2, &QPushButton::clicked, this, &F_torikomi::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_torikomi::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &F_torikomi::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &F_torikomi::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &F_torikomi::Command6_Click);
    connect(List1, &QListWidget::currentRowChanged, this, &F_torikomi::List1_Click);
    connect(List1, &QListWidget::itemChanged, this, &F_torikomi::proposal_ticked);
    connect(List2, &QListWidget::itemChanged, this, &F_torikomi::photo_ticked);
    // textEdited fires only on typing, not on show_proposal's setText, so no showing_ check is
    // needed. The list entry is redrawn so it shows the new title.
    connect(Text2, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (current() < 0)
            return;
        proposals_[size_t(current())].title = t;
        List1->item(current())->setText(entry_text(proposals_[size_t(current())]));
    });
    // currentTextChanged also fires when show_proposal calls setCurrentIndex. showing_ keeps that
    // from being stored, for example an empty text when findText finds no match.
    connect(Combo1, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!showing_ && current() >= 0)
            proposals_[size_t(current())].bunrui1 = t;
    });
    connect(Combo2, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!showing_ && current() >= 0)
            proposals_[size_t(current())].bunrui2 = t;
    });
    // The range is set on every step because the total is known only once reading has begun;
    // Command4_Click starts it at 0..0, a busy indicator.
    connect(reading_, &photo_reading::progress, this, [this](int done, int total) {
        ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(done);
    });
    connect(reading_, &photo_reading::finished, this, &F_torikomi::reading_done);
    // Gathering starts as soon as the window opens, so it can run while the user picks a folder.
    prepare_reading();
    connect(thumbnails_, &pictures::thumbnail_loader::thumbnail_ready, this, &F_torikomi::thumbnail_ready);
}

// The notebook's pictures are gathered while the user picks a folder.
void F_torikomi::prepare_reading()
{
    // Without a memo_numbers function nothing is gathered here.
    if (opening_.memo_numbers)
        reading_->prepare(opening_.app_dir, opening_.memo_numbers());
}

bool F_torikomi::pictures_gathered() const { return reading_->prepared(); }

bool F_torikomi::busy() const { return reading_->running() || registering_; }

// Returns -1 when no row is current, or when List1 has more rows than proposals_.
int F_torikomi::current() const
{
    const int k = List1->currentRow();
    return k >= 0 && size_t(k) < proposals_.size() ? k : -1;
}

// Close, Check2 and 中止 stay usable during work; Command2_Click turns a close into 中止 while busy.
void F_torikomi::set_working(bool working)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, Command3, Check1, Command4, List1, Text2, Combo1,
                                                       Combo2, List2, Command6, Command1})
        w->setEnabled(!working);
    Command5->setEnabled(working);
    ProgressBar1->setVisible(working);
}

void F_torikomi::Command3_Click()
{
    // Browsing starts at whatever folder is typed in. A cancelled dialog returns an empty string
    // and leaves the text unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(this, choose_caption, Text1->text());
    if (!chosen.isEmpty())
        Text1->setText(QDir::toNativeSeparators(chosen));
}

void F_torikomi::Command4_Click()
{
    // Trims the text and converts it to Qt separators before checking it. The message quotes the
    // text as the user typed it.
    const QString folder = QDir::fromNativeSeparators(Text1->text().trimmed());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        platform::message(this, no_folder.arg(Text1->text()), store::program_title);
        Text1->setFocus();
        return;
    }
    // folder_ is kept absolute and cleaned, because reading_done later passes it to propose.
    folder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Cancels thumbnails still pending for the old proposals before their lists are cleared.
    thumbnails_->cancel();
    proposals_.clear();
    List1->clear();
    List2->clear();
    Label2->setText(reading_text);
    ProgressBar1->setRange(0, 0);
    set_working(true);
    // The memo numbers are read now; photo_reading::start uses them only when no gathering was
    // prepared.
    reading_->start(folder_, Check1->isChecked(), opening_.app_dir,
                    opening_.memo_numbers ? opening_.memo_numbers() : QStringList());
}

void F_torikomi::reading_done(const store::import::scan_result& result, bool stopped)
{
    // A stopped read leaves the lists empty, since Command4_Click cleared them.
    set_working(false);
    if (stopped) {
        Label2->setText(reading_stopped);
        return;
    }
    // Every new proposal takes the first entry of each category list.
    proposals_ = store::import::propose(result.photos, folder_);
    for (proposal& p : proposals_) {
        p.bunrui1 = Combo1->itemText(0);
        p.bunrui2 = Combo2->itemText(0);
    }
    const int photos = int(result.photos.size());
    const int known = int(std::count_if(result.photos.begin(), result.photos.end(), [](const photo& p) {
        return p.known;
    }));
    // For example, 40 photos in 3 proposals with 5 known gives "写真40枚をメモ3件にまとめました。新しい写真は35枚です。"
    // followed by "登録済みの写真5枚は外してあります。".
    QString text = photos == 0 ? no_photos : read_text.arg(photos).arg(proposals_.size()).arg(photos - known);
    if (known > 0)
        text += known_text.arg(known);
    Label2->setText(text);
    fill_list();
    // Damaged files are reported after the list is filled, so the proposals are visible behind the
    // message.
    if (!result.damaged.isEmpty())
        platform::message(this, store::import::damaged_message(result.damaged), store::program_title);
    List1->setFocus();
}

QString F_torikomi::entry_text(const proposal& p) const
{
    // Date, photo count and title, separated by two spaces.
    return QStringLiteral("%1  %2枚  %3").arg(p.date).arg(p.photos.size()).arg(p.title);
}

void F_torikomi::fill_list()
{
    {
        // Items being made are no user's ticks, and no proposal is shown meanwhile.
        const QSignalBlocker block(List1);
        List1->clear();
        for (const proposal& p : proposals_) {
            auto* item = new QListWidgetItem(entry_text(p), List1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(p.ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Signals are running again here. setCurrentRow(0) changes the row from the cleared -1, which
    // fires currentRowChanged, then List1_Click, then show_proposal(0).
    if (!proposals_.empty())
        List1->setCurrentRow(0);
    else
        show_proposal(-1);
}

void F_torikomi::List1_Click() { show_proposal(current()); }

void F_torikomi::show_proposal(int k)
{
    // setCheckState on the new items emits itemChanged; showing_ makes photo_ticked ignore those.
    showing_ = true;
    List2->clear();
    QStringList paths;
    if (k >= 0) {
        const proposal& p = proposals_[size_t(k)];
        Text2->setText(p.title);
        Combo1->setCurrentIndex(Combo1->findText(p.bunrui1));
        Combo2->setCurrentIndex(Combo2->findText(p.bunrui2));
        for (const photo& x : p.photos) {
            // For example "IMG_0001.JPG\n9:05": the file name over the time taken, with the
            // registered mark added when the photo is known.
            QString text = QFileInfo(x.path).fileName() + QLatin1Char('\n') + x.taken.toString(QStringLiteral("H:mm"));
            if (x.known)
                text += known_mark;
            auto* item = new QListWidgetItem(text, List2);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(x.ticked ? Qt::Checked : Qt::Unchecked);
            // The path lets thumbnail_ready find this item.
            item->setData(Qt::UserRole, x.path);
            // Leaves room for two lines of text under the thumbnail.
            item->setSizeHint(QSize(pictures::thumbnail_side + 24, pictures::thumbnail_side + 48));
            paths << x.path;
        }
    } else {
        Text2->clear();
    }
    showing_ = false;
    // Thumbnails are requested only after the items exist, so each one that arrives has an item to
    // land on.
    thumbnails_->request(paths, List2->devicePixelRatioF());
}

void F_torikomi::thumbnail_ready(const QString& path, const QImage& image)
{
    // Every item is checked against the path. A thumbnail for a proposal no longer shown matches
    // nothing and is dropped, and a null image leaves the item without an icon.
    for (int i = 0; i < List2->count(); ++i) {
        QListWidgetItem* item = List2->item(i);
        if (item->data(Qt::UserRole).toString() == path && !image.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void F_torikomi::proposal_ticked(QListWidgetItem* item)
{
    // Edits are ignored while showing_ is set, and rows outside proposals_ are ignored too.
    const int k = List1->row(item);
    if (showing_ || k < 0 || size_t(k) >= proposals_.size())
        return;
    proposals_[size_t(k)].ticked = item->checkState() == Qt::Checked;
}

void F_torikomi::photo_ticked(QListWidgetItem* item)
{
    const int k = current();
    // The List2 row is the photo's index, because show_proposal adds the items in the proposal's
    // photo order.
    const int i = List2->row(item);
    if (showing_ || k < 0 || i < 0)
        return;
    proposals_[size_t(k)].photos[size_t(i)].ticked = item->checkState() == Qt::Checked;
}

void F_torikomi::Command6_Click()
{
    const int k = current();
    // A non-empty return is the reason the merge was refused, and proposals_ is left as it was.
    const QString refusal = store::import::merge_with_next(proposals_, k);
    if (!refusal.isEmpty()) {
        platform::message(this, refusal, store::program_title);
        return;
    }
    fill_list();
    // fill_list moves the selection to row 0, so this returns it to the merged proposal.
    List1->setCurrentRow(k);
}

void F_torikomi::Command1_Click()
{
    queue_.clear();
    // The queue holds indexes in ascending order, which registering_done relies on when it erases.
    for (size_t k = 0; k < proposals_.size(); ++k)
        if (proposals_[k].registers())
            queue_.push_back(int(k));
    if (queue_.empty()) {
        platform::message(this, nothing_to_register, store::program_title);
        return;
    }
    next_ = 0;
    registered_ = 0;
    stop_ = false;
    registering_ = true;
    ProgressBar1->setRange(0, int(queue_.size()));
    ProgressBar1->setValue(0);
    set_working(true);
    // Deferred, so the window repaints with the controls disabled before the first save.
    QTimer::singleShot(0, this, &F_torikomi::register_next);
}

// One memo a turn of the event loop: each is saved whole, and 中止 is heard
// between two of them.
void F_torikomi::register_next()
{
    if (stop_ || next_ >= queue_.size())
        return registering_done();
    const store::save_result r = opening_.register_proposal(proposals_[size_t(queue_[next_])]);
    // A failed save is not counted. next_ stays on it, so registering_done treats the run as
    // stopped and keeps this proposal and the ones after it.
    if (!r.ok) {
        platform::message(this, r.message, r.title);
        return registering_done();
    }
    ++next_;
    ++registered_;
    ProgressBar1->setValue(int(next_));
    emit memo_registered(registered_);
    QTimer::singleShot(0, this, &F_torikomi::register_next);
}

void F_torikomi::registering_done()
{
    registering_ = false;
    // True when 中止 or a failure left queued proposals unregistered.
    const bool stopped = next_ < queue_.size();
    // What was registered leaves the proposals, so that 登録 again cannot store it twice.
    for (size_t i = next_; i-- > 0;)
        proposals_.erase(proposals_.begin() + queue_[i]);
    set_working(false);
    fill_list();
    if (registered_ > 0) {
        emit memos_registered(registered_);
        // Gathering again lets the next scan mark the photos just registered as known.
        prepare_reading();
    }
    platform::message(this, (stopped ? stopped_text : registered_text).arg(registered_), store::program_title);
    // The window closes only after the whole queue is registered.
    if (!stopped)
        accept();
}

void F_torikomi::Command5_Click()
{
    // stop_ is read at the next register_next, so the memo being saved finishes first.
    if (registering_)
        stop_ = true;
    else
        reading_->stop();
}

void F_torikomi::Command2_Click()
{
    // While busy, closing acts as 中止 and the window stays open.
    if (busy())
        return Command5_Click();
    thumbnails_->cancel();
    QDialog::reject();
}

// Esc and the title bar's close button take the same path as 閉じる.
void F_torikomi::reject() { Command2_Click(); }

void F_torikomi::Check2_Click()
{
    // The setting is saved at once, not when the window closes.
    const store::result r = store::save_copy_setting(opening_.app_dir, Check2->isChecked());
    if (!r.ok)
        platform::message(this, r.error, store::program_title);
}
