/*
 * Runs the dialog that finds missing pictures, with three kinds of background job: a scan of the
 * image lists, a count of what one proposed mapping would find, and a search of folder trees. Each
 * job runs under QtConcurrent on copies of its inputs, has its own work_control kept in controls_,
 * and keeps its future in running_; a watcher hands the result back on the GUI thread to
 * scan_done, count_done or search_done. The constructor starts the scan. Picking a folder or a
 * proposal fills the 元のフォルダ and 今の場所 boxes and starts a count. The count decides whether 対応を保存 may
 * write the path map, and saving starts a fresh scan. The flags scanning_, counting_ and
 * searching_ decide which controls are enabled.
 */
#include "missing_pictures/f_sagasu.h"

#include "app/platform.h"
#include "app/twips.h"
#include "app/window_kit.h"
#include "missing_pictures/f_folder.h"
#include "missing_pictures/sagasu_controls.h"
#include "store/files/data_files.h"
#include "store/pictures/path_map.h"
#include "store/pictures/relink.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

using sagasu_controls::count_item;
using sagasu_controls::new_edit;
using sagasu_controls::new_label;
using sagasu_controls::new_list;

const QString F_sagasu::menu_caption = QStringLiteral("見つからない画像を探す(&M)");

namespace {

// Window texts, used as they are; where they hold %1, %2 or %3, the arg calls below fill them in
// that order.
const QString caption = QStringLiteral("見つからない画像を探します。");
const QString stop_caption = QStringLiteral("中止");
const QString progress_name = QStringLiteral("進み具合");
const QString folders_label = QStringLiteral("見つからない画像のあるフォルダ（画像リストに記録されている場所）");
const QString folder_header = QStringLiteral("フォルダ");
const QString count_header = QStringLiteral("枚数");
const QString from_label = QStringLiteral("元のフォルダ");
const QString up_caption = QStringLiteral("一つ上");
const QString to_label = QStringLiteral("今の場所");
const QString choose_to_caption = QStringLiteral("今の場所を選ぶ");
const QString keep_caption = QStringLiteral("対応を保存");
const QString count_name = QStringLiteral("この対応で見つかる画像");
const QString tree_label = QStringLiteral("探す場所");
const QString choose_tree_caption = QStringLiteral("探す場所を選ぶ");
const QString search_caption = QStringLiteral("ﾌｧｲﾙ名で探す");
const QString proposals_label = QStringLiteral("対応の候補（同じ名前のファイルが見つかった場所）");
const QString size_search_caption = QStringLiteral("名前と大きさで探す…");
const QString close_caption = QStringLiteral("閉じる");

const QString help_window = QStringLiteral("見つからない画像の場所を探しています。");
const QString help_stop = QStringLiteral("画像リストの確認や、ﾌｧｲﾙ名での検索を中止します。");
const QString help_folders = QStringLiteral("クリックしたフォルダを、元のフォルダにします。");
const QString help_from = QStringLiteral("画像リストに記録されているフォルダです。");
const QString help_up = QStringLiteral("元のフォルダを、一つ上のフォルダにします。");
const QString help_to = QStringLiteral("元のフォルダの画像が、今あるフォルダです。");
const QString help_choose_to = QStringLiteral("元のフォルダの画像が今あるフォルダを選択します。");
const QString help_keep = QStringLiteral("元のフォルダの画像を、今の場所から表示します。(画像リストは変更しません)");
const QString help_tree = QStringLiteral("ﾌｧｲﾙ名で探すときに、探し始めるフォルダです。");
const QString help_choose_tree = QStringLiteral("ﾌｧｲﾙ名で探し始めるフォルダを選択します。");
const QString help_search = QStringLiteral("見つからない画像と同じ名前のﾌｧｲﾙを、探す場所の中から探します。");
const QString help_size_search =
    QStringLiteral("見つからない画像と同じ名前のﾌｧｲﾙを、選んだフォルダ(いくつでも)の中から探します。"
                   "同じ名前のﾌｧｲﾙが何か所にもあるときは、同じフォルダの画像がいちばん多く見つかった場所のﾌｧｲﾙと"
                   "大きさと中身が同じものだけを数えます。");
const QString help_proposals = QStringLiteral("クリックした候補を、元のフォルダと今の場所にします。");
const QString help_close = QStringLiteral("画像の場所探しを終了します。");

// For scanning, show_progress fills %1 with the total and %2 with the count done; searching has
// only %1, which gets the count done.
const QString scanning = QStringLiteral("画像リストを調べています。（%1件中 %2件目）");
const QString scanned = QStringLiteral("メモ%1件の画像%2枚のうち、%3枚が見つかりません。");
const QString scanned_all_found = QStringLiteral("メモ%1件の画像%2枚は、すべて見つかりました。");
const QString scan_stopped = QStringLiteral("中止しました。調べたメモ%1件の画像%2枚のうち、%3枚が見つかりません。");
const QString counting = QStringLiteral("数えています。");
const QString count_result = QStringLiteral("この対応で見つかる画像：%1枚（このフォルダの見つからない画像%2枚のうち）");
const QString count_stopped = QStringLiteral("数えるのを中止しました。");
const QString nothing_held = QStringLiteral("このフォルダには見つからない画像がありません。");
const QString searching = QStringLiteral("フォルダを%1個調べました。");
const QString searched = QStringLiteral("フォルダを%1個調べ、対応の候補が%2件見つかりました。");
const QString searched_none = QStringLiteral("フォルダを%1個調べましたが、同じ名前のファイルは見つかりませんでした。");
const QString searched_by_size =
    QStringLiteral("フォルダを%1個調べ、名前と大きさの合う対応の候補が%2件見つかりました。");
const QString searched_by_size_none =
    QStringLiteral("フォルダを%1個調べましたが、名前と大きさの合うファイルは見つかりませんでした。");
const QString search_stopped = QStringLiteral("探すのを中止しました。");
const QString no_tree = QStringLiteral("フォルダ「%1」が見つかりません。");
const QString keep_question = QStringLiteral("画像リストに「%1」と記録されている画像を、「%2」から表示します。\n"
                                             "画像リストのファイルは変更しません。\nこの対応を保存しますか？");
const QString replaces_damaged = QStringLiteral("\n（読み込めなかった「%1」は、この内容で置き換えられます。）");
const QString kept = QStringLiteral("対応を保存しました。");
const QString map_trouble = QStringLiteral("画像の場所の対応に問題があります。\n");
const QString unreadable_lists = QStringLiteral("次の画像リストを読み込めませんでした。\n");
const QString choose_to_title = QStringLiteral("画像が今あるフォルダを選んで下さい。");
const QString choose_tree_title = QStringLiteral("探す場所のフォルダを選んで下さい。");
const QString choose_trees_title = QStringLiteral("名前と大きさで探すフォルダを選んで下さい。");

// Given to the twips conversions for the window's fixed size.
constexpr double own_width = 10440;
constexpr double own_height = 9525;
// Only the first five unreadable image lists are named in the message; the rest are left out.
constexpr int most_errors_shown = 5;

// Drops the last part of the path and ends the result with a separator. A path with no parts is
// only given a separator. Under a root of two backslashes, a path of one or two parts keeps them.
QString parent_folder(const QString& folder)
{
    store::path_parts p = store::split_path(folder);
    if (!p.parts.isEmpty() && !(p.root == QLatin1String("\\\\") && p.parts.size() <= 2))
        p.parts.removeLast();
    return store::with_trailing_separator(store::join_path(p));
}

} // namespace

