// The program as pelio runs it, which prints the grid's row count once its
// rows have first been painted and ends at once, leaving every file of the
// notebook as it was: the benchmark's start-up figure runs this.
#include "main_window/run_program.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class paint_probe : public QObject {
public:
    explicit paint_probe(QAbstractItemView* grid) : QObject(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] {
                std::printf("painted %d\n", grid_->model()->rowCount());
                std::fflush(stdout);
                ::_exit(0);
            });
        return false;
    }

private:
    QAbstractItemView* grid_;
};

} // namespace

int main(int argc, char* argv[])
{
    return run_program(argc, argv, [](QMainWindow& form) {
        if (auto* grid = form.findChild<QAbstractItemView*>(QStringLiteral("Grid1")))
            grid->viewport()->installEventFilter(new paint_probe(grid));
    });
}
