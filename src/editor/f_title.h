#pragma once
#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

// Changes the title of one picture of the editor's list. The editor reads
// new_title() once the dialog has closed and changes its own list.
class F_title : public QDialog {
    Q_OBJECT
public:
    // Centred over owner, showing the picture's present title.
    F_title(QWidget* owner, const QString& title);

    void Command1_Click();   // 変更
    void Command2_Click();   // 中止, also Esc

    // The title 変更 took: set only for a text that is not empty.
    const std::optional<QString>& new_title() const { return new_title_; }

public slots:
    void reject() override;

private:
    void Form_Load(const QString& title);

    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    std::optional<QString> new_title_;
};