// Copies the inputs, lays out the controls, connects them, and starts the scan at once, so a scan
// is running while the window is first shown.
F_sagasu::F_sagasu(QWidget* owner, const QString& app_dir, const QStringList& memo_numbers,
                   const store::path_map& map, const help_line& help)
    : QDialog(owner), app_dir_(app_dir), memo_numbers_(memo_numbers), map_(map), help_(help)
{
    set_up_dialog(this, "F_sagasu", QColor(192, 255, 255));
    setModal(true);
    setWindowTitle(caption);
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    build_scan_controls();
    build_mapping_controls();
    build_search_controls();
    connect_handlers();
    connect_help_texts();
    if (owner)
        twips::centre_over(this, owner);
    if (help_)
        help_(help_window);
    // Progress is read from the job's atomic counter on each tick, every 100 ms, while a job runs;
    // the job never touches the widgets itself.
    progress_timer_ = new QTimer(this);
    progress_timer_->setInterval(100);
    connect(progress_timer_, &QTimer::timeout, this, &F_sagasu::show_progress);
    start_scan();
}

// Stops every job started, not only the one shown, and waits for them all, so no job is still
// running once the window's members are gone.
F_sagasu::~F_sagasu()
{
    for (const auto& c : controls_)
        c->stop = true;
    for (QFuture<void>& f : running_)
        f.waitForFinished();
}

