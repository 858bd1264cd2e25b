#pragma once
#include "app/window_kit.h"
#include "export/album.h"

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Writes the memos the grid lists into a web album in a folder the user
// chooses. The owner passes the memos in grid order and reads outcome() after
// exec(); the window touches no other window.
class F_kakidasi : public QDialog {
    Q_OBJECT
public:
    // folder: where the album goes at first; empty for one in the documents folder.
    F_kakidasi(QWidget* owner, const QString& app_dir, std::vector<memo_rec> memos, const help_line& help,
               const QString& folder = QString());
    ~F_kakidasi() override;

    // What happened: ok with the album's folder and index page, or why not.
    const album::outcome& outcome() const { return outcome_; }
    bool running() const { return running_; }

    void Command1_Click();   // 参照
    void Command2_Click();   // 書き出し
    void Command3_Click();   // 中止: stops a running export
    void Command4_Click();   // 閉じる, also Esc

signals:
    // The export has ended (also after a stop or an error); outcome() holds it.
    void finished_export();

public slots:
    void reject() override;

private:
    void build_controls();
    void set_running(bool on);
    void show_progress(int done, int total, const QString& memo);
    void export_ended();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;

    QString app_dir_;
    std::vector<memo_rec> memos_;
    help_line help_;
    album::outcome outcome_;
    std::atomic<bool> stop_{false};
    QFutureWatcher<album::outcome> export_;
    bool running_ = false;   // from 書き出し until export_ended
};
