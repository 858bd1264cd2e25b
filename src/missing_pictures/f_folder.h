#pragma once
#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// Chooses a folder on this machine: a folder tree and the folder's path,
// which can also be typed. Every text it shows is the program's own.
class F_folder : public QDialog {
    Q_OBJECT
public:
    F_folder(QWidget* owner, const QString& caption, const QString& start);

    // The folder chosen with 選択; empty after 中止.
    QString chosen() const { return chosen_; }

private:
    void build_controls();
    void Dir1_Clicked(const QModelIndex& index);
    void Text1_Return();
    void Command1_Click();   // 選択
    void show_folder(const QString& folder);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QFileSystemModel* model_ = nullptr;
    QString chosen_;
};