// The scan's progress and the stored folders it found missing.
void F_sagasu::build_scan_controls()
{
    Label1 = new_label(this, "Label1", QString(), 120, 120, 8160);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(progress_name);
    ProgressBar1->setTextVisible(false);
    twips::place(ProgressBar1, 120, 480, 8160, 300);
    Command1 = new_button(this, "Command1", stop_caption, 8400, 420, 1800);
    Label2 = new_label(this, "Label2", folders_label, 120, 1020, 10080);
    List1 = new_list(this, "List1", Label2, {folder_header, count_header}, 1350, 2700);
}

// A stored folder, where its pictures are now, the count and 対応を保存.
void F_sagasu::build_mapping_controls()
{
    Label3 = new_label(this, "Label3", from_label, 120, 4230, 1400);
    Text1 = new_edit(this, "Text1", Label3, 4170);
    Command2 = new_button(this, "Command2", up_caption, 8400, 4140, 1800);
    Label4 = new_label(this, "Label4", to_label, 120, 4710, 1400);
    Text2 = new_edit(this, "Text2", Label4, 4650);
    Command3 = new_button(this, "Command3", choose_to_caption, 8400, 4620, 1800);
    Label5 = new_label(this, "Label5", QString(), 1560, 5100, 6720);
    Label5->setAccessibleName(count_name);
    Label5->setWordWrap(true);
    twips::place(Label5, 1560, 5100, 6720, 480);
    Command4 = new_button(this, "Command4", keep_caption, 8400, 5100, 1800);
    Command4->setEnabled(false);
}

// The search of a folder tree by file name, its proposals and 閉じる.
void F_sagasu::build_search_controls()
{
    Label6 = new_label(this, "Label6", tree_label, 120, 5790, 1400);
    Text3 = new_edit(this, "Text3", Label6, 5730);
    Text3->setText(QDir::homePath());
    Command5 = new_button(this, "Command5", choose_tree_caption, 8400, 5700, 1800);
    Label7 = new_label(this, "Label7", proposals_label, 120, 6240, 8160);
    Command6 = new_button(this, "Command6", search_caption, 8400, 6180, 1800);
    List2 = new_list(this, "List2", Label7, {from_label, to_label, count_header}, 6660, 1800);
    List2->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    Command7 = new_button(this, "Command7", close_caption, 8640, 8580, 1560);
    Command8 = new_button(this, "Command8", size_search_caption, 120, 8580, 3000);
}

