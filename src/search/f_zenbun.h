#pragma once
#include "app/window_kit.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace store {
class full_text_search;
struct search_options;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Searches every memo's title, picture titles and text for a keyword and hands
// each memo found to its owner, which lists it in the main grid.
class F_zenbun : public QDialog {
    Q_OBJECT
public:
    // The owner's search of its memo table for a typed keyword.
    using search_starter = std::function<std::unique_ptr<store::full_text_search>(
        const QString& keyword, const store::search_options& options)>;

    F_zenbun(QWidget* owner, search_starter start, const help_line& help);

    void Form_Load();
    void Command1_Click();   // 全文検索開始
    void Command2_Click();   // 終了, also Esc
    bool searching() const { return searching_; }

signals:
    // A search begins: the owner empties its filters, its view pane and its grid.
    void search_started();
    // memo_table(position) holds the keyword: the owner lists it.
    void memo_found(int position);
    // An empty keyword: the owner lists every memo, as リセット does.
    void all_listed();
    // The words looked for, after search_started: the owner marks them in
    // the memos it shows from the result.
    void words_searched(const QStringList& words);

public slots:
    void reject() override;

private:
    void hand_control(int memo_total, int i);
    void build_options();
    bool read_range(int& from_key, int& to_key);
    void search_for(const QString& keyword, const store::search_options& options);

    search_starter start_;
    help_line help_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label3 = nullptr;      // 期間
    QLineEdit* Text2 = nullptr;    // from
    QLabel* Label4 = nullptr;      // ～
    QLineEdit* Text3 = nullptr;    // to
    QCheckBox* Check1 = nullptr;   // every word (AND)
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    bool searching_ = false;
    bool close_requested_ = false;   // 終了 during a search: stop, then close
};
