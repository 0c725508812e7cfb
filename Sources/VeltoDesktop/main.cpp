// The Velto agent: enrolls this machine into organizations and lends its coding agents to their jobs.
// Its arguments are enrollment links, as the application's desktop entry passes them ("--" first); the
// login item's entry starts it with "--at-login".
#include "VeltoDesktop/App/AppDelegate.hpp"
#include "VeltoDesktop/App/DesktopRoot.hpp"
#include "VeltoDesktop/App/SystemServices.hpp"
#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Model/MainThreadContext.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/ActivationToken.hpp"
#include "VeltoDesktop/System/ApplicationEntry.hpp"
#include "VeltoDesktop/System/DisplayLoss.hpp"
#include "VeltoDesktop/System/DisplayPlatform.hpp"
#include "VeltoDesktop/System/ProcessEnvironment.hpp"
#include "VeltoDesktop/System/ShutdownWatchdog.hpp"
#include "VeltoDesktop/System/SingleInstance.hpp"
#include "VeltoDesktop/System/StandardErrorLogSink.hpp"
#include "VeltoDesktop/System/TerminationSignals.hpp"
#include "VeltoDesktop/Views/ApplicationIcon.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"
#include "VeltoDevice/Support/DeviceThread.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace velto;
    // Before any thread exists, so that every thread inherits the mask and only the descriptor sees them.
    TerminationSignals::blockInThisThread();
    // The desktop's token for the window this start brings up, taken before Qt (which would spend it on
    // whichever window shows first) and before any thread or child could read the environment.
    const auto activation = ActivationToken::takeFromThisProcess();
    // What the agent's programs are given (the harness tools, the runner, the browser, a relaunch): the
    // environment as it came, read before anything is set for Qt. Nothing writes the environment once
    // Qt's threads run: a getenv on another thread would read an array that setenv may free.
    const auto environment = ProcessEnvironment::current();
    // Qt aborts when its platform finds no display; the agent's work goes on without one, and without
    // any window.
    const auto display = DisplayPlatform::applyToThisProcess(environment);
    auto qtArguments = DisplayPlatform::qtArguments(display, argc, argv);
    std::vector<char*> qtArgv;
    for (auto& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    // Widgets for the tray icon; the last window closing is not the application's end.
    QApplication application(qtArgc, qtArgv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows' app id (X11's desktop file hint): the application's entry, whose name and icon the
    // desktop shows for them.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ApplicationEntry::desktopFileName));
    setLogSink(StandardErrorLogSink::forThisSystem());
    const auto started = DisplayPlatform::started(display, QGuiApplication::platformName().toStdString());
    if (!started.line.empty())
        appLog().info(started.line);

    std::vector<std::string> arguments;
    bool atLogin = false;
    bool pastOptions = false;
    // What Qt left of them: its own options are taken out.
    for (int index = 1; index < qtArgc; ++index) {
        std::string argument(qtArgv[static_cast<std::size_t>(index)]);
        if (argument == "--") {
            pastOptions = true;
        } else if (!pastOptions && argument == SystemLoginItemService::loginArgument) {
            atLogin = true;
        } else {
            arguments.push_back(std::move(argument));
        }
    }

    auto folder = SingleInstance::standardFolder();
    if (!folder) {
        appLog().error("no private runtime folder: cannot tell whether Velto runs already");
        return 1;
    }
    // Held so that a quit for a lost display, which never returns here, can still let it go.
    std::optional<SingleInstance> instance(std::in_place, *folder);
    // A start at login finds the agent running only when it was started by hand first: it stays as it is.
    const auto claim = instance->claim(arguments, activation, atLogin);
    if (claim != SingleInstance::Claim::primary) {
        // Handed over, the start's token is the running instance's; else no window takes it: its launch
        // ends now.
        if (claim != SingleInstance::Claim::forwarded) {
            WindowActivation::offer(activation);
            WindowActivation::settle();
        }
        return claim == SingleInstance::Claim::failed ? 1 : 0;
    }
    WindowActivation::offer(activation);

    // First made, last gone: it also covers the destruction of everything below.
    ShutdownWatchdog watchdog;
    DeviceThread thread;
    MainThreadContext context;
    SystemServices services(thread, environment);
    services.registerApplicationEntry();
    if (started.showsWindows) {
        if (auto icon = services.applicationIcon())
            QGuiApplication::setWindowIcon(
                ApplicationIcon::fromDrawing(QString::fromStdString(icon->string())));
    }
    if (atLogin)
        appLog().info("started at login");
    DesktopRoot root(context.executor(), services, watchdog, started.showsWindows, atLogin);
    AppDelegate delegate(services.modelDependencies(context.executor()), services.powerEvents(),
                         [&root] { root.quit(); });
    root.attach(delegate, *instance);
    // Qt ends the process once the display has gone (after its word through the message handler): the
    // quit runs first, and then does what the end of this function would.
    DisplayLoss displayLoss(
        [&root, &instance, &thread](std::function<void()> finished) {
            root.quit([&instance, &thread, finished = std::move(finished)] {
                instance.reset();
                thread.stop();
                finished();
            });
        },
        [&context] { context.runPostedWork(); });
    const int status = root.run(arguments);

    // Nothing is destroyed while the library still runs.
    watchdog.arm();
    thread.stop();
    return status;
}
