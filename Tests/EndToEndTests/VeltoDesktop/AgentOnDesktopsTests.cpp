// The executable on the desktops it supports, each run here without a GPU: X11 (Xvfb) with a tray
// that goes and comes and without one, a start at login without a tray, and Wayland compositors on
// their headless backends, with and without Xwayland: weston, which frames no windows, and sway, a
// tiling compositor that does and that starts the agent at login from its own configuration.
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>

#include "AgentProcess.hpp"
#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "HeadlessCompositor.hpp"
#include "LibraryEnrollment.hpp"
#include "PollUntil.hpp"
#include "StandInTrayWatcher.hpp"
#include "TemporaryFolder.hpp"
#include "VirtualDisplay.hpp"
#include "XWindowProbe.hpp"
#include "XfceDesktop.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using testing::ChildProcess;
using testing::HeadlessCompositor;
using namespace std::chrono_literals;

const std::string setupTitle = UserTexts::setupWindowTitle().toStdString();
const std::string menuTitle = UserTexts::panelWindowTitle().toStdString();

bool holds(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

/// Reads the agent's lines until one equals `line`, keeping those read on the way.
bool waitFor(ChildProcess& process, const std::string& line, std::vector<std::string>& said) {
    while (auto next = process.readLine(20s)) {
        said.push_back(*next);
        if (*next == line)
            return true;
    }
    return false;
}

/// A token the compositor at `socket` makes for a launch, as a launcher asks for one; nothing where it
/// offers no xdg_activation_v1 or says nothing.
std::optional<std::string> launchTokenFrom(const std::string& socket) {
    struct Asked {
        xdg_activation_v1* activation = nullptr;
        std::optional<std::string> token;
    } asked;
    auto* display = wl_display_connect(socket.c_str());
    if (!display)
        return std::nullopt;
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            if (std::string_view(interface) == xdg_activation_v1_interface.name)
                static_cast<Asked*>(data)->activation = static_cast<xdg_activation_v1*>(
                    wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    static const xdg_activation_token_v1_listener tokenListener{
        [](void* data, xdg_activation_token_v1*, const char* token) {
            static_cast<Asked*>(data)->token = token;
        }};
    auto* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &asked);
    wl_display_roundtrip(display);
    if (asked.activation) {
        auto* token = xdg_activation_v1_get_activation_token(asked.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &asked);
        xdg_activation_token_v1_set_app_id(token, "velto");
        xdg_activation_token_v1_commit(token);
        wl_display_roundtrip(display);
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(asked.activation);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return asked.token;
}

/// The environment a harness tool was started with: the fake `claude` writes it where the test reads it.
class ToolEnvironment {
public:
    explicit ToolEnvironment(const AgentProcess& agent) : file_(agent.home() / "claude-environment") {
        std::ofstream(agent.home() / "bin" / "claude")
            << "#!/bin/sh\nenv > '" << file_.string() << ".tmp' && mv '" << file_.string() << ".tmp' '"
            << file_.string() << "'\necho \"claude 1.0.0\"\n";
    }

    /// Its variables' names, once the tool has run; nothing when it has not within 20 s.
    std::optional<std::vector<std::string>> names() const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(file_)) {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
        std::ifstream in(file_);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            found.push_back(line.substr(0, line.find('=')));
        return found;
    }

private:
    std::filesystem::path file_;
};

class AgentOnDesktopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = AgentProcess::unavailableReason())
            GTEST_SKIP() << *reason;
    }

    /// Setup finished in the agent's home, with one organization of the peer paired; false (the test
    /// skips) without the private keyring the pairing needs.
    bool pair(AgentProcess& agent) {
        if (!std::getenv("VELTO_REQUIRE_SECRET_SERVICE"))
            return false;
        if (!peer)
            peer = std::make_unique<testing::EndToEndPeer>();
        agent.setVariable("SSL_CERT_FILE", peer->caFile().string());
        testing::enrollThroughLibrary(*peer, loop, "ACME" + std::to_string(1000 + codes++),
                                      {{"id", "org-acme"}, {"name", "Acme"}},
                                      agent.home() / "data" / "Velto" / "enrollments.json");
        agent.finishSetup();
        return true;
    }

    testing::AsyncTestLoop loop;
    std::unique_ptr<testing::EndToEndPeer> peer;
    int codes = 0;
};

