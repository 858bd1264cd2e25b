#pragma once
#include "store/pictures/image_list.h"
#include "store/pictures/picker.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class fitted_picture;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class thumbnail_strip;
namespace pictures {
struct picture_caches;
}

// The picture picker: walks the drives and folders, previews a picture and
// registers it, with its title, for the end of the editor's picture list.
class F_picture : public QDialog {
    Q_OBJECT
public:
    // pictures_listed: how many pictures the editor holds already, for the
    // list's capacity. drives: the drive list to offer; the machine's own by default.
    // caches: the run's, for the preview and the thumbnails.
    F_picture(QWidget* owner, pictures::picture_caches& caches, int pictures_listed,
              std::vector<store::drive> drives = store::list_drives());

    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();   // 中止
    void Command2_Click();   // 登録
    void Command3_Click();   // 削除

    // The folder list's path, without a trailing separator except at "/".
    QString dir_path() const { return dir_path_; }
    // Sets the folder list's path; a change runs Dir1_Change. False when the
    // folder cannot be opened.
    bool set_dir_path(const QString& folder);
    // The file list's chosen name; empty when no file is chosen.
    QString chosen_name() const;
    bool preview_shown() const;
    const std::vector<store::drive>& drives() const { return drives_; }
    // The notebook's setting to copy pictures into its folder, as the check box shows it.
    void offer_copy_setting(bool on);

signals:
    // 登録: a picture the editor appends to its list, the window staying open.
    void registered(const store::picture_entry& picture);
    // The user ticked or unticked the copy setting's check box.
    void copy_setting_changed(bool on);

public slots:
    void reject() override;   // Esc presses 中止

private:
    void build_lists();
    void build_title_and_buttons();
    void connect_handlers();
    void fill_folder_list();
    void read_file_list();
    void show_preview(const QString& path);
    bool gone(const QString& path);   // true, after telling the user, when path is no file
    void clear_preview();
    void place_preview();
    void tell(const QString& text);   // a message titled with the program's title
    void Dir1_activated(QListWidgetItem* item);
    void thumbnail_chosen(const QString& name);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

    QComboBox* Drive1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QLabel* Image1 = nullptr;
    fitted_picture* Image1_picture = nullptr;   // the preview, decoded in the background
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QCheckBox* Check1 = nullptr;   // the copy setting
    thumbnail_strip* List2 = nullptr;   // the folder's pictures as thumbnails
    pictures::picture_caches& caches_;
    std::vector<store::drive> drives_;
    int listed_ = 0;
    QString dir_path_;
    int previous_drive = -1;
    const QListWidgetItem* chosen_at_press_ = nullptr;   // File1's chosen file when the mouse went down
};
