// Brings a window forward the way the application's windows come forward, with the startup id given as
// its argument waiting as a launch's token, and prints the window's X11 id once it is shown; with
// "--no-window" after the id, handles the start without any window (the token is dropped) and prints 0.
// Ends when its standard input closes.
#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Desktop/WindowFront.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 2)
        return 2;
    velto::WindowActivation::offer({"", argv[1]});
    QWindow window;
    window.resize(120, 80);
    const bool withWindow = argc < 3 || std::string_view(argv[2]) != "--no-window";
    if (withWindow)
        velto::bringToFront(window);
    else
        velto::WindowActivation::settle();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&input] {
        char buffer[64];
        if (read(0, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("%llu\n", withWindow ? static_cast<unsigned long long>(window.winId()) : 0ull);
    std::fflush(stdout);
    return QGuiApplication::exec();
}