#define PAIR_OR_SKIP(agent)                                                                                  \
    if (!pair(agent))                                                                                        \
    GTEST_SKIP() << "needs the private keyring of scripts/with-keyring.sh"

TEST_F(AgentOnDesktopsTest, AStartAtLoginWithoutATrayOpensNoWindowAndALaterStartShowsTheMenu) {
    // The tests' offscreen platform, and an X server without a tray.
    for (const bool onX11 : {false, true}) {
        SCOPED_TRACE(onX11 ? "X11" : "offscreen");
        std::unique_ptr<testing::VirtualDisplay> display;
        if (onX11) {
            // The offscreen half has run; this one cannot, and says so.
            if (!testing::VirtualDisplay::isAvailable())
                GTEST_SKIP() << "no Xvfb here: the X11 half did not run";
            display = std::make_unique<testing::VirtualDisplay>();
            ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        }
        AgentProcess agent;
        PAIR_OR_SKIP(agent);
        if (display) {
            agent.removeVariable("QT_QPA_PLATFORM");
            agent.setVariable("DISPLAY", display->name());
        }
        auto process = agent.start({"--at-login"});
        std::vector<std::string> said;
        if (display) {
            ASSERT_TRUE(waitFor(*process, "app info: windows on X11", said));
        }
        ASSERT_TRUE(waitFor(*process, "app info: started at login", said));
        ASSERT_TRUE(waitFor(
            *process, "app info: no tray: the menu opens as a window when Velto is started again", said));
        ASSERT_TRUE(agent.waitForSystemLine("inhibited")) << "the agent's work goes on";

        // A second start at login finds it running and leaves it as it is.
        auto again = agent.start({"--at-login"});
        EXPECT_EQ(again->wait(), 0);
        EXPECT_FALSE(AgentProcess::maps(process->pid(), "libQt6Quick")) << "no window was made: no Qt Quick";

        // Its entry, started from the desktop's menu, brings it forward: the menu's window.
        auto launcher = agent.start({"--"});
        EXPECT_EQ(launcher->wait(), 0);
        EXPECT_TRUE(AgentProcess::waitUntilItMaps(process->pid(), "libQt6Quick"))
            << "the menu's window is made";
        if (display) {
            testing::XWindowProbe screen(display->name());
            ASSERT_TRUE(screen.isConnected());
            EXPECT_TRUE(screen.waitUntilShown(menuTitle, 30s)) << "the menu's window shows";
        }
        for (const auto& line : AgentProcess::stop(*process))
            EXPECT_NE(line, "app info: the setup window opens");
        EXPECT_EQ(process->wait(), 0);
    }
}

TEST_F(AgentOnDesktopsTest, WithoutATrayAndWithSetupUnfinishedOnlyTheSetupWindowOpens) {
    for (const bool atLogin : {false, true}) {
        SCOPED_TRACE(atLogin ? "at login" : "by hand");
        AgentProcess agent;
        auto process =
            agent.start(atLogin ? std::vector<std::string>{"--at-login"} : std::vector<std::string>{});
        std::vector<std::string> said;
        ASSERT_TRUE(waitFor(
            *process, "app info: no tray: the menu opens as a window when Velto is started again", said))
            << "the menu's window would cover the setup window";
        ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
        AgentProcess::stop(*process);
        EXPECT_EQ(process->wait(), 0);
    }
}

