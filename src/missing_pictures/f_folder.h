#pragma once
#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

// Chooses a folder on this machine: a folder tree and the folder's path,
// which can also be typed. Every text it shows is the program's own. With
// `several`, 追加 gathers folders in a list and 選択 takes them all (the
// folder shown when none was added).
class F_folder : public QDialog {
    Q_OBJECT
public:
    F_folder(QWidget* owner, const QString& caption, const QString& start, bool several = false);

    // The folder chosen with 選択; empty after 中止.
    QString chosen() const { return chosen_; }
    // Every folder chosen, in the order added; empty after 中止.
    QStringList chosen_all() const { return chosen_all_; }

private:
    void build_controls();
    void Dir1_Clicked(const QModelIndex& index);
    void Text1_Return();
    void Command1_Click();   // 選択
    void Command3_Click();   // 追加
    void Command4_Click();   // 外す
    void build_list_controls();
    QString typed_folder();
    void show_folder(const QString& folder);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QFileSystemModel* model_ = nullptr;
    QString chosen_;
    QStringList chosen_all_;
};
