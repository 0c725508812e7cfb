/*
 * Wires an AppDelegate to the system and drives launch and quit. attach must come before run: it
 * keeps the delegate, gives it windows when there is a display, and routes a later start's
 * activation and links, the termination signals and the loop's aboutToQuit to it. run opens the
 * arguments, launches and enters the Qt event loop. quit arms the ShutdownWatchdog once and lets
 * the model wind down; quitEnded then either runs the stored continuation or ends the loop.
 */
#include "VeltoDesktop/App/DesktopRoot.hpp"

#include "VeltoDesktop/App/AppDelegate.hpp"
#include "VeltoDesktop/App/DesktopAppWindows.hpp"
#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/System/ShutdownWatchdog.hpp"
#include "VeltoDesktop/System/SingleInstance.hpp"
#include "VeltoDesktop/System/TerminationSignals.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace velto {

DesktopRoot::DesktopRoot(boost::asio::any_io_executor main, SystemServices& services,
                         ShutdownWatchdog& watchdog, bool hasDisplay, bool startedAtLogin)
    : main_(std::move(main)), services_(services), watchdog_(watchdog), hasDisplay_(hasDisplay),
      startedAtLogin_(startedAtLogin) {}

DesktopRoot::~DesktopRoot() = default;

void DesktopRoot::attach(AppDelegate& delegate, SingleInstance& instance) {
    delegate_ = &delegate;
    if (hasDisplay_) {
        // The windows' own quit goes through quit(), so it shares the watchdog's once-only guard.
        auto dependencies = DesktopAppWindows::system(main_, services_, [this] { quit(); });
        dependencies.startedAtLogin = startedAtLogin_;
        delegate.setWindows(std::make_shared<DesktopAppWindows>(std::move(dependencies)));
    }

    // The window that a later start's links (or none) bring up comes forward with that start's token.
    QObject::connect(&instance, &SingleInstance::activationReceived, &delegate,
                     [](const ActivationToken& token) { WindowActivation::offer(token); });
    QObject::connect(&instance, &SingleInstance::linksReceived, &delegate,
                     [&delegate](std::vector<std::string> links) {
                         delegate.forwarded(links);
                         // Before launching has finished, the launch settles it.
                         if (delegate.hasFinishedLaunching())
                             WindowActivation::settle();
                     });
    // A token that no window is coming for is dropped, so that the launcher's busy feedback ends.
    QObject::connect(&delegate, &AppDelegate::launched, &delegate, [] { WindowActivation::settle(); });
    signals_ = std::make_unique<TerminationSignals>();
    QObject::connect(signals_.get(), &TerminationSignals::requested, &delegate, [this] { quit(); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.willTerminate(); });
}

int DesktopRoot::run(const std::vector<std::string>& arguments) {
    if (delegate_) {
        delegate_->open(arguments);
        delegate_->willFinishLaunching();
        // Deferred to the event loop's first turn, after exec has started; the QPointer copy is
        // checked again because the delegate may be gone by then.
        QTimer::singleShot(0, delegate_, [delegate = delegate_] {
            if (delegate)
                delegate->didFinishLaunching();
        });
    }
    return QCoreApplication::exec();
}

void DesktopRoot::quit(std::function<void()> then) {
    if (then)
        afterQuit_ = std::move(then);
    // An armed watchdog means a quit is under way: only `then` was taken, and the model's quit is
    // not started a second time.
    if (watchdog_.isArmed())
        return;
    watchdog_.arm();
    // Running jobs get ShutdownWatchdog::jobGrace to end, the sockets closeGrace to say goodbye.
    QTimer::singleShot(ShutdownWatchdog::loopLimit, QCoreApplication::instance(),
                       [] { QCoreApplication::quit(); });
    if (!delegate_) {
        quitEnded();
        return;
    }
    // The coroutine lambda has no captures and takes model and root as parameters, which live in
    // the coroutine frame; captures would die with the temporary lambda.
    delegate_->model().spawn("quit", [](AppModel& model, DesktopRoot& root) -> boost::asio::awaitable<void> {
        co_await model.quit(ShutdownWatchdog::jobGrace, ShutdownWatchdog::closeGrace);
        root.quitEnded();
    }(delegate_->model(), *this));
}

void DesktopRoot::quitEnded() {
    // std::exchange clears afterQuit_ before running it, so the continuation runs at most once.
    if (auto then = std::exchange(afterQuit_, nullptr)) {
        then();
        return;
    }
    QCoreApplication::quit();
}

} // namespace velto