TEST_F(AgentOnDesktopsTest, OnX11ThePanelStaysOutOfTaskbarsAndATrayThatGoesLeavesTheMenuAWindow) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    AgentProcess agent;
    PAIR_OR_SKIP(agent);
    testing::StandInTrayWatcher tray;
    ASSERT_TRUE(tray.start());
    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("DISPLAY", display.name());
    testing::XWindowProbe launcher(display.name());
    ASSERT_TRUE(launcher.isConnected());
    launcher.watchLaunches();
    // Started from the desktop's menu with a tray and setup finished: no window comes, and the launch
    // ends at once rather than at the launcher's own time-out.
    agent.setVariable("DESKTOP_STARTUP_ID", "menu-1-host-velto-0_TIME100");
    auto process = agent.start({});
    agent.removeVariable("DESKTOP_STARTUP_ID");
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: windows on X11", said));
    ASSERT_TRUE(waitFor(*process, "app info: the status item is in the tray", said));
    EXPECT_EQ(launcher.nextLaunchMessage(30s), "remove: ID=menu-1-host-velto-0_TIME100");

    // The entry started again: the panel, as a click on the icon opens it.
    EXPECT_EQ(agent.start({"--"})->wait(), 0);
    testing::XWindowProbe screen(display.name());
    ASSERT_TRUE(screen.isConnected());
    auto panel = screen.waitUntilShown(menuTitle, 30s);
    ASSERT_TRUE(panel) << "the panel does not show";
    const auto states = screen.states(*panel);
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_ABOVE"));
    auto hints = screen.sizeHints(*panel);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->minimumWidth, hints->maximumWidth);
    EXPECT_EQ(hints->minimumHeight, hints->maximumHeight);
    EXPECT_EQ(screen.windowClass(*panel), (std::vector<std::string>{"Velto", "Velto"}))
        << "the class the entry's StartupWMClass names";
    EXPECT_TRUE(holds(screen.iconSizes(*panel), "32x32")) << "the application's icon";

    // The tray's panel quits: the icon goes, and the panel with it.
    tray.stop();
    ASSERT_TRUE(waitFor(
        *process, "app info: the tray went away: the menu opens as a window when Velto is started again",
        said));
    EXPECT_TRUE(screen.waitUntilGone(menuTitle, 30s));
    // Reachable as without a tray: started again, the menu opens as a window of its own.
    EXPECT_EQ(agent.start({"--"})->wait(), 0);
    auto window = screen.waitUntilShown(menuTitle, 30s);
    ASSERT_TRUE(window);
    EXPECT_FALSE(holds(screen.states(*window), "_NET_WM_STATE_SKIP_TASKBAR"))
        << "a window of its own is listed";
    hints = screen.sizeHints(*window);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->minimumHeight, hints->maximumHeight);

    // A tray that comes takes the status item back, and the window goes.
    ASSERT_TRUE(tray.start());
    ASSERT_TRUE(waitFor(*process, "app info: the status item is in the tray", said));
    EXPECT_TRUE(screen.waitUntilGone(menuTitle, 30s));
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentOnDesktopsTest, OnXfceThePanelOpensAtTheIconAndStaysOutOfTheTaskbarAfterTheTrayCameBack) {
    if (!testing::VirtualDisplay::isAvailable() || !testing::XfceDesktop::isAvailable() ||
        !testing::isOnPath("xdotool"))
        GTEST_SKIP() << "no Xvfb, Xfce's window manager and panel, or xdotool here";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    AgentProcess agent;
    PAIR_OR_SKIP(agent);
    testing::XfceDesktop xfce(display.name());
    ASSERT_TRUE(xfce.isRunning()) << "xfwm4 and xfce4-panel's tray did not come up";
    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("DISPLAY", display.name());
    auto process = agent.start({});
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: the status item is in the tray", said));
    testing::XWindowProbe screen(display.name());
    ASSERT_TRUE(screen.isConnected());
    const int iconX = testing::XfceDesktop::iconX(1280);

    // The card keeps 8 px inside the work area (below Xfce's panel) and sits at the icon's end of it.
    const auto atTheIcon = [&](std::uint32_t window) {
        const auto placed = screen.rootGeometry(window);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->x + placed->width, 1280 - 8);
        EXPECT_EQ(placed->y, testing::XfceDesktop::panelHeight + 8);
    };
    std::optional<std::uint32_t> panel;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The host shows the item once it has read it: click until the panel comes.
    while (!panel && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(xfce.click(iconX, testing::XfceDesktop::iconY));
        panel = screen.waitUntilShown(menuTitle, 1s);
    }
    ASSERT_TRUE(panel) << "a click on the icon opened no panel";
    atTheIcon(*panel);
    ASSERT_TRUE(xfce.click(iconX, testing::XfceDesktop::iconY));
    ASSERT_TRUE(screen.waitUntilGone(menuTitle, 30s)) << "a second click closes it";

    // Started from the menu's entry with the pointer at the bottom edge: at the icon all the same.
    ASSERT_TRUE(xfce.movePointer(100, 790));
    EXPECT_EQ(agent.start({"--"})->wait(), 0);
    panel = screen.waitUntilShown(menuTitle, 30s);
    ASSERT_TRUE(panel);
    atTheIcon(*panel);
    ASSERT_TRUE(xfce.click(iconX, testing::XfceDesktop::iconY));
    ASSERT_TRUE(screen.waitUntilGone(menuTitle, 30s));

    // The tray goes, the menu is a window of its own for a while, and the tray comes back.
    xfce.stopPanel();
    ASSERT_TRUE(waitFor(
        *process, "app info: the tray went away: the menu opens as a window when Velto is started again",
        said));
    EXPECT_EQ(agent.start({"--"})->wait(), 0);
    ASSERT_TRUE(screen.waitUntilShown(menuTitle, 30s)) << "the menu's window";
    ASSERT_TRUE(xfce.startPanel());
    ASSERT_TRUE(waitFor(*process, "app info: the status item is in the tray", said));
    ASSERT_TRUE(screen.waitUntilGone(menuTitle, 30s));
    panel.reset();
    const auto again = std::chrono::steady_clock::now() + 30s;
    while (!panel && std::chrono::steady_clock::now() < again) {
        ASSERT_TRUE(xfce.click(iconX, testing::XfceDesktop::iconY));
        panel = screen.waitUntilShown(menuTitle, 1s);
    }
    ASSERT_TRUE(panel) << "a click on the icon in the tray that came back opened no panel";
    // The window manager takes its time with the state it is asked for.
    const auto listed = std::chrono::steady_clock::now() + 10s;
    while (!holds(screen.states(*panel), "_NET_WM_STATE_SKIP_TASKBAR") &&
           std::chrono::steady_clock::now() < listed)
        std::this_thread::sleep_for(50ms);
    const auto states = screen.states(*panel);
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_PAGER"));
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

