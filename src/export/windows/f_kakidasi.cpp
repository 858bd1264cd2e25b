/*
 * Runs the web album export from a dialog. The user picks a folder and whether to copy the
 * original pictures, and 書き出し hands a request to album::write on a worker thread through
 * QtConcurrent. The worker's progress reports are queued back to the GUI thread. The atomic stop_
 * flag lets 中止, Esc or the destructor ask the worker to stop. The watcher's finished signal leads
 * to export_ended, which stores the outcome, unlocks the controls and offers to open the index
 * page. running_ covers the span from start to end and blocks closing the window and starting a
 * second export.
 */
#include "export/windows/f_kakidasi.h"

#include "app/platform.h"
#include "app/twips.h"
#include "store/files/data_files.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString caption = QStringLiteral("Webアルバムの書き出し");
const QString count_text = QStringLiteral("グリッドに表示中の%1件のメモを、Webページのアルバムに書き出します。");
const QString folder_label = QStringLiteral("書き出し先(&F)");
const QString browse_caption = QStringLiteral("参照(&R)...");
const QString originals_caption = QStringLiteral("元の大きさの画像もコピーする(&O)");
const QString start_caption = QStringLiteral("書き出し(&W)");
const QString stop_caption = QStringLiteral("中止(&S)");
const QString close_caption = QStringLiteral("閉じる(&C)");
const QString progress_name = QStringLiteral("書き出しの進み具合");
const QString writing_name = QStringLiteral("書き出し中のメモ");
const QString choose_caption = QStringLiteral("書き出し先のフォルダ");
const QString default_folder_name = QStringLiteral("ペリオ アルバム");
const QString stopping = QStringLiteral("中止しています。書き出し中のメモが終わるまでお待ち下さい。");
const QString nothing_to_write = QStringLiteral("書き出すメモがありません。");

const QString help_folder = QStringLiteral("アルバムを書き出すフォルダを指定します。");
const QString help_originals = QStringLiteral("元の大きさの画像ファイルも、アルバムにコピーします。");
const QString help_start = QStringLiteral("グリッドに表示中のメモを、Webアルバムに書き出します。");
const QString help_stop = QStringLiteral("書き出しを中止します。書き出しが済んだメモはアルバムに残ります。");
const QString help_close = QStringLiteral("この画面を閉じます。");

// Builds the final message: the count of memos written, the album folder with native separators,
// then at most five warnings and a count of the rest. For example, with 7 warnings, five are
// listed, followed by ほか2件.
QString written_text(const album::outcome& o)
{
    QString t = o.stopped ? QStringLiteral("書き出しを中止しました。書き出しが済んだ%1件のメモをアルバムにしました。")
                                .arg(o.pages)
                          : QStringLiteral("%1件のメモを書き出しました。").arg(o.pages);
    t += QStringLiteral("\n") + store::native(o.folder);
    if (!o.warnings.isEmpty()) {
        t += QStringLiteral("\n\n読み込めなかったファイルがあります：\n");
        t += o.warnings.mid(0, 5).join(QLatin1Char('\n'));
        if (o.warnings.size() > 5)
            t += QStringLiteral("\nほか%1件").arg(o.warnings.size() - 5);
    }
    return t;
}

// Outer size of the window in twips.
constexpr double own_width = 8400;
constexpr double own_height = 3540;

} // namespace

