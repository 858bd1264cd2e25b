#pragma once
#include <QDialog>

#include "store/image_list.h"

class Main_form;
class QAction;
class QKeyEvent;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The full-size viewer: one picture of the memo shown in the main window at
// its natural size, stepping through the memo's pictures.
class F_gensun : public QDialog {
    Q_OBJECT
public:
    // Opens on shared().shown_picture_path, sized and placed over the main window.
    explicit F_gensun(Main_form* owner);

    void Form_Load();
    void Command1_Click();   // Esc: close, showing the last picture in the main window
    void Command2_Click();   // 前
    void Command3_Click();   // 次
    void Image1_Click();
    void gensun_menu_file_Click();

    QScrollArea* picture_view = nullptr;   // holds Image1; it scrolls only for a picture larger than the screen
    QLabel* Image1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QMenuBar* menu_bar = nullptr;
    QAction* gensun_menyu_mae = nullptr;
    QAction* gensun_menu_tugi = nullptr;
    QAction* gensun_menu_file = nullptr;
    QAction* gensun_menu_tojiru = nullptr;

    // Outer size in twips, as the design measures windows.
    double outer_width() const;
    double outer_height() const;
    QWidget* surface() const { return surface_; }

public slots:
    void reject() override;   // Esc presses Command1

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build_controls();
    // Loads a picture at its natural size and sizes the window for it; false
    // when the file cannot be read as a picture.
    bool show_picture(const QString& path);
    void size_for(QSize natural_px);
    // Moves the window as little as needed to lie on the screen.
    void keep_on_screen();
    void step(int direction);
    const store::image_list& pictures() const;

    Main_form* main_ = nullptr;
    QWidget* surface_ = nullptr;
    QSize natural_;   // of the picture the window was last sized for
};