/// The agent in a scratch home on a compositor's display (and its Xwayland's, when it has one).
std::unique_ptr<ChildProcess> startOn(AgentProcess& agent, const HeadlessCompositor& compositor,
                                      const std::vector<std::string>& arguments = {}) {
    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("WAYLAND_DISPLAY", compositor.waylandDisplay());
    if (!compositor.x11Display().empty())
        agent.setVariable("DISPLAY", compositor.x11Display());
    return agent.start(arguments);
}

TEST_F(AgentOnDesktopsTest, UnderWestonWithoutXwaylandTheWindowsAreWaylandsOwn) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::weston))
        GTEST_SKIP() << "no weston here";
    HeadlessCompositor weston(HeadlessCompositor::Kind::weston, false);
    ASSERT_TRUE(weston.isRunning()) << weston.transcript();
    AgentProcess agent;
    auto process = startOn(agent, weston);
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: windows on Wayland", said));
    // A headless compositor has no seat: Qt's text input would end the process at the first text.
    ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
    EXPECT_TRUE(AgentProcess::waitUntilItMaps(process->pid(), "libqwayland-generic"));
    ASSERT_TRUE(agent.waitForSystemLine("inhibited"));
    EXPECT_EQ(agent.start({"--"})->wait(), 0) << "the entry started again";
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0) << "the windows drew and closed without a fault";
}