F_kakidasi::F_kakidasi(QWidget* owner, const QString& app_dir, std::vector<memo_rec> memos, const help_line& help,
                       const QString& folder)
    : QDialog(owner), app_dir_(app_dir), memos_(std::move(memos)), help_(help)
{
    set_up_dialog(this, "F_kakidasi", QColor(255, 255, 192));
    setWindowTitle(caption);
    setFont(gothic_font(11.25));
    // The window's fixed size comes from own_width and own_height in twips, converted to client
    // pixels.
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height, false));
    build_controls();

    // One help_texts object shows a control's help line when the pointer enters it or it takes
    // focus. The folder field, its label and the browse button share one text.
    auto* hovers = new help_texts(this, help_, help_texts::on_enter | help_texts::on_focus);
    const std::pair<QWidget*, QString> texts[] = {
        {Text1, help_folder},   {Label2, help_folder},  {Command1, help_folder}, {Check1, help_originals},
        {Command2, help_start}, {Command3, help_stop},  {Command4, help_close}};
    for (const auto& [w, text] : texts)
        hovers->add(w, text);

    connect(Command1, &QPushButton::clicked, this, &F_kakidasi::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_kakidasi::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &F_kakidasi::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &F_kakidasi::Command4_Click);
    // The watcher signals on the GUI thread after the worker has returned, so export_ended can
    // read the result and touch the controls.
    connect(&export_, &QFutureWatcherBase::finished, this, &F_kakidasi::export_ended);

    // With no folder given, the album starts as a folder of the default name in the user's
    // documents location.
    QString start_folder = folder;
    if (start_folder.isEmpty())
        start_folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                           .filePath(default_folder_name);
    Text1->setText(QDir::toNativeSeparators(start_folder));
    Text1->setFocus();
    if (owner)
        twips::centre_over(this, owner);
}

namespace {

// Sets the object name, and the accessible name when one is given, and returns the control, so
// creating and naming take one expression.
template <class T> T* named(T* control, const char* name, const QString& accessible_name = QString())
{
    control->setObjectName(QLatin1String(name));
    if (!accessible_name.isEmpty())
        control->setAccessibleName(accessible_name);
    return control;
}

} // namespace

void F_kakidasi::build_controls()
{
    Label1 = named(new QLabel(count_text.arg(memos_.size()), this), "Label1");
    Label1->adjustSize();
    twips::move(Label1, 240, 240);

    Label2 = named(new QLabel(folder_label, this), "Label2");
    Label2->adjustSize();
    twips::move(Label2, 240, 780);
    Text1 = named(new QLineEdit(this), "Text1", QStringLiteral("書き出し先"));
    Label2->setBuddy(Text1);
    twips::place(Text1, 2040, 720, 4680, 390);
    Command1 = named(new QPushButton(browse_caption, this), "Command1", QStringLiteral("参照..."));
    twips::place(Command1, 6840, 720, 1320, 390);
    Check1 = named(new QCheckBox(originals_caption, this), "Check1", QStringLiteral("元の大きさの画像もコピーする"));
    twips::place(Check1, 2040, 1200, 4680, 390);

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1", progress_name);
    // The maximum is at least 1, so an empty list still gives a usable bar. show_progress later
    // replaces it with the worker's total.
    ProgressBar1->setRange(0, qMax<int>(1, int(memos_.size())));
    ProgressBar1->setValue(0);
    // Shows progress as done over maximum, e.g. 3 / 10.
    ProgressBar1->setFormat(QStringLiteral("%v / %m"));
    twips::place(ProgressBar1, 240, 1740, 7920, 330);
    Label3 = named(new QLabel(this), "Label3", writing_name);
    twips::place(Label3, 240, 2130, 7920, 330);

    Command2 = named(new QPushButton(start_caption, this), "Command2", QStringLiteral("書き出し"));
    twips::place(Command2, 3000, 2580, 1680, 450);
    Command3 = named(new QPushButton(stop_caption, this), "Command3", QStringLiteral("中止"));
    twips::place(Command3, 4800, 2580, 1560, 450);
    Command4 = named(new QPushButton(close_caption, this), "Command4", QStringLiteral("閉じる"));
    twips::place(Command4, 6480, 2580, 1680, 450);
    Command2->setDefault(true);
    // 中止 is enabled only while an export runs; set_running switches it.
    Command3->setEnabled(false);
}

F_kakidasi::~F_kakidasi()
{
    // A running worker reads this object's stop_ and posts calls to it. So the destructor asks it
    // to stop, then blocks until it returns, before any member is destroyed.
    if (running_) {
        stop_ = true;
        export_.waitForFinished();
    }
}

