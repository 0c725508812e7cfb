// Brings a window forward the way the application's windows come forward, with the startup id given as
// its argument waiting as a launch's token. Prints the window's X11 id once it is shown; ends when its
// standard input closes.
#include "VeltoDesktop/Views/WindowActivation.hpp"
#include "VeltoDesktop/Views/WindowFront.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 2)
        return 2;
    velto::WindowActivation::offer({"", argv[1]});
    QWindow window;
    window.resize(120, 80);
    velto::bringToFront(window);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&input] {
        char buffer[64];
        if (read(0, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return QGuiApplication::exec();
}