// Weston's headless backend has no seat, so Qt's input method is left out for the agent's own Qt; and it
// has no xdg_activation_v1, so the launch's token goes unused. Neither reaches the programs the agent
// starts, nor does the platform chosen for Qt.
TEST_F(AgentOnDesktopsTest, WhatIsSetForTheAgentsOwnQtReachesNoProgramItStarts) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::weston))
        GTEST_SKIP() << "no weston here";
    HeadlessCompositor weston(HeadlessCompositor::Kind::weston, false);
    ASSERT_TRUE(weston.isRunning()) << weston.transcript();
    AgentProcess agent;
    ToolEnvironment tool(agent);
    agent.removeVariable("QT_IM_MODULE");
    agent.setVariable("XDG_ACTIVATION_TOKEN", "launch-token-1");
    agent.setVariable("DESKTOP_STARTUP_ID", "launcher-1-host-velto-0_TIME42");
    auto process = startOn(agent, weston);
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: windows on Wayland", said));
    ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
    const auto names = tool.names();
    ASSERT_TRUE(names) << "the harness tool did not run";
    EXPECT_TRUE(holds(*names, "WAYLAND_DISPLAY")) << "the session's own variables are handed on";
    for (const char* name : {"QT_QPA_PLATFORM", "QT_IM_MODULE", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        EXPECT_FALSE(holds(*names, name)) << name;
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentOnDesktopsTest, UnderWestonWithXwaylandTheWindowsGoThroughX11ForTheDesktopsFrames) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::weston))
        GTEST_SKIP() << "no weston here";
    HeadlessCompositor weston(HeadlessCompositor::Kind::weston, true);
    ASSERT_TRUE(weston.isRunning()) << weston.transcript();
    AgentProcess agent;
    auto process = startOn(agent, weston);
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(
        *process, "app info: windows on X11 through Xwayland: the compositor draws no window frames", said));
    ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
    testing::XWindowProbe screen(weston.x11Display());
    ASSERT_TRUE(screen.isConnected());
    auto setup = screen.waitUntilShown(setupTitle, 30s);
    ASSERT_TRUE(setup) << "the setup window does not show on Xwayland";
    EXPECT_EQ(screen.windowClass(*setup), (std::vector<std::string>{"Velto", "Velto"}));
    EXPECT_TRUE(holds(screen.iconSizes(*setup), "32x32")) << "the application's icon";
    EXPECT_FALSE(AgentProcess::maps(process->pid(), "libqwayland")) << "Qt's Wayland platform is not loaded";
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentOnDesktopsTest, UnderSwayTheWindowsAreWaylandsOwnFloatingWithTheEntrysAppId) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway))
        GTEST_SKIP() << "no sway here";
    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, true);
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();

    // Setup finished, no tray: the menu's window opens at launch, and floats.
    {
        AgentProcess agent;
        PAIR_OR_SKIP(agent);
        auto process = startOn(agent, sway);
        std::vector<std::string> said;
        ASSERT_TRUE(waitFor(*process, "app info: windows on Wayland", said)) << "sway frames windows itself";
        ASSERT_TRUE(waitFor(*process, "app info: no tray: the menu opens as a window", said));
        const auto menu = sway.waitForWindow(menuTitle);
        ASSERT_FALSE(menu.is_null()) << sway.tree().value_or("no tree");
        EXPECT_EQ(menu.value("app_id", ""), "velto") << "the application's entry";
        EXPECT_EQ(menu.value("type", ""), "floating_con") << "of fixed size, it is not tiled";
        AgentProcess::stop(*process);
        EXPECT_EQ(process->wait(), 0);
    }
    // Setup finished, no tray: a later start from a launcher that got a token of sway's brings the menu's
    // window forward from another workspace.
    {
        AgentProcess agent;
        PAIR_OR_SKIP(agent);
        auto process = startOn(agent, sway);
        std::vector<std::string> said;
        ASSERT_TRUE(waitFor(*process, "app info: no tray: the menu opens as a window", said));
        ASSERT_FALSE(sway.waitForWindow(menuTitle).is_null()) << sway.tree().value_or("no tree");
        ASSERT_TRUE(sway.command("workspace elsewhere"));
        const auto token = launchTokenFrom(sway.waylandDisplay());
        ASSERT_TRUE(token) << "sway made no token";
        agent.setVariable("XDG_ACTIVATION_TOKEN", *token);
        EXPECT_EQ(agent.start({"--"})->wait(), 0);
        EXPECT_TRUE(testing::pollUntil([&] {
            const auto menu = sway.waitForWindow(menuTitle);
            return menu.value("urgent", false) || menu.value("focused", false);
        })) << "sway did not take the activation: "
            << sway.tree().value_or("no tree");
        AgentProcess::stop(*process);
        EXPECT_EQ(process->wait(), 0);
    }
    // Setup unfinished: its window alone opens, floats and has the focus.
    {
        AgentProcess agent;
        auto process = startOn(agent, sway);
        std::vector<std::string> said;
        ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
        const auto setup = sway.waitForWindow(setupTitle);
        ASSERT_FALSE(setup.is_null()) << sway.tree().value_or("no tree");
        EXPECT_EQ(setup.value("app_id", ""), "velto");
        EXPECT_EQ(setup.value("type", ""), "floating_con");
        EXPECT_TRUE(setup.value("focused", false)) << "nothing of ours covers it";
        EXPECT_EQ(sway.windows().size(), 1u) << "the menu's window does not open";
        AgentProcess::stop(*process);
        EXPECT_EQ(process->wait(), 0);
    }
}

