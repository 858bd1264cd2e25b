// Holds the single-instance lock of a program folder, as a running ペリオ does,
// until it is killed. Prints "locked", or "refused" and exits 1 when another
// process holds the lock.
#include "app/platform.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    if (!platform::acquire_single_instance(QString::fromLocal8Bit(argv[1]))) {
        std::puts("refused");
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
