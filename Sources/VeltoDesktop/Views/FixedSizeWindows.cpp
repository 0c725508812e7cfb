/*
 * Watches window state changes across the application and takes any fixed-size window back out of
 * the maximised or full-screen state.
 */
#include "VeltoDesktop/Views/FixedSizeWindows.hpp"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velto {

bool FixedSizeWindows::isFixed(const QWindow& window) {
    // An empty minimum (zero or negative width or height) counts as not fixed, so windows without
    // size bounds are left alone.
    return !window.minimumSize().isEmpty() && window.minimumSize() == window.maximumSize();
}

bool FixedSizeWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (isFixed(*window) && (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // Not inside the platform's own report of the change.
            QTimer::singleShot(0, window, [window] {
                // Checked again because the window may have stopped being fixed before the timer
                // fires. The timer's context ends with the window.
                if (isFixed(*window))
                    window->setWindowStates(window->windowStates() &
                                            ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velto
