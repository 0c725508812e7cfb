#include "AccessibilityBusTest.hpp"

#include <QDBusConnectionInterface>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "AgentProcess.hpp"

namespace velto::testing {

namespace {

using namespace std::chrono_literals;

const std::string busLauncher = "/usr/libexec/at-spi-bus-launcher";

} // namespace

void AccessibilityBusTest::SetUp() {
    if (auto reason = AgentProcess::unavailableReason())
        GTEST_SKIP() << *reason;
    ASSERT_TRUE(std::filesystem::exists(busLauncher))
        << "at-spi2-core is missing: scripts/install-dependencies.sh";
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
}

void AccessibilityBusTest::TearDown() {
    // The registry is started by the accessibility bus, not by the test, and does not end with that bus:
    // only a lost display or session bus ends it. Where the test keeps neither of its own it would stay,
    // holding the test's output open, so it is ended by its id.
    std::optional<uint> registry;
    if (atspi && ownsBus_) {
        const auto pid =
            atspi->connection().interface()->servicePid(QStringLiteral("org.a11y.atspi.Registry"));
        if (pid.isValid())
            registry = pid.value();
    }
    events.reset();
    atspi.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader"));
    if (launcher)
        launcher->terminate();
    if (session)
        session->terminate();
    if (registry)
        endRegistry(static_cast<pid_t>(*registry));
}

void AccessibilityBusTest::endRegistry(pid_t pid) {
    const auto path = "/proc/" + std::to_string(pid);
    const auto isRegistry = [&path, pid] {
        std::ifstream command(path + "/cmdline");
        std::string program;
        std::getline(command, program, '\0');
        return program.ends_with("at-spi2-registryd") && AgentProcess::isRunning(pid);
    };
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (!isRegistry())
            return;
        ::kill(pid, signal);
        for (const auto deadline = std::chrono::steady_clock::now() + 10s;
             isRegistry() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
    }
}

void AccessibilityBusTest::openAccessibilityBus(bool keyringSession, const std::string& display) {
    if (keyringSession) {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(address) << "no session bus";
        sessionAddress = address;
    } else {
        session = std::make_unique<ChildProcess>(
            "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        const auto address = session->readLine(20s);
        ASSERT_TRUE(address) << "no session bus";
        sessionAddress = *address;
    }
    // Its folders are the test's.
    std::vector<std::string> command{"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + sessionAddress,
                                     "XDG_RUNTIME_DIR=" + runtime.path().string()};
    if (!display.empty())
        command.push_back("DISPLAY=" + display);
    command.insert(command.end(), {busLauncher, "--launch-immediately"});
    launcher = std::make_unique<ChildProcess>("env", command);
    QString accessibilityAddress;
    {
        auto sessionBus = QDBusConnection::connectToBus(QString::fromStdString(sessionAddress),
                                                        QStringLiteral("screen-reader-session"));
        ASSERT_TRUE(sessionBus.isConnected());
        const auto registered = [&sessionBus] {
            return sessionBus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
        };
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             !registered() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(registered()) << "the accessibility bus's launcher did not register";
        // On the test's session bus, a launcher that a GTK program of an earlier test had the bus start
        // may hold the name already: its bus is the one the agent finds, and its registry is not ours.
        const auto owner = sessionBus.interface()->servicePid(QStringLiteral("org.a11y.Bus"));
        ownsBus_ = owner.isValid() && static_cast<pid_t>(owner.value()) == launcher->pid();
        const auto reply = sessionBus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        accessibilityAddress = reply.arguments().value(0).toString();
        ASSERT_FALSE(accessibilityAddress.isEmpty()) << reply.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-session"));
    atspi = std::make_unique<AccessibilityBus>(
        QDBusConnection::connectToBus(accessibilityAddress, QStringLiteral("screen-reader")));
    // Asked for before the agent starts, as a reader that runs already.
    events = std::make_unique<AccessibilityEvents>(atspi->connection());
    ASSERT_TRUE(events->isListening());
}

long long AccessibilityBusTest::stepCount(const AccessibilityBus::Tree& tree) {
    const auto label = AccessibilityBus::findStarting(tree, QStringLiteral("label"), QStringLiteral("Step "));
    return label ? label->name.section(QLatin1Char(' '), 3, 3).toLongLong() : 0;
}

} // namespace velto::testing