void F_sagasu::connect_handlers()
{
    connect(&scan_watch_, &QFutureWatcherBase::finished, this, &F_sagasu::scan_done);
    connect(&count_watch_, &QFutureWatcherBase::finished, this, &F_sagasu::count_done);
    connect(&search_watch_, &QFutureWatcherBase::finished, this, &F_sagasu::search_done);
    connect(Command1, &QPushButton::clicked, this, &F_sagasu::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_sagasu::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_sagasu::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &F_sagasu::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &F_sagasu::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &F_sagasu::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &F_sagasu::reject);
    connect(Command8, &QPushButton::clicked, this, &F_sagasu::Command8_Click);
    connect(List1, &QTreeWidget::currentItemChanged, this, &F_sagasu::List1_CurrentChanged);
    connect(List2, &QTreeWidget::currentItemChanged, this, &F_sagasu::List2_CurrentChanged);
    // Both boxes are connected the same way, so typing in either one withdraws the count, and
    // leaving either one counts the pair again.
    for (QLineEdit* box : {Text1, Text2}) {
        // A count shown is for the folders it was made with: typing withdraws
        // it, leaving the box counts again.
        connect(box, &QLineEdit::textEdited, this, &F_sagasu::withdraw_count);
        connect(box, &QLineEdit::editingFinished, this, &F_sagasu::start_count);
    }
    // Tab moves through the controls in this order, from each one to the next.
    const QList<QWidget*> order = {List1, Text1, Command2, Text2, Command3, Command4, Text3,
                                   Command5, Command6, Command8, List2, Command1, Command7};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void F_sagasu::connect_help_texts()
{
    // The viewports are added as well, because the mouse over a list's rows is over its viewport
    // and not over the list widget itself.
    auto* hovers = new help_texts(this, help_, help_texts::on_enter);
    const std::pair<QWidget*, QString> texts[] = {
        {Command1, help_stop},     {List1, help_folders},      {Text1, help_from},
        {Command2, help_up},       {Text2, help_to},           {Command3, help_choose_to},
        {Command4, help_keep},     {Text3, help_tree},         {Command5, help_choose_tree},
        {Command6, help_search},   {List2, help_proposals},    {Command7, help_close},
        {Command8, help_size_search},
        {List1->viewport(), help_folders}, {List2->viewport(), help_proposals}};
    for (const auto& [w, text] : texts)
        hovers->add(w, text);
}

bool F_sagasu::working() const { return scanning_ || counting_ || searching_; }

// 中止 is enabled only while busy. 対応を保存 is enabled only when idle and keepable_ holds. When idle,
// the bar is shown full: range 0 to 1, with value 1.
void F_sagasu::set_working(bool busy)
{
    Command1->setEnabled(busy);
    Command6->setEnabled(!busy);
    Command8->setEnabled(!busy);
    List1->setEnabled(!busy);
    List2->setEnabled(!busy);
    Command4->setEnabled(!busy && keepable_);
    if (busy) {
        progress_timer_->start();
    } else {
        progress_timer_->stop();
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setValue(1);
    }
}

// With a known total the bar is determinate and the label shows "total, done". With a total of 0,
// the range 0 to 0 gives Qt's busy indicator, and only the count done is shown.
void F_sagasu::show_progress()
{
    if (!control_)
        return;
    const int done = control_->done.load();
    if (progress_total_ > 0) {
        ProgressBar1->setRange(0, progress_total_);
        ProgressBar1->setValue(done);
        Label1->setText(progress_text_.arg(progress_total_).arg(done));
    } else {
        ProgressBar1->setRange(0, 0);
        Label1->setText(progress_text_.arg(done));
    }
}

void F_sagasu::start_scan()
{
    // The new control replaces the one shown. It also goes into controls_ so that 中止 and the
    // destructor can reach it.
    control_ = std::make_shared<store::work_control>();
    controls_.push_back(control_);
    progress_total_ = int(memo_numbers_.size());
    progress_text_ = scanning;
    set_working(true);
    show_progress();
    // The lambda takes copies, so the job never reads members that the GUI thread may change while
    // it runs.
    const auto control = control_;
    const QString app_dir = app_dir_;
    const QStringList numbers = memo_numbers_;
    const store::path_map map = map_;
    const QFuture<store::picture_scan> f = QtConcurrent::run(
        [control, app_dir, numbers, map] { return store::scan_pictures(app_dir, numbers, map, *control); });
    running_.append(QFuture<void>(f));
    scanning_ = true;
    scan_watch_.setFuture(f);
}

// Runs on the GUI thread when the scan ends, whether it finished or was stopped; a stopped scan
// still lists what it found.
void F_sagasu::scan_done()
{
    scanning_ = false;
    scan_ = scan_watch_.result();
    set_working(false);
    const int missing = scan_.missing_entries();
    if (scan_.stopped)
        Label1->setText(scan_stopped.arg(scan_.memos).arg(scan_.entries).arg(missing));
    else if (missing == 0)
        Label1->setText(scanned_all_found.arg(scan_.memos).arg(scan_.entries));
    else
        Label1->setText(scanned.arg(scan_.memos).arg(scan_.entries).arg(missing));

    // Sorting is off while the rows are added and turned on again afterwards, so the list is
    // sorted once with every row in it.
    List1->setSortingEnabled(false);
    List1->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(scan_.missing.size()));
    for (const store::missing_folder& f : scan_.missing) {
        auto* item = new count_item(QStringList{f.folder, QString::number(f.pictures())});
        // Column 1 also holds the count as a number, next to its text.
        item->setData(1, Qt::UserRole, f.pictures());
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(item);
    }
    List1->addTopLevelItems(rows);
    List1->setSortingEnabled(true);

    // The map's problems are shown after each scan, including the scan that follows a save.
    QStringList trouble = store::map_problems(map_);
    if (!trouble.isEmpty())
        platform::message(this, map_trouble + trouble.join(QLatin1Char('\n')), store::program_title);
    if (!scan_.errors.isEmpty())
        platform::message(this, unreadable_lists + scan_.errors.mid(0, most_errors_shown).join(QLatin1Char('\n')),
                          store::program_title);
    // What is missing has changed: whatever was counted is counted again.
    withdraw_count();
    start_count();
}

