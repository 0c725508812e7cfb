/*
 * Implements SingleShotTimer on a QTimer: start stores the callback that the timeout connection
 * then calls.
 */
#include "VeltoDesktop/Support/QtSingleShotTimer.hpp"

namespace velto {

QtSingleShotTimer::QtSingleShotTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (expired_)
            expired_();
    });
}

void QtSingleShotTimer::start(std::chrono::milliseconds after, std::function<void()> expired) {
    // Replaced before the restart, so only the latest start's callback runs.
    expired_ = std::move(expired);
    timer_.start(after);
}

void QtSingleShotTimer::stop() {
    timer_.stop();
}

} // namespace velto
