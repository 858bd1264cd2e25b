/*
 * Runs a full-text search over all memos from a dialog, on the windows' thread. Command1_Click
 * reads the keyword, the date range and the all-words choice, emits search_started and the words,
 * then calls search_for. search_for asks the owner's start_ for a search object and pumps it in 50
 * ms slices, emitting memo_found for each hit and processing events between slices through
 * hand_control so the window stays usable. searching_ blocks a second start while events run.
 * close_requested_ defers a close until the loop has stopped and the dialog's state is restored.
 */
#include "search/f_zenbun.h"

#include "app/platform.h"
#include "app/text_boxes.h"
#include "app/twips.h"
#include "store/calendar/memo_dates.h"
#include "store/files/data_files.h"
#include "store/search/search.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const QString caption = QStringLiteral("全文検索（すべてのメモ）");
const QString explanation = QStringLiteral("すべてのメモの中から、指定したキーワードを含むものを検索します。");
const QString keyword_label = QStringLiteral("キーワード");
const QString quit_caption = QStringLiteral("終了");
const QString start_caption = QStringLiteral("全文検索開始");
const QString help_text = QStringLiteral("すべてのメモを対象に全文検索中です。");
const QString range_label = QStringLiteral("期間");
const QString range_from_name = QStringLiteral("期間の始め");
const QString range_to_name = QStringLiteral("期間の終わり");
const QString range_between = QStringLiteral("～");
const QString all_words_caption = QStringLiteral("すべての語を含む(&A)");
const QString bad_range_date = QStringLiteral("期間の日付は yyyy/mm/dd の形で入力して下さい。");

// Window title during a search: the total, then the position of the memo being tested.
QString progress_caption(int total, int i)
{
    return QString::number(total) + QStringLiteral(" ﾌｧｲﾙ中 ") + QString::number(i) +
           QStringLiteral(" ﾌｧｲﾙ目を検索中");
}

// The window and the grid repaint this often during a search; more often
// would cost more than the search itself.
constexpr qint64 repaint_interval_ms = 50;

// Outer size of the window in twips.
constexpr double own_width = 7920;
constexpr double own_height = 2415;
// The optional fields stand in a row of their own below the buttons.
constexpr double options_height = 600;

} // namespace

