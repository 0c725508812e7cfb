// The executable itself, in a scratch home with a private session bus and keyring and a private bus
// with fake logind and hostnamed in place of the system bus.
#include "VeltoDesktop/System/Hostname1Naming.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "AgentProcess.hpp"
#include "VirtualDisplay.hpp"
#include "XWindowProbe.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using testing::ChildProcess;
using namespace std::chrono_literals;

const std::string enrollmentLink = "velto://enroll?server=https://velto.example&code=AAAA-1111";

bool maps(pid_t pid, const std::string& name) {
    return AgentProcess::maps(pid, name);
}

std::vector<std::string> stop(ChildProcess& process) {
    return AgentProcess::stop(process);
}

class AgentProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = AgentProcess::unavailableReason())
            GTEST_SKIP() << *reason;
    }
};

TEST_F(AgentProcessTest, StartsWithTheSetupWindowForwardsLinksAndQuitsOnSigterm) {
    AgentProcess agent;
    auto first = agent.start({"--", "not a link"});
    ASSERT_TRUE(AgentProcess::waitForLine(*first, "app info: ignored an argument that is not a link"));
    ASSERT_TRUE(AgentProcess::waitForLine(*first, "app info: not enrolled"));
    // The tests' offscreen platform has no tray: the menu opens as a window, but not over the setup
    // window.
    ASSERT_TRUE(AgentProcess::waitForLine(
        *first, "app info: no tray: the menu opens as a window when Velto is started again"));
    ASSERT_TRUE(AgentProcess::waitForLine(*first, "app info: the setup window opens"))
        << "setup is not finished: its window opens at launch";
    ASSERT_TRUE(agent.waitForSystemLine("inhibited")) << "a sleep delay is taken at start";

    auto second = agent.start({"--", enrollmentLink});
    EXPECT_EQ(second->wait(), 0) << "a later start hands its link over and exits";
    EXPECT_TRUE(
        AgentProcess::waitForLine(*first, "app info: the enrollment prompt opens in the setup window"));

    agent.sendSystem("sleep");
    EXPECT_TRUE(agent.waitForSystemLine("released")) << "the sleep steps end and let the machine sleep";
    agent.sendSystem("wake");
    EXPECT_TRUE(agent.waitForSystemLine("inhibited")) << "a new delay is taken after the wake";

    // Status 0: the shutdown watchdog ends a quit that outlasts its 5 s with 1.
    kill(first->pid(), SIGTERM);
    EXPECT_EQ(first->wait(), 0);
}

TEST_F(AgentProcessTest, WithoutItsWindowsModuleTheAgentRunsWindowlessAndSaysWhyOnce) {
    AgentProcess agent;
    // A bundle whose Contents/lib is missing: the executable finds its module beside itself.
    const auto bundle = agent.home() / "Velto.app";
    const auto executable = bundle / "Contents/bin/Velto";
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file(AgentProcess::builtExecutable(), executable);
    std::filesystem::create_directory_symlink(AgentProcess::builtExecutable().parent_path().parent_path() /
                                                  "Resources",
                                              bundle / "Contents/Resources");

    auto process = agent.start({}, executable);
    const std::string failure =
        "app error: the windows cannot be shown: " + (bundle / "Contents/lib/libVeltoWindows.so").string() +
        ": cannot open shared object file: No such file or directory";
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: not enrolled"));
    ASSERT_TRUE(AgentProcess::waitForLine(*process, failure));
    ASSERT_TRUE(agent.waitForSystemLine("inhibited")) << "the agent's work goes on";

    kill(process->pid(), SIGTERM);
    int failures = 0;
    while (auto line = process->readLine(std::chrono::seconds(20))) {
        failures += *line == failure ? 1 : 0;
        EXPECT_NE(*line, "app info: the setup window opens");
    }
    EXPECT_EQ(failures, 0) << "the module is looked for once";
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentProcessTest, WithNoDisplayNoWindowIsMadeAndALaterStartWithOneShowsWhatIsDue) {
    AgentProcess agent;
    agent.removeVariable("QT_QPA_PLATFORM");
    auto headless = agent.start({});
    ASSERT_TRUE(
        AgentProcess::waitForLine(*headless, "app info: no display: no windows or tray will be shown"));
    ASSERT_TRUE(AgentProcess::waitForLine(*headless, "app info: the setup window would open"));
    ASSERT_TRUE(agent.waitForSystemLine("inhibited")) << "the agent's work goes on";
    EXPECT_FALSE(maps(headless->pid(), "libQt6Quick")) << "Qt Quick is never loaded";
    for (const auto& line : stop(*headless)) {
        EXPECT_NE(line, "app info: the setup window opens");
        EXPECT_FALSE(line.starts_with("app info: no tray")) << line;
    }
    EXPECT_EQ(headless->wait(), 0);

    // Setup is still unfinished when the agent next starts where a display answers.
    agent.setVariable("QT_QPA_PLATFORM", "offscreen");
    auto shown = agent.start({});
    EXPECT_TRUE(AgentProcess::waitForLine(*shown, "app info: the setup window opens"));
    const auto rest = stop(*shown);
    std::string said;
    for (const auto& line : rest)
        said += line + "\n";
    EXPECT_EQ(shown->wait(), 0) << said;
}