/// The words of the line README.md gives for sway's configuration where no autostart entries run; none
/// when it gives none.
std::vector<std::string> readmesSwayLine() {
    const char* source = std::getenv("VELTO_SOURCE_DIR");
    std::ifstream readme(std::filesystem::path(source ? source : "") / "README.md");
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("#")) {
            inSection = line == "### Starting at login where no autostart entries run";
            continue;
        }
        std::istringstream text(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(text), {}};
        if (inSection && !words.empty() && words[0] == "exec")
            return words;
    }
    return {};
}

/// The agent that holds the instance lock in `runtime`, once it holds it; nothing when none does within
/// 30 s.
std::optional<pid_t> lockHolder(const std::filesystem::path& runtime) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        // The lock file's first line is its holder's process id.
        std::ifstream lock(runtime / "app.velto.desktop.lock");
        long long pid = 0;
        std::error_code failed;
        if (lock >> pid && pid > 0 &&
            std::filesystem::equivalent("/proc/" + std::to_string(pid) + "/exe",
                                        AgentProcess::builtExecutable(), failed))
            return static_cast<pid_t>(pid);
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// Where no autostart entries run, README.md has sway's users start Velto from sway's configuration. Sway's
// `exec` hands on sway's environment; the test's is put in front with `env` (sway's socket by its whole
// path, as the agent's runtime folder is another), before the line's command and argument as they stand.
TEST_F(AgentOnDesktopsTest, UnderSwayTheReadmesConfigurationLineStartsVeltoAtLogin) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway))
        GTEST_SKIP() << "no sway here";
    const auto line = readmesSwayLine();
    ASSERT_GE(line.size(), 2u) << "README.md gives no line for sway's configuration";
    ASSERT_TRUE(line[1].ends_with("/Velto.app/Contents/bin/Velto")) << line[1];
    // As root, sway runs as nobody, and so does what it starts: the agent's home is then nobody's, and
    // neither the test's session bus nor a private system bus would let it in.
    AgentProcess agent(false);
    agent.removeVariable("QT_QPA_PLATFORM");
    if (::geteuid() == 0) {
        agent.setVariable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (agent.home() / "no-such-bus").string());
        ASSERT_EQ(::chown(agent.home().c_str(), 65534, 65534), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(agent.home()))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    // The built bundle, where sway's user reaches it: a checkout may lie in a folder only root enters.
    // Hard links where the file system allows, else a copy.
    testing::TemporaryFolder staged;
    auto executable = AgentProcess::builtExecutable();
    if (::geteuid() == 0) {
        std::filesystem::permissions(
            staged.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                               std::filesystem::perms::others_exec);
        const auto bundle = executable.parent_path().parent_path().parent_path();
        const auto copy = staged.path() / bundle.filename();
        if (testing::ChildProcess::run("cp", {"-al", bundle.string(), copy.string()}) != 0) {
            std::filesystem::remove_all(copy);
            ASSERT_EQ(testing::ChildProcess::run("cp", {"-a", bundle.string(), copy.string()}), 0);
        }
        executable = copy / "Contents/bin/Velto";
    }
    std::string command = "exec env";
    for (const auto& [name, value] : agent.environment())
        command += " " + name + "=" + value;
    // Expanded by the shell that runs the line, from sway's environment.
    command += " WAYLAND_DISPLAY=\"$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY\" " + executable.string();
    for (auto word = line.begin() + 2; word != line.end(); ++word)
        command += " " + *word;

    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, false, {command});
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();
    EXPECT_TRUE(sway.waitForLine("app info: windows on Wayland")) << sway.transcript();
    EXPECT_TRUE(sway.waitForLine("app info: started at login")) << sway.transcript();
    const auto pid = lockHolder(agent.home() / "runtime");
    ASSERT_TRUE(pid) << "no agent runs: " << sway.transcript();
    ::kill(*pid, SIGTERM);
    EXPECT_TRUE(testing::pollUntil([&] { return !AgentProcess::isRunning(*pid); }))
        << "the agent did not quit";
}

