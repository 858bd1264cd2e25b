#pragma once
#include "app/window_kit.h"
#include "store/pictures/missing_pictures.h"
#include "store/pictures/picture_paths.h"

#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// Finds the pictures of the notebook that cannot be found: scans every memo's
// image list in the background, lists the stored folders whose pictures are
// missing, and lets the user map such a folder to the folder where its
// pictures are now, after showing how many that finds. It can also search a
// folder tree for the missing files by name and propose the mappings that
// explain the most of them, or search several trees by name and size. Only
// the path map file is written, on the user's
// word; no picture and no image list is moved, copied or changed.
class F_sagasu : public QDialog {
    Q_OBJECT
public:
    struct outcome {
        bool map_changed = false;
        store::path_map map;   // the map as kept, when it changed
    };

    // memo_numbers: the memo table's numbers, as memo_numbers() gives them;
    // map: the notebook's path map as it is in use; help: where the
    // explanation of the control under the mouse goes.
    F_sagasu(QWidget* owner, const QString& app_dir, const QStringList& memo_numbers, const store::path_map& map,
             const help_line& help = {});
    ~F_sagasu() override;

    const outcome& what_changed() const { return outcome_; }
    // Whether a scan, a count or a search still runs.
    bool working() const;

    // The entry of the ﾌｧｲﾙ menu that opens this window.
    static const QString menu_caption;

public slots:
    void reject() override;

private:
    void build_scan_controls();
    void build_mapping_controls();
    void build_search_controls();
    void connect_handlers();
    void connect_help_texts();
    void start_scan();
    void scan_done();
    void List1_CurrentChanged();
    void Command1_Click();   // 中止
    void Command2_Click();   // 一つ上
    void Command3_Click();   // 今の場所を選ぶ
    void Command4_Click();   // 対応を保存
    void Command5_Click();   // 探す場所を選ぶ
    void Command6_Click();   // ﾌｧｲﾙ名で探す
    void Command8_Click();   // 名前と大きさで探す…
    void start_search(const std::function<store::tree_search(store::work_control&)>& search);
    void List2_CurrentChanged();
    void withdraw_count();
    void start_count();
    void count_done();
    void search_done();
    void show_progress();
    void set_working(bool scanning_or_searching);
    store::path_map_entry proposed_entry() const;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* List1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Command4 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Command6 = nullptr;
    QTreeWidget* List2 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QTimer* progress_timer_ = nullptr;

    QString app_dir_;
    QStringList memo_numbers_;
    store::path_map map_;
    help_line help_;
    outcome outcome_;
    store::picture_scan scan_;

    // Each job has its own control; the one shown drives the progress bar and
    // 中止. A watcher given a newer job drops the result of the one before.
    std::shared_ptr<store::work_control> control_;
    int progress_total_ = 0;   // 0: no known end
    QString progress_text_;    // with %1 for the count done
    QFutureWatcher<store::picture_scan> scan_watch_;
    QFutureWatcher<store::mapping_count> count_watch_;
    QFutureWatcher<store::tree_search> search_watch_;
    QList<QFuture<void>> running_;
    // Set from a job's start until its result was handed to this window.
    bool scanning_ = false;
    bool counting_ = false;
    bool searching_ = false;
    bool by_size_ = false;   // the search running or shown is by name and size
    // The entry the count shown is for, and whether that count lets it be kept.
    std::optional<store::path_map_entry> counted_;
    bool keepable_ = false;
    std::vector<std::shared_ptr<store::work_control>> controls_;
};
