#pragma once
#include "app/window_kit.h"
#include "store/import/photo_days.h"
#include "store/notebook/save_memo.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class photo_reading;
namespace pictures {
class thumbnail_cache;
class thumbnail_loader;
}
namespace store::import {
struct scan_result;
}

// 写真からメモを作る: reads a folder of photos in the background and proposes
// one memo a day; the user titles them, chooses their categories, unticks
// days or photos, merges neighbouring days, and registers them one at a time,
// each as the editor's 登録 saves a memo.
// What the window reads of the notebook, and the owner's registration of a
// proposal as a memo, which it makes through the store.
struct import_opening {
    QString app_dir;
    std::function<QStringList()> memo_numbers;   // the numbers the notebook holds now
    QStringList bunrui1_names;
    QStringList bunrui2_names;
    std::function<store::save_result(const store::import::proposal& p)> register_proposal;
};

class F_torikomi : public QDialog {
    Q_OBJECT
public:
    // thumbnails: the run's, shared with the picker.
    F_torikomi(QWidget* owner, import_opening opening, pictures::thumbnail_cache& thumbnails, const help_line& help);
    ~F_torikomi() override;

    inline static const QString menu_caption = QStringLiteral("写真からメモを作る(&I)");

    void Command1_Click();   // 登録
    void Command2_Click();   // 閉じる, also Esc
    void Command3_Click();   // 参照...
    void Command4_Click();   // 読み込み
    void Command5_Click();   // 中止
    void Command6_Click();   // 下のメモと一つにする
    void List1_Click();
    void Check2_Click();   // the copy setting, kept in the notebook at once

    const std::vector<store::import::proposal>& proposals() const { return proposals_; }
    bool busy() const;
    // The notebook's pictures have been gathered: a scan now reads only the folder.
    bool pictures_gathered() const;

signals:
    // After each memo registered, and once when the registering ends.
    void memo_registered(int registered);
    void memos_registered(int registered);

public slots:
    void reject() override;

private:
    void build_folder_row();
    void build_proposal_area();
    void build_buttons();
    void connect_handlers();
    void reading_done(const store::import::scan_result& result, bool stopped);
    void prepare_reading();
    void fill_list();
    QString entry_text(const store::import::proposal& p) const;
    void show_proposal(int k);
    void photo_ticked(QListWidgetItem* item);
    void proposal_ticked(QListWidgetItem* item);
    void thumbnail_ready(const QString& path, const QImage& image);
    void register_next();
    void registering_done();
    void set_working(bool working);
    int current() const;

    import_opening opening_;
    help_line help_;
    photo_reading* reading_ = nullptr;
    pictures::thumbnail_loader* thumbnails_ = nullptr;
    std::vector<store::import::proposal> proposals_;
    QString folder_;
    bool showing_ = false;         // a proposal is being put into the controls
    std::vector<int> queue_;       // proposals to register, in order
    size_t next_ = 0;
    int registered_ = 0;
    bool registering_ = false;
    bool stop_ = false;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;        // the folder
    QPushButton* Command3 = nullptr;   // 参照...
    QCheckBox* Check1 = nullptr;       // sub-folders too
    QPushButton* Command4 = nullptr;   // 読み込み
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command5 = nullptr;   // 中止
    QLabel* Label2 = nullptr;          // what was read
    QListWidget* List1 = nullptr;      // the proposed memos
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr;        // title
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;       // 分類１
    QLabel* Label5 = nullptr;
    QComboBox* Combo2 = nullptr;       // 分類２
    QListWidget* List2 = nullptr;      // the proposal's photos as thumbnails
    QPushButton* Command6 = nullptr;   // merge
    QPushButton* Command1 = nullptr;   // 登録
    QPushButton* Command2 = nullptr;   // 閉じる
    QCheckBox* Check2 = nullptr;       // the notebook's copy setting
};