void F_kakidasi::Command1_Click()
{
    // A cancelled folder dialog returns an empty string, which leaves the field unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(this, choose_caption, Text1->text());
    if (!chosen.isEmpty())
        Text1->setText(QDir::toNativeSeparators(chosen));
}

// While an export runs, every input plus start and close are locked, only 中止 stays enabled, and
// focus moves to the one button that stays usable.
void F_kakidasi::set_running(bool on)
{
    Text1->setEnabled(!on);
    Command1->setEnabled(!on);
    Check1->setEnabled(!on);
    Command2->setEnabled(!on);
    Command4->setEnabled(!on);
    Command3->setEnabled(on);
    if (on)
        Command3->setFocus();
    else
        Command4->setFocus();
}

void F_kakidasi::Command2_Click()
{
    if (running_)
        return;
    if (memos_.empty()) {
        platform::message(this, nothing_to_write, store::program_title);
        return;
    }
    // The field shows native separators. They are turned back into Qt's forward slashes and
    // trimmed before album::folder_problem checks the folder.
    const QString folder = QDir::fromNativeSeparators(Text1->text().trimmed());
    const QString problem = album::folder_problem(folder);
    if (!problem.isEmpty()) {
        platform::message(this, problem, store::program_title);
        Text1->setFocus();
        return;
    }
    album::request req{app_dir_, memos_, folder, Check1->isChecked(), 0};
    // The flag is cleared before the worker starts, so a stop from an earlier run cannot end this
    // one at once.
    stop_ = false;
    ProgressBar1->setValue(0);
    Label3->clear();
    set_running(true);
    running_ = true;
    // The window outlives the export (its destructor waits for it), and a
    // progress call still queued when it goes is dropped with it.
    export_.setFuture(QtConcurrent::run([this, req = std::move(req)] {
        // The worker never touches widgets. Each progress report is posted as a queued call to
        // show_progress on the GUI thread, with pr copied into that call.
        return album::write(
            req,
            [this](const album::progress& pr) {
                QMetaObject::invokeMethod(
                    this, [this, pr] { show_progress(pr.done, pr.total, pr.memo); }, Qt::QueuedConnection);
            },
            stop_);
    }));
}

void F_kakidasi::show_progress(int done, int total, const QString& memo)
{
    ProgressBar1->setMaximum(qMax(1, total));
    ProgressBar1->setValue(done);
    // Once a stop is asked, the stopping notice stays in Label3 instead of being overwritten by
    // the names of later memos.
    if (!stop_)
        Label3->setText(memo);
}

void F_kakidasi::Command3_Click()
{
    if (!running_)
        return;
    // This only sets the flag the worker reads. export_ended still ends the run when the worker
    // returns.
    stop_ = true;
    Label3->setText(stopping);
}

void F_kakidasi::export_ended()
{
    // running_ is cleared first, so Esc and 閉じる can close the window after the messages below.
    running_ = false;
    outcome_ = export_.result();
    set_running(false);
    Label3->clear();
    // Emitted before any message box, and also after a stop or an error.
    emit finished_export();
    // On an error the window stays open, so the user can change the folder and try again.
    if (!outcome_.ok) {
        platform::message(this, outcome_.error, store::program_title);
        return;
    }
    // A stopped export leaves the bar where the last report put it; a finished one fills it.
    ProgressBar1->setValue(outcome_.stopped ? ProgressBar1->value() : ProgressBar1->maximum());
    const QString text = written_text(outcome_) + QStringLiteral("\n\nブラウザで表示しますか？");
    if (platform::ask_yes_no(this, text, store::program_title, true) == platform::answer::yes)
        platform::open_document(outcome_.index_path);
    // The window is accepted whether or not the user chose to open the album.
    accept();
}

void F_kakidasi::Command4_Click()
{
    // The close button does nothing while an export runs.
    if (running_)
        return;
    QDialog::reject();
}

void F_kakidasi::reject()
{
    // Esc while writing stops; the window closes only when nothing runs.
    if (running_)
        Command3_Click();
    else
        QDialog::reject();
}