// Stops every job that is running, including a count that 中止 is not shown as driving.
void F_sagasu::Command1_Click()
{
    for (const auto& c : controls_)
        c->stop = true;
}

void F_sagasu::List1_CurrentChanged()
{
    const QTreeWidgetItem* item = List1->currentItem();
    if (!item)
        return;
    // Copies the stored folder into 元のフォルダ and counts with whatever 今の場所 holds.
    Text1->setText(item->text(0));
    start_count();
}

void F_sagasu::Command2_Click()
{
    if (Text1->text().isEmpty())
        return;
    Text1->setText(parent_folder(Text1->text()));
    start_count();
}

// The chooser starts in 今の場所. If that is empty, it starts where the path map would place 元のフォルダ.
// If neither gives a folder, it starts in the search folder.
void F_sagasu::Command3_Click()
{
    QString start = Text2->text();
    if (start.isEmpty() && !Text1->text().isEmpty())
        start = store::picture_locator(map_).locate_folder(Text1->text());
    F_folder chooser(this, choose_to_title, start.isEmpty() ? Text3->text() : start);
    if (chooser.exec() != QDialog::Accepted)
        return;
    Text2->setText(store::with_trailing_separator(chooser.chosen()));
    start_count();
}

// A 元のフォルダ holding only spaces counts as empty. 今の場所 is not trimmed.
store::path_map_entry F_sagasu::proposed_entry() const
{
    return {store::with_trailing_separator(Text1->text().trimmed().isEmpty() ? QString() : Text1->text()),
            store::with_trailing_separator(Text2->text())};
}

// Forgets the entry counted, so the next start_count counts again, and disables 対応を保存 until a new
// count allows it.
void F_sagasu::withdraw_count()
{
    counted_.reset();
    keepable_ = false;
    Command4->setEnabled(false);
    Label5->clear();
}

