// Says whether the desktop has an application for the document named on the
// command line: prints "yes" or "no". GIO reads the XDG folders of the
// environment once per process, so each case gets a process of its own.
#include "app/desktop_apps.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    std::puts(desktop_apps::can_open(QString::fromLocal8Bit(argv[1])) ? "yes" : "no");
    return 0;
}
