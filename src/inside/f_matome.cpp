/*
 * Runs store::consolidate_pictures as a modal dialog on a worker thread, over copies of the memos,
 * the path map and today's date. watch_ passes the worker's progress to the bar and text, and its
 * finish to gathering_done, which shows the summary. Stopping is a shared atomic flag read by the
 * worker's stop hook, set by 中止, by reject and by the destructor. reject waits for the worker and
 * shows its summary before closing, so lists_changed reflects the run. working_ keeps a start from
 * running twice and lets gathering_done act only once per run.
 */
#include "inside/f_matome.h"

#include "app/twips.h"
#include "app/window_kit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QString caption = QStringLiteral("画像をメモ帳にまとめます。");
const QString explanation =
    QStringLiteral("一覧のメモ%1件の画像を、元の画像は残したまま、メモ帳のフォルダにコピーします。");
const QString progress_name = QStringLiteral("進み具合");
const QString summary_label = QStringLiteral("結果");
const QString start_caption = QStringLiteral("開始");
const QString stop_caption = QStringLiteral("中止");
const QString close_caption = QStringLiteral("閉じる");

const QString help_window = QStringLiteral("画像をメモ帳のフォルダにまとめます。");
const QString help_start = QStringLiteral("画像のコピーを始めます。(元の画像は変更しません)");
const QString help_stop = QStringLiteral("コピーを中止します。それまでに書き換えた画像リストはそのままです。");
const QString help_close = QStringLiteral("画像のまとめを終了します。");

const QString ready = QStringLiteral("開始を押すと、コピーを始めます。");
const QString working_text = QStringLiteral("画像をコピーしています。（%1件中 %2件目）");
const QString finished_text = QStringLiteral("終わりました。メモ%1件のうち%2件の画像リストを書き換えました。");
const QString stopped_text = QStringLiteral("中止しました。調べたメモ%1件のうち%2件の画像リストを書き換えました。");
const QString failed_text = QStringLiteral("メモ%1件の画像リストを書き換えたところで止まりました。\n%2");
const QString counts_text =
    QStringLiteral("コピーした画像：%1枚\n同じ内容の画像がすでにあったもの：%2枚\nもとからメモ帳のフォルダにある画像：%3枚");
const QString missing_text = QStringLiteral("見つからない画像：%1枚（画像リストはそのままです）");
const QString failures_text = QStringLiteral("コピーできなかったもの：%1件（画像リストはそのままです）");
const QString more_text = QStringLiteral("ほか%1件");

// The dialog's design size in twips, converted to pixels when the fixed size is set.
constexpr double own_width = 7560;
constexpr double own_height = 5130;
constexpr int most_names_shown = 5;

// The first few lines of a list, and how many more there are.
QStringList first_few(const QStringList& all)
{
    // Eight names, for example, give the first five plus a line telling of 3 more.
    QStringList out = all.mid(0, most_names_shown);
    if (all.size() > most_names_shown)
        out << more_text.arg(all.size() - most_names_shown);
    return out;
}

} // namespace

F_matome::F_matome(QWidget* owner, const QString& app_dir, const std::vector<memo_rec>& memos,
                   const store::path_map& map, const help_line& help)
    : QDialog(owner), app_dir_(app_dir), memos_(memos), map_(map), help_(help)
{
    set_up_dialog(this, "F_matome", QColor(192, 255, 255));
    setModal(true);
    setWindowTitle(caption);
    setFont(gothic_font(9.75));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    build_controls();
    connect_handlers();
    if (owner)
        twips::centre_over(this, owner);
    if (help_)
        help_(help_window);
}

F_matome::~F_matome()
{
    // The flag is raised and the worker waited for, so the task does not outlive the dialog and
    // its watch_.
    if (stop_)
        stop_->store(true);
    watch_.waitForFinished();
}