void F_sagasu::start_count()
{
    if (scanning_)
        return;   // the scan's end counts again
    const store::path_map_entry entry = proposed_entry();
    // Leaving a box that was not changed keeps the count shown, and a click
    // on 対応を保存 that moved the focus goes through.
    if (counted_ && *counted_ == entry)
        return;
    withdraw_count();
    counted_ = entry;
    // The entry is recorded even when one side is empty, so leaving the other box unchanged does
    // not start a count.
    if (entry.from.isEmpty() || entry.to.isEmpty())
        return;
    // A map conflict is checked first. Only a valid entry is then checked against the stored
    // folders that are missing. Either problem is shown in place of a count.
    QString problem = store::entry_problem(map_, entry);
    if (problem.isEmpty())
        problem = store::partial_folder_problem(scan_.missing, entry.from);
    if (!problem.isEmpty()) {
        Label5->setText(problem);
        return;
    }
    Label5->setText(counting);
    auto control = std::make_shared<store::work_control>();
    controls_.push_back(control);
    const std::vector<store::missing_folder> missing = scan_.missing;
    const store::path_map map = map_;
    // Copies of the missing folders and the map go to the job. Its control is kept in controls_
    // but not in control_, so the progress bar keeps showing the scan or search.
    const QFuture<store::mapping_count> f = QtConcurrent::run(
        [control, missing, map, entry] { return store::count_found(missing, map, entry, control.get()); });
    running_.append(QFuture<void>(f));
    counting_ = true;
    count_watch_.setFuture(f);
}

// A stopped count drops counted_, so leaving a box counts again. A stored folder with no missing
// pictures gets its own message, and saving is allowed only when at least one picture is found.
void F_sagasu::count_done()
{
    counting_ = false;
    const store::mapping_count c = count_watch_.result();
    if (c.stopped) {
        counted_.reset();
        Label5->setText(count_stopped);
        return;
    }
    Label5->setText(c.pictures == 0 ? nothing_held : count_result.arg(c.found).arg(c.pictures));
    keepable_ = c.found > 0;
    Command4->setEnabled(keepable_ && !scanning_ && !searching_);
}

// Saves only the entry that the count shown was made for. The map is checked again here because of
// the map in use at the time of the click.
void F_sagasu::Command4_Click()
{
    const store::path_map_entry entry = proposed_entry();
    if (!keepable_ || !(counted_ && *counted_ == entry))
        return;
    const QString problem = store::entry_problem(map_, entry);
    if (!problem.isEmpty()) {
        platform::message(this, problem, store::program_title);
        return;
    }
    QString question = keep_question.arg(entry.from, QDir::toNativeSeparators(entry.to));
    // A file that could not be read was taken as empty; saving replaces it.
    if (!store::load_path_map(app_dir_).error.isEmpty())
        question += replaces_damaged.arg(store::native(store::path_of(app_dir_, store::path_map_file)));
    if (platform::ask_yes_no(this, question, store::program_title, true) != platform::answer::yes)
        return;
    // map_ and outcome_ change only after the save succeeds; a failed save leaves both as they
    // were.
    const store::path_map next = store::with_entry(map_, entry);
    const store::result r = store::save_path_map(app_dir_, next);
    if (!r.ok) {
        platform::message(this, r.error, store::program_title);
        return;
    }
    map_ = next;
    outcome_.map_changed = true;
    outcome_.map = map_;
    withdraw_count();
    Label5->setText(kept);
    // With the new mapping, fewer pictures may be missing, so the lists are rebuilt by a fresh
    // scan.
    start_scan();
}

void F_sagasu::Command5_Click()
{
    F_folder chooser(this, choose_tree_title, Text3->text());
    if (chooser.exec() == QDialog::Accepted)
        Text3->setText(chooser.chosen());
}

