#pragma once
#include "app/window_kit.h"
#include "layout/gensun_geometry.h"
#include "store/pictures/image_list.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QKeyEvent;
class natural_picture;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScreen;
class QScrollArea;
namespace pictures {
class picture_cache;
class picture_loader;
struct picture;
struct picture_error;
}

// What the viewer opens on: the memo the main window's view pane shows.
struct viewer_opening {
    store::image_list pictures;   // the view pane's pictures
    QStringList listed_titles;    // the titles its image list box shows
    QString path_label;           // the text of its path label
    int picture_no = 0;           // the picture it shows, 1-based in pictures
    QString picture_path;
};

// The full-size viewer: one picture of the memo shown in the main window at
// its natural size, stepping through the memo's pictures and telling its
// owner each picture it steps to. Pictures
// are decoded in the background, a preview first where the file has one,
// and the pictures before and after the shown one are decoded ahead.
class F_gensun : public QDialog {
    Q_OBJECT
public:
    // Opens on opening.picture_path, sized and placed over owner.
    // Its decodes are kept in `cache`, shared with the main window's picture area.
    F_gensun(QWidget* owner, viewer_opening opening, pictures::picture_cache& cache, const help_line& help);

    void Form_Load();
    void Command1_Click();   // Esc: close, showing the last picture in the main window
    void Command2_Click();   // 前
    void Command3_Click();   // 次
    void Image1_Click();
    void gensun_menu_file_Click();

    // Outer size in twips, as the design measures windows: the client area and
    // the frame the platform draws around it.
    double outer_width() const;
    double outer_height() const;
    // What the window takes beyond its client area: the platform's frame where
    // the window manager tells it (none before), and the menu bar.
    geometry::window_frame frame() const;

signals:
    // 前 or 次 went to picture no (1-based), stored as path.
    void stepped(int no, const QString& path);
    // 閉じる or Esc: the owner shows the picture at path in its picture area,
    // or none when the file is gone.
    void closed_on(const QString& path);

public slots:
    void reject() override;   // Esc presses Command1

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build_controls();
    void build_menu();
    // Asks for the picture stored as `path` at its natural size; the window
    // takes its size when its preview or the picture itself comes. A failure
    // is told when `report` is set.
    void show_picture(const QString& path, bool report);
    void prefetch_neighbours();
    void picture_came(const pictures::picture& p);
    void picture_failed(const pictures::picture_error& e);
    void size_for(QSize natural_px);
    // Moves the window as little as needed to lie on the screen.
    void keep_on_screen();
    void step(int direction);
    const QScreen* screen_of_owner() const;

    viewer_opening opening_;
    int shown_no_ = 0;
    QString shown_path_;
    help_line help_;
    QWidget* surface_ = nullptr;
    QScrollArea* picture_view = nullptr;   // holds Image1; it scrolls only for a picture larger than the screen
    natural_picture* Image1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QMenuBar* menu_bar = nullptr;
    QAction* gensun_menyu_mae = nullptr;
    QAction* gensun_menu_tugi = nullptr;
    QAction* gensun_menu_file = nullptr;
    QAction* gensun_menu_tojiru = nullptr;
    pictures::picture_loader* loader_ = nullptr;
    QString requested_;         // the stored path asked for last: what a failure names
    bool report_ = false;
    QSize natural_;             // of the picture the window was last sized for
    geometry::window_frame sized_with_;   // the frame the window was last sized for
};
