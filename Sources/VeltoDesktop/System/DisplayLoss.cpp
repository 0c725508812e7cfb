/*
 * Catches Qt's warning that the display connection broke and turns it into an orderly quit before
 * Qt ends the process. The constructor registers this object as the active one and installs handle
 * as Qt's message handler, keeping the previous handler; the destructor undoes both. handle passes
 * a break to broke. Any other message, or a break while no instance is active, goes to the
 * previous handler. broke queues quit once on the main thread and blocks until the quit's
 * completion sets finished.
 */
#include "VeltoDesktop/System/DisplayLoss.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velto {

namespace {

// active is read by handle on whichever thread logs, and written by the constructor and
// destructor.
std::mutex activeMutex;
DisplayLoss* active = nullptr;
QtMessageHandler previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (DisplayLoss::isBreak(message)) {
        DisplayLoss* loss = nullptr;
        {
            std::lock_guard lock(activeMutex);
            loss = active;
        }
        // The lock is released before broke, which may block until the quit is over.
        if (loss) {
            loss->broke();
            return;
        }
    }
    if (previous)
        previous(type, context, message);
}

bool onMainThread() {
    auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

// asked keeps the quit to one request however many breaks arrive; finished is set by the quit's
// completion.
struct DisplayLoss::State {
    std::mutex mutex;
    std::condition_variable over;
    bool asked = false;
    bool finished = false;
};

DisplayLoss::DisplayLoss(Quit quit, std::function<void()> runWork)
    : quit_(std::move(quit)), runWork_(std::move(runWork)), state_(std::make_shared<State>()) {
    std::lock_guard lock(activeMutex);
    active = this;
    previous = qInstallMessageHandler(handle);
}

DisplayLoss::~DisplayLoss() {
    std::lock_guard lock(activeMutex);
    active = nullptr;
    qInstallMessageHandler(previous);
}

bool DisplayLoss::isBreak(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke"));
}

void DisplayLoss::broke() {
    // This copy keeps State alive for the queued lambda and the completion, even if this object is
    // destroyed meanwhile.
    auto held = state_;
    State& state = *held;
    {
        std::lock_guard lock(state.mutex);
        if (!state.asked) {
            state.asked = true;
            appLog().notice("the display went away: Velto quits");
            // The lambda is posted as a MetaCall event to the application object, which is what
            // the main-thread loop below delivers by hand.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [quit = quit_, held] {
                    quit([held] {
                        std::lock_guard finishing(held->mutex);
                        held->finished = true;
                        held->over.notify_all();
                    });
                },
                Qt::QueuedConnection);
        }
    }
    if (onMainThread()) {
        // Qt's event loop will not turn again: the quit's request and its steps are run here until the
        // quit is over.
        for (;;) {
            {
                std::lock_guard lock(state.mutex);
                if (state.finished)
                    return;
            }
            // Delivers only MetaCall events for the application object, so no window event reaches
            // the broken display.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
            runWork_();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Other threads wait for the completion that the main thread's quit calls.
    std::unique_lock lock(state.mutex);
    state.over.wait(lock, [&state] { return state.finished; });
}

} // namespace velto