/// A click on the status item, as a StatusNotifier host passes it on: its Activate over the session bus.
bool clickStatusItem() {
    testing::ChildProcess names("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                              "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
    std::string item;
    while (auto line = names.readLine(5s)) {
        if (const auto at = line->find("org.kde.StatusNotifierItem-"); at != std::string::npos)
            item = line->substr(at, line->rfind('"') - at);
    }
    names.wait();
    return !item.empty() &&
           testing::ChildProcess::run(
               "dbus-send", {"--session", "--type=method_call", "--dest=" + item, "/StatusNotifierItem",
                             "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"}) == 0;
}

/// Waits until sway's window named `title` says `flag` ("focused", "urgent"); whether it did.
bool waitForSwayFlag(const HeadlessCompositor& sway, const std::string& title, const std::string& flag) {
    return testing::pollUntil([&] { return sway.waitForWindow(title).value(flag, false); });
}

TEST_F(AgentOnDesktopsTest, UnderSwayATrayClickBringsACoveredPanelForwardAndClosesItOnlyInView) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway))
        GTEST_SKIP() << "no sway here";
    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, true);
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();
    // A desktop whose rules let an activated window take the focus.
    ASSERT_TRUE(sway.command("focus_on_window_activation focus"));
    testing::StandInTrayWatcher tray;
    ASSERT_TRUE(tray.start());
    AgentProcess agent;
    auto process = startOn(agent, sway);
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: the status item is in the tray", said));
    ASSERT_TRUE(waitFor(*process, "app info: the setup window opens", said));
    ASSERT_TRUE(waitForSwayFlag(sway, setupTitle, "focused")) << sway.tree().value_or("no tree");

    ASSERT_TRUE(clickStatusItem());
    ASSERT_TRUE(waitForSwayFlag(sway, menuTitle, "focused")) << sway.tree().value_or("no tree");
    // The setup window is raised over the panel: the next click brings the panel forward.
    ASSERT_TRUE(sway.command("[title=\"" + setupTitle + "\"] focus"));
    ASSERT_TRUE(waitForSwayFlag(sway, setupTitle, "focused"));
    ASSERT_TRUE(clickStatusItem());
    EXPECT_TRUE(waitForSwayFlag(sway, menuTitle, "focused")) << sway.tree().value_or("no tree");
    EXPECT_TRUE(sway.shows(menuTitle)) << "the click closed a panel the user could not see";
    // In view, the next click closes it.
    ASSERT_TRUE(clickStatusItem());
    EXPECT_TRUE(testing::pollUntil([&] { return !sway.shows(menuTitle); })) << "a click in view closes it";
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentOnDesktopsTest, UnderSwayALinkWithoutATokenMarksThePromptOnAnotherWorkspaceUrgent) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway))
        GTEST_SKIP() << "no sway here";
    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, true);
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();
    AgentProcess agent;
    PAIR_OR_SKIP(agent);
    auto process = startOn(agent, sway);
    std::vector<std::string> said;
    ASSERT_TRUE(waitFor(*process, "app info: no tray: the menu opens as a window", said));
    // Every window of ours is up before the workspace changes, so that none comes up on the other one.
    ASSERT_FALSE(sway.waitForWindow(menuTitle).is_null()) << sway.tree().value_or("no tree");
    const auto promptTitle = UserTexts::promptWindowTitle().toStdString();
    EXPECT_EQ(agent.start({"--", "velto://enroll?server=https://velto.example&code=AAAA-1111"})->wait(), 0);
    ASSERT_TRUE(waitForSwayFlag(sway, promptTitle, "focused")) << sway.tree().value_or("no tree");
    ASSERT_TRUE(sway.command("workspace elsewhere"));
    EXPECT_FALSE(sway.waitForWindow(promptTitle).value("urgent", false));
    // The browser hands on a second link without any token: the prompt cannot take the focus.
    EXPECT_EQ(agent.start({"--", "velto://enroll?server=https://velto.example&code=BBBB-2222"})->wait(), 0);
    EXPECT_TRUE(waitForSwayFlag(sway, promptTitle, "urgent")) << sway.tree().value_or("no tree");
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

} // namespace
} // namespace velto