F_zenbun::F_zenbun(QWidget* owner, search_starter start, const help_line& help)
    : QDialog(owner), start_(std::move(start)), help_(help)
{
    set_up_dialog(this, "F_zenbun", QColor(255, 255, 192));
    setFont(gothic_font(11.25));
    setFixedSize(twips::client_width_px(own_width), twips::client_height_px(own_height + options_height, false));

    Label1 = new QLabel(explanation, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->adjustSize();
    twips::move(Label1, 240, 240);
    Label2 = new QLabel(keyword_label, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    twips::move(Label2, 240, 780);
    Text1 = new line_box(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(keyword_label);
    Label2->setBuddy(Text1);
    twips::place(Text1, 1680, 720, 5880, 390);

    Command1 = new QPushButton(start_caption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    twips::place(Command1, 3960, 1320, 1920, 450);
    Command2 = new QPushButton(quit_caption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    twips::place(Command2, 6000, 1320, 1560, 450);
    // No default button: Enter in the keyword box starts nothing.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    build_options();

    connect(Command1, &QPushButton::clicked, this, &F_zenbun::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &F_zenbun::Command2_Click);
    Text1->setFocus();

    Form_Load();
}

void F_zenbun::build_options()
{
    Label3 = new QLabel(range_label, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->adjustSize();
    twips::move(Label3, 240, 1980);
    // Both date boxes share a width and a row; the placeholder shows the only form read_range
    // accepts.
    auto date_box = [this](const char* name, const QString& accessible, double left) {
        QLineEdit* t = new line_box(this);
        t->setObjectName(QLatin1String(name));
        t->setAccessibleName(accessible);
        t->setPlaceholderText(QStringLiteral("yyyy/mm/dd"));
        twips::place(t, left, 1920, 1680, 390);
        return t;
    };
    Text2 = date_box("Text2", range_from_name, 1080);
    Label3->setBuddy(Text2);
    Label4 = new QLabel(range_between, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->adjustSize();
    twips::move(Label4, 2820, 1980);
    Text3 = date_box("Text3", range_to_name, 3120);
    Check1 = new QCheckBox(all_words_caption, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setAccessibleName(QStringLiteral("すべての語を含む"));
    twips::place(Check1, 4920, 1935, 2760, 360);
}

void F_zenbun::Form_Load()
{
    if (parentWidget())
        twips::centre_over(this, parentWidget());
    if (help_)
        help_(help_text);
    setWindowTitle(caption);
    // Only the keyword is cleared; the range and the check box keep what they held.
    Text1->clear();
}

void F_zenbun::Command2_Click()
{
    // The search loop runs inside Command1_Click lower on the stack, so closing waits for the flag
    // to stop it.
    if (searching_) {
        // The search stops at its next pause and then closes the window.
        close_requested_ = true;
        return;
    }
    QDialog::reject();
}

// Esc and the window's close go through this, so they are deferred in the same way.
void F_zenbun::reject() { Command2_Click(); }

// Shows the arrow while events are processed so the user can press 終了, then puts the busy pointer
// back for the next slice.
void F_zenbun::hand_control(int memo_total, int i)
{
    setWindowTitle(progress_caption(memo_total, i));
    platform::set_pointer(platform::pointer::arrow);
    platform::process_events();
    platform::set_pointer(platform::pointer::busy);
}

void F_zenbun::Command1_Click()
{
    // Pressed again while a search hands control to the window system.
    if (searching_)
        return;
    searching_ = true;
    close_requested_ = false;
    // Remembered because disabling the focused button can move the focus; it is restored after the
    // search.
    QWidget* had_focus = focusWidget();
    Command1->setEnabled(false);

    store::search_options options;
    options.all_words = Check1->isChecked();
    // A bad date ends here, before any signal, so the owner's lists stay untouched.
    if (!read_range(options.from_key, options.to_key)) {
        platform::message(this, bad_range_date, store::program_title);
        Command1->setEnabled(true);
        searching_ = false;
        return;
    }
    platform::set_pointer(platform::pointer::busy);
    emit search_started();
    const QString keyword = Text1->text();
    QStringList words = store::search_words(keyword, options.all_words);
    // Empty words are dropped; with none left the owner is sent nothing to mark.
    words.removeAll(QString());
    if (!words.isEmpty())
        emit words_searched(words);
    // Returns only when the search has finished or been stopped.
    search_for(keyword, options);

    platform::set_pointer(platform::pointer::arrow);
    setWindowTitle(caption);
    Command1->setEnabled(true);
    if (had_focus)
        had_focus->setFocus();
    searching_ = false;
    // Closes only after the title, pointer and button are restored.
    if (close_requested_) {
        close_requested_ = false;
        QDialog::reject();
    }
}

// An empty box leaves its end open; a text that is no date refuses the search.
bool F_zenbun::read_range(int& from_key, int& to_key)
{
    for (auto [box, key] : {std::pair<QLineEdit*, int*>(Text2, &from_key), std::pair<QLineEdit*, int*>(Text3, &to_key)}) {
        const QString t = box->text().trimmed();
        *key = t.isEmpty() ? 0 : store::date_key(t.toLatin1());
        if (!t.isEmpty() && *key == 0)
            return false;
    }
    return true;
}

void F_zenbun::search_for(const QString& keyword, const store::search_options& options)
{
    // Worker threads test the memos; this loop hands their hits over in table order.
    const std::unique_ptr<store::full_text_search> search = start_(keyword, options);
    // Without a keyword or a range nothing is tested; with a range alone the memos are still
    // tested.
    if (search->keyword_empty() && !options.has_range()) {
        emit all_listed();
        return;
    }
    const int total = search->total();
    // With no memos the title never changes from the caption.
    if (total == 0)
        return;
    std::vector<int> found;
    hand_control(total, 1);
    // close_requested_ is checked before each slice, so a stop takes effect after the events
    // hand_control processed; pump returns false once every memo is tested.
    while (!close_requested_ && search->pump(std::chrono::milliseconds(repaint_interval_ms), found)) {
        for (int i : found)
            emit memo_found(i);
        found.clear();
        // tested() + 1 is the memo tested next, capped so that with 120 memos all tested the title
        // still reads 120.
        hand_control(total, std::min(search->tested() + 1, total));
    }
    // Hits from the final slice, whose pump returned false, are still in found because the loop
    // body did not run for them.
    for (int i : found)
        emit memo_found(i);
}