TEST_F(AgentProcessTest, AFailingSceneGraphIsLoggedOnceAndTheAgentGoesOnWindowless) {
    AgentProcess agent;
    // Qt's hardware-accelerated scene graph on OpenGL, asked for where the platform has none.
    agent.setVariable("QT_QUICK_BACKEND", "rhi");
    agent.setVariable("QSG_RHI_BACKEND", "opengl");
    auto process = agent.start({});
    const std::string failure = "app error: the windows cannot be shown: their scene graph failed: ";
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the setup window opens"));
    std::optional<std::string> line;
    while ((line = process->readLine(std::chrono::seconds(20))) && !line->starts_with(failure)) {
    }
    ASSERT_TRUE(line) << "the failure is logged";

    auto second = agent.start({"--", enrollmentLink});
    EXPECT_EQ(second->wait(), 0);
    EXPECT_TRUE(
        AgentProcess::waitForLine(*process, "app info: the enrollment prompt opens in the setup window"));
    ASSERT_TRUE(agent.waitForSystemLine("inhibited")) << "the agent's work goes on";
    for (const auto& rest : stop(*process))
        EXPECT_FALSE(rest.starts_with(failure)) << "logged once";
    EXPECT_EQ(process->wait(), 0);
}

/// A scene graph the environment may name, and whether the setup window then draws on OpenGL.
struct SceneGraphCase {
    std::string name;
    std::optional<std::string> quickBackend;
    bool drawsOnOpenGL;
};

void PrintTo(const SceneGraphCase& each, std::ostream* out) {
    *out << each.name;
}

class AgentOnAnXServerTest : public AgentProcessTest, public ::testing::WithParamInterface<SceneGraphCase> {};

// The agent's own choice keeps the OpenGL stack out of the process; the environment's choice of the
// hardware-accelerated one shows that the stack, were it loaded, would be seen.
TEST_P(AgentOnAnXServerTest, TheSetupWindowDrawsWithAnOpenGLStackOnlyWhereTheEnvironmentAsksForIt) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    AgentProcess agent;
    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("DISPLAY", display.name());
    if (GetParam().quickBackend)
        agent.setVariable("QT_QUICK_BACKEND", *GetParam().quickBackend);
    auto process = agent.start({});
    std::string said;
    std::optional<std::string> line;
    while ((line = process->readLine(std::chrono::seconds(20))) &&
           *line != "app info: the setup window opens")
        said += *line + "\n";
    ASSERT_TRUE(line) << said << "exit " << process->wait();
    ASSERT_TRUE(agent.waitForSystemLine("inhibited"));
    EXPECT_TRUE(maps(process->pid(), "libQt6Quick"));
    // An OpenGL scene graph loads its driver before the window's first frame can reach the screen: once
    // the server shows that frame, the driver is in the process or never will be for this window.
    testing::XWindowProbe screen(display.name());
    ASSERT_TRUE(screen.isConnected());
    ASSERT_TRUE(screen.waitUntilDrawn("Set Up Velto", 30s)) << "the setup window is not drawn";
    std::string drivers;
    for (const char* driver : {"_dri.so", "libLLVM", "libgallium"})
        drivers += maps(process->pid(), driver) ? std::string(" ") + driver : "";
    EXPECT_EQ(!drivers.empty(), GetParam().drawsOnOpenGL) << "mapped:" << drivers;
    stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(SceneGraphs, AgentOnAnXServerTest,
                         ::testing::Values(SceneGraphCase{"TheAgentsChoice", std::nullopt, false},
                                           SceneGraphCase{"QtQuickBackendRhi", "rhi", true}),
                         [](const auto& each) { return each.param.name; });

TEST_F(AgentProcessTest, WithoutASystemBusSleepAndWakeAreNotObserved) {
    AgentProcess agent(false);
    auto process = agent.start({});
    EXPECT_TRUE(
        AgentProcess::waitForLine(*process, "app notice: no system bus: sleep and wake are not observed"));
    kill(process->pid(), SIGINT);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentProcessTest, TheMachineIsNamedByHostnamedElseByItsHostName) {
    const QString name = QStringLiteral("naming-test");
    {
        AgentProcess agent;
        auto bus = QDBusConnection::connectToBus(
            QString::fromStdString(agent.environment().at("DBUS_SYSTEM_BUS_ADDRESS")), name);
        ASSERT_TRUE(bus.isConnected());
        EXPECT_EQ(Hostname1Naming(bus).machineName(), "Test Mac");
    }
    QDBusConnection::disconnectFromBus(name);

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    AgentProcess without(false);
    auto bus = QDBusConnection::connectToBus(
        QString::fromStdString(without.environment().at("DBUS_SYSTEM_BUS_ADDRESS")), name);
    EXPECT_EQ(Hostname1Naming(bus).machineName(), host[0] != '\0' ? std::string(host) : "Linux computer");
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
} // namespace velto
