/*
 * Follows a window only on Wayland platforms: each time its state changes while it is of fixed
 * size and maximised or full screen, a zero-delay timer later clears those two states, if the
 * window is still fixed by then.
 */
#include "VeltoDesktop/Desktop/FixedSizeWindows.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace velto {

bool FixedSizeWindows::isFixed(const QWindow& window) {
    // A least size with a side of 0 or less is never fixed, even when the largest size matches it.
    return !window.minimumSize().isEmpty() && window.minimumSize() == window.maximumSize();
}

void FixedSizeWindows::keep(QWindow& window) {
    keep(window, QGuiApplication::platformName());
}

void FixedSizeWindows::keep(QWindow& window, const QString& platform) {
    if (!platform.startsWith(QLatin1String("wayland")))
        return;
    QObject::connect(&window, &QWindow::windowStateChanged, &window, [&window] {
        if (!isFixed(window) || !(window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        // Not inside the platform's own report of the change.
        QTimer::singleShot(0, &window, [&window] {
            if (isFixed(window))
                window.setWindowStates(window.windowStates() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
    });
}

} // namespace velto