void F_matome::build_controls()
{
    Label1 = new QLabel(explanation.arg(memos_.size()), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    twips::place(Label1, 120, 120, 7200, 600);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(progress_name);
    ProgressBar1->setTextVisible(false);
    // The bar counts memos; with no memos its range is 0 to 0.
    ProgressBar1->setRange(0, int(memos_.size()));
    ProgressBar1->setValue(0);
    twips::place(ProgressBar1, 120, 840, 7200, 300);
    Label2 = new QLabel(summary_label, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    twips::place(Label2, 120, 1260, 7200, 300);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setAccessibleName(summary_label);
    Text1->setPlainText(ready);
    Label2->setBuddy(Text1);
    twips::place(Text1, 120, 1560, 7200, 2400);
    Command1 = new_button(this, "Command1", start_caption, 3240, 4080, 1320);
    Command2 = new_button(this, "Command2", stop_caption, 4620, 4080, 1320);
    Command2->setEnabled(false);
    Command3 = new_button(this, "Command3", close_caption, 6000, 4080, 1320);
}

void F_matome::connect_handlers()
{
    connect(Command1, &QPushButton::clicked, this, &F_matome::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_matome::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_matome::reject);
    connect(&watch_, &QFutureWatcherBase::progressValueChanged, this, [this](int done) {
        ProgressBar1->setValue(done);
        // done counts the memos finished, so the memo being worked on is done + 1, capped at the
        // total: with 10 memos, done 9 shows the 10th and so does done 10.
        Text1->setPlainText(working_text.arg(memos_.size()).arg(std::min(done + 1, int(memos_.size()))));
    });
    // finished also comes after a cancel; gathering_done shows a summary only when a result
    // exists.
    connect(&watch_, &QFutureWatcherBase::finished, this, &F_matome::gathering_done);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Text1);
    Command1->setFocus();
    auto* hovers = new help_texts(this, help_, help_texts::on_enter);
    hovers->add(Command1, help_start);
    hovers->add(Command2, help_stop);
    hovers->add(Command3, help_close);
}

void F_matome::Command1_Click()
{
    if (working_)
        return;
    working_ = true;
    // Command1 is never enabled again, so the dialog starts one run at most.
    Command1->setEnabled(false);
    Command2->setEnabled(true);
    Command2->setFocus();
    ProgressBar1->setValue(0);
    // The first memo is shown as 1, or 0 when there are none.
    Text1->setPlainText(working_text.arg(memos_.size()).arg(memos_.empty() ? 0 : 1));
    // A new flag for each run.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // The worker gets copies only; 中止 is a flag of its own so that the
    // summary of what was done still comes back.
    auto run = [stop = stop_, app_dir = app_dir_, memos = memos_, map = map_,
                today = QDate::currentDate()](QPromise<store::consolidation>& promise) {
        promise.setProgressRange(0, int(memos.size()));
        store::consolidation_hooks hooks;
        // The worker stops on either the shared flag or a cancel of the future; the hooks capture
        // by reference, which holds because consolidate_pictures is called within the lambda.
        hooks.stop = [&] { return stop->load() || promise.isCanceled(); };
        hooks.progress = [&](int done) { promise.setProgressValue(done); };
        // The result is added even after a stop, so the summary of partial work still comes back.
        promise.addResult(store::consolidate_pictures(app_dir, memos, map, hooks, today));
    };
    watch_.setFuture(QtConcurrent::run(run));
}

void F_matome::Command2_Click()
{
    if (stop_)
        stop_->store(true);
    Command2->setEnabled(false);
}

void F_matome::gathering_done()
{
    // reject may already have run gathering_done after waiting; the later finished signal then
    // finds working_ false and does nothing.
    if (!working_)
        return;
    working_ = false;
    Command2->setEnabled(false);
    Command3->setFocus();
    // No result is shown when the task added none.
    if (watch_.future().resultCount() > 0)
        show_summary(watch_.result());
}

void F_matome::show_summary(const store::consolidation& c)
{
    // Once set, lists_changed_ stays true.
    lists_changed_ = lists_changed_ || c.memos_changed > 0;
    // The bar is filled only after a full run; a stop or an error leaves it at the last progress.
    ProgressBar1->setValue(c.stopped || !c.error.isEmpty() ? ProgressBar1->value() : ProgressBar1->maximum());
    QStringList text;
    // An error takes precedence over a stop in the first line.
    if (!c.error.isEmpty())
        text << failed_text.arg(c.memos_changed).arg(c.error);
    else if (c.stopped)
        text << stopped_text.arg(c.memos).arg(c.memos_changed);
    else
        text << finished_text.arg(c.memos).arg(c.memos_changed);
    text << counts_text.arg(c.copied).arg(c.reused).arg(c.inside);
    if (!c.missing.isEmpty())
        text << missing_text.arg(c.missing.size()) << first_few(c.missing);
    if (!c.failures.isEmpty())
        text << failures_text.arg(c.failures.size()) << first_few(c.failures);
    if (!c.backup_error.isEmpty())
        text << c.backup_error;
    Text1->setPlainText(text.join(QLatin1Char('\n')));
}

// 閉じる and Esc: a run under way is stopped between two memos first, so
// that its summary and what it changed reach the owner.
void F_matome::reject()
{
    if (working_) {
        Command2_Click();
        // This blocks until the worker reads the stop flag between two memos.
        watch_.waitForFinished();
        gathering_done();
    }
    QDialog::reject();
}
