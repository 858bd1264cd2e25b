#pragma once
#include "app/window_kit.h"
#include "store/pictures/consolidate.h"

#include <QDialog>
#include <QFutureWatcher>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// 画像をメモ帳にまとめる: copies the pictures of the memos listed in the main
// window into the notebook folder, in the background with progress and 中止,
// and ends with a summary. The image lists are rewritten by the store; the
// owner reloads what it shows when what_changed() says so.
class F_matome : public QDialog {
    Q_OBJECT
public:
    // memos: the memos of the grid's rows; map: the path map in use.
    F_matome(QWidget* owner, const QString& app_dir, const std::vector<memo_rec>& memos, const store::path_map& map,
             const help_line& help = {});
    ~F_matome() override;

    bool lists_changed() const { return lists_changed_; }
    bool working() const { return working_; }

    inline static const QString menu_caption = QStringLiteral("画像をメモ帳にまとめる(&T)");
    // Told by the owner instead of opening the window.
    inline static const QString no_memos = QStringLiteral("一覧にメモがありません。");

    void Command1_Click();   // 開始
    void Command2_Click();   // 中止

public slots:
    void reject() override;

private:
    void build_controls();
    void connect_handlers();
    void gathering_done();
    void show_summary(const store::consolidation& c);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    QString app_dir_;
    std::vector<memo_rec> memos_;
    store::path_map map_;
    help_line help_;
    std::shared_ptr<std::atomic<bool>> stop_;
    QFutureWatcher<store::consolidation> watch_;
    bool working_ = false;
    bool lists_changed_ = false;
};
