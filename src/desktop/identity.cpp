#include "desktop/identity.h"

#include "app/platform.h"

#include <QApplication>

#ifndef PELIO_APP_ID
#error "PELIO_APP_ID must name the desktop entry"
#endif

namespace identity {

QString desktop_file_name() { return QStringLiteral(PELIO_APP_ID); }

QIcon program_icon()
{
    // PNGs only, so that no SVG plugin is needed at run time.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelio-%1.png").arg(size), QSize(size, size));
    return icon;
}

void apply()
{
    QApplication::setApplicationName(platform::program_name);
    QGuiApplication::setDesktopFileName(desktop_file_name());
    QApplication::setWindowIcon(program_icon());
}

} // namespace identity
