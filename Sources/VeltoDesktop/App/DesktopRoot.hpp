#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto {

class AppDelegate;
class ShutdownWatchdog;
class SingleInstance;
class SystemServices;
class TerminationSignals;

/// The application's composition root: every window (panel, prompt, setup) over the delegate's model,
/// and what the system asks of the application (a later start's links, termination signals, the
/// quit) routed to the delegate. Without a display there are no windows and no tray at all: the
/// delegate runs windowless and Qt Quick is never loaded. A start at login opens no window of its own
/// accord where there is no tray. Main thread only.
class DesktopRoot {
public:
    DesktopRoot(boost::asio::any_io_executor main, SystemServices& services, ShutdownWatchdog& watchdog,
                bool hasDisplay = true, bool startedAtLogin = false);
    ~DesktopRoot();

    DesktopRoot(const DesktopRoot&) = delete;
    DesktopRoot& operator=(const DesktopRoot&) = delete;

    /// Builds the windows for the delegate (which owns them from then on) and connects the later
    /// starts of `instance` and the termination signals to it.
    void attach(AppDelegate& delegate, SingleInstance& instance);
    /// Opens the links among the arguments, launches, and runs the event loop; returns its status.
    int run(const std::vector<std::string>& arguments);
    /// The application quits once, after its jobs and sockets have had their grace, and within
    /// ShutdownWatchdog::loopLimit in any case. With `then`, the quit ends with it in place of the event
    /// loop's end (where the loop will not turn again: the display went), also a quit already under way.
    void quit(std::function<void()> then = {});

private:
    boost::asio::any_io_executor main_;
    SystemServices& services_;
    ShutdownWatchdog& watchdog_;
    bool hasDisplay_;
    bool startedAtLogin_;
    QPointer<AppDelegate> delegate_;
    std::unique_ptr<TerminationSignals> signals_;
    /// What ends a quit in place of the event loop's end.
    std::function<void()> afterQuit_;

    /// The quit is over: `afterQuit_`, else the event loop ends.
    void quitEnded();
};

} // namespace velto