// The search folder must exist and be absolute; otherwise the user is told it was not found, and
// nothing starts.
void F_sagasu::Command6_Click()
{
    if (working())
        return;
    const QString root = Text3->text();
    if (!QFileInfo(root).isDir() || !QFileInfo(root).isAbsolute()) {
        platform::message(this, no_tree.arg(root), store::program_title);
        return;
    }
    // Set before the job starts, so search_done picks the by-name texts.
    by_size_ = false;
    const std::vector<store::missing_folder> missing = scan_.missing;
    start_search([missing, root](store::work_control& control) {
        return store::propose_mappings(missing, root, control);
    });
}

// Several folders may be chosen. Cancelling, or choosing none, starts nothing.
void F_sagasu::Command8_Click()
{
    if (working())
        return;
    F_folder chooser(this, choose_trees_title, Text3->text(), true);
    if (chooser.exec() != QDialog::Accepted || chooser.chosen_all().isEmpty())
        return;
    by_size_ = true;
    const std::vector<store::missing_folder> missing = scan_.missing;
    const QStringList roots = chooser.chosen_all();
    start_search([missing, roots](store::work_control& control) {
        return store::relink_by_name_and_size(missing, roots, control);
    });
}

// The total is 0 because a tree's size is not known in advance: the bar shows the busy indicator,
// and the label shows the folders examined so far. The old proposals are cleared at once.
void F_sagasu::start_search(const std::function<store::tree_search(store::work_control&)>& search)
{
    control_ = std::make_shared<store::work_control>();
    controls_.push_back(control_);
    progress_total_ = 0;
    progress_text_ = searching;
    set_working(true);
    show_progress();
    List2->clear();
    const auto control = control_;
    const QFuture<store::tree_search> f = QtConcurrent::run([control, search] { return search(*control); });
    running_.append(QFuture<void>(f));
    searching_ = true;
    search_watch_.setFuture(f);
}

// The proposals are listed even after a stop. The message depends on three things: whether the
// search was stopped, whether it found nothing, and whether it was by size.
void F_sagasu::search_done()
{
    searching_ = false;
    const store::tree_search t = search_watch_.result();
    set_working(false);
    if (t.stopped)
        Label1->setText(search_stopped);
    else if (t.proposals.empty())
        Label1->setText((by_size_ ? searched_by_size_none : searched_none).arg(t.folders));
    else
        Label1->setText((by_size_ ? searched_by_size : searched).arg(t.folders).arg(t.proposals.size()));
    List2->setSortingEnabled(false);
    List2->clear();
    for (const store::mapping_proposal& p : t.proposals) {
        auto* item = new count_item(
            QStringList{p.entry.from, QDir::toNativeSeparators(p.entry.to), QString::number(p.pictures)});
        // Column 0 also holds the 今の場所 as stored, since the text in column 1 has native
        // separators; List2_CurrentChanged copies this value back.
        item->setData(0, Qt::UserRole, p.entry.to);
        item->setData(2, Qt::UserRole, p.pictures);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        List2->addTopLevelItem(item);
    }
    // Most pictures first, as proposed.
    List2->sortItems(2, Qt::DescendingOrder);
    List2->setSortingEnabled(true);
    // The count runs again, because the scan's missing folders have not changed but the boxes may
    // now allow a count.
    start_count();
}

// Fills both boxes from the proposal. Using the stored value for 今の場所 keeps it identical to the
// value proposed.
void F_sagasu::List2_CurrentChanged()
{
    const QTreeWidgetItem* item = List2->currentItem();
    if (!item)
        return;
    Text1->setText(item->text(0));
    Text2->setText(item->data(0, Qt::UserRole).toString());
    start_count();
}

// Covers 閉じる, Esc and the close box alike. Every job is stopped and waited for before the dialog
// closes.
void F_sagasu::reject()
{
    Command1_Click();
    for (QFuture<void>& f : running_)
        f.waitForFinished();
    QDialog::reject();
}
