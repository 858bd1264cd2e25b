/*
 * Names the application, maps font names, loads the main form, then runs the event loop until the
 * form ends the program.
 */
#include "app/platform.h"
#include "main_window/main_form.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::program_name);
    platform::install_fonts();
    Main_form form;
    // A false load ends the program with status 0 before any window is shown.
    if (!form.Form_Load())
        return 0;
    QObject::connect(&form, &Main_form::program_ended, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
