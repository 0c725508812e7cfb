// The built agent, paired already, walked to the end of setup from the keys on a desktop without a tray,
// as a user does: on X11 (Xvfb, no window manager) with keys from X11's test extension, and on sway's
// headless backend with keys from a Wayland virtual keyboard. Where the setup window goes, the menu's
// window must stay, or nothing of the agent is left on screen. The steps and their focus are read over
// the accessibility bus, so that no key is sent before the button it is meant for holds the keys.
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AccessibilityBusTest.hpp"
#include "AgentProcess.hpp"
#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "HeadlessCompositor.hpp"
#include "LibraryEnrollment.hpp"
#include "PollUntil.hpp"
#include "VirtualDisplay.hpp"
#include "XWindowProbe.hpp"

namespace velto {
namespace {

using testing::AccessibilityBus;
using testing::AgentProcess;
using testing::ChildProcess;
using testing::HeadlessCompositor;
using namespace std::chrono_literals;

const std::string setupTitle = UserTexts::setupWindowTitle().toStdString();
const std::string menuTitle = UserTexts::panelWindowTitle().toStdString();

/// AT-SPI's states: a window the desktop gave the keys, and the control in it that has them.
constexpr int activeState = 1;
constexpr int focusedState = 12;

class FinishingSetupTest : public testing::AccessibilityBusTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AccessibilityBusTest::SetUp());
        if (IsSkipped())
            return;
        if (!std::getenv("VELTO_REQUIRE_SECRET_SERVICE"))
            GTEST_SKIP() << "needs the private keyring of scripts/with-keyring.sh";
    }

    /// Pairs the agent's home with the peer, setup unfinished, beside the accessibility bus that its
    /// session bus names. Claude Code is not installed here: its stand-in has no plugin list, and the step
    /// that adds the agents' add-ons would stay to show that failure.
    void pair(AgentProcess& agent) {
        agent.setVariable("SSL_CERT_FILE", peer.caFile().string());
        ASSERT_NO_FATAL_FAILURE(openAccessibilityBus(true, {}));
        testing::enrollThroughLibrary(peer, loop, "AAAA1111", {{"id", "org-a"}, {"name", "Acme"}},
                                      agent.home() / "data" / "Velto" / "enrollments.json");
        std::filesystem::remove(agent.home() / "bin" / "claude");
        agent.removeVariable("QT_QPA_PLATFORM");
        agent.setVariable("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
        agent.setVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }

    /// The keys the walk presses.
    enum class Key { enter, backTab };

    /// Walks from the pair step's "Continue" to the end of setup with Return on each step's primary
    /// button, which holds the keys when the step shows. The command's step is declined (its install
    /// would link into the machine's /usr/local/bin): Shift+Tab takes the keys to "Not Now" first. Before
    /// each key, waits until the step wanted shows, in the window that has the keys, with the button wanted
    /// holding them.
    void walkToTheEnd(const std::function<bool(Key)>& press) {
        const auto labels = UserTexts::labels();
        const auto label = [&labels](const char* name) {
            return labels.value(QLatin1String(name)).toString();
        };
        using Button = UserTexts::FooterButton;
        const auto button = [](Button which) { return UserTexts::footerButton(which); };
        const std::map<QString, QString> primaries{{label("federationTitle"), button(Button::lend)},
                                                   {label("monitoringTitle"), button(Button::continueOn)},
                                                   {label("commandLineToolTitle"), button(Button::install)},
                                                   {label("openAtLoginTitle"), button(Button::openAtLogin)}};

        auto tree =
            atspi->readSetupUntil([](const AccessibilityBus::Tree& read) { return stepCount(read) > 0; });
        const auto steps = stepCount(tree);
        ASSERT_GE(steps, 3) << AccessibilityBus::listing(tree);
        // While a step slides in, the one it replaces may still be in the tree: the step shown is the one
        // whose heading is not among those walked past.
        std::set<QString> walked;
        // The heading of the step shown once `wantedOn` it holds the keys; nothing when it does not in time.
        const auto awaitFocus =
            [&](long long step,
                const std::function<QString(const QString&)>& wantedOn) -> std::optional<QString> {
            const auto shown = UserTexts::stepOf(step, steps);
            QString heading, wanted;
            const auto ready = [&](const AccessibilityBus::Tree& read) {
                // The control's focus is the window's own: the keys reach it once the window has them too.
                if (read.empty() || !atspi->hasState(read.front().node, activeState) ||
                    !AccessibilityBus::find(read, QStringLiteral("label"), shown))
                    return false;
                heading.clear();
                for (const auto& each : read) {
                    if (each.role == QLatin1String("heading") && primaries.count(each.name) &&
                        !walked.count(each.name))
                        heading = each.name;
                }
                // The pair step's title names the user.
                if (step > 1 && heading.isEmpty())
                    return false;
                wanted = wantedOn(heading);
                const auto control = AccessibilityBus::find(read, QStringLiteral("push button"), wanted);
                return control && atspi->hasState(control->node, focusedState);
            };
            tree = atspi->readSetupUntil(ready);
            if (ready(tree))
                return heading;
            ADD_FAILURE() << shown.toStdString() << ": '" << wanted.toStdString()
                          << "' does not hold the keys\n"
                          << AccessibilityBus::listing(tree);
            return std::nullopt;
        };
        for (long long step = 1; step <= steps; ++step) {
            const bool isLast = step == steps;
            const auto heading = awaitFocus(step, [&](const QString& title) {
                if (title.isEmpty())
                    return button(Button::continueOn);
                if (isLast && title == label("monitoringTitle"))
                    return button(Button::finishSetup);
                return primaries.at(title);
            });
            ASSERT_TRUE(heading);
            if (*heading == label("commandLineToolTitle")) {
                ASSERT_TRUE(press(Key::backTab));
                ASSERT_TRUE(awaitFocus(step, [&](const QString&) { return button(Button::notNow); }));
            }
            ASSERT_TRUE(press(Key::enter)) << "Return on step " << step;
            walked.insert(*heading);
        }
    }

    /// Whether the menu's window, once shown, stays: it shows its content on the accessibility bus,
    /// `shown` holds at every look over a second, and still once the agent has logged a later start
    /// (one with an argument that is no link, which brings no window forward).
    bool menuStays(AgentProcess& agent, ChildProcess& process, const std::function<bool()>& shown) {
        if (!testing::pollUntil(
                [this] {
                    return AccessibilityBus::findStarting(atspi->window(QString::fromStdString(menuTitle)),
                                                          QStringLiteral("push button"), QString())
                        .has_value();
                },
                30s, 100ms)) {
            ADD_FAILURE() << "the menu's window shows no content on the accessibility bus";
            return false;
        }
        for (int look = 0; look < 20; ++look) {
            if (!shown())
                return false;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(agent.start({"--", "no-link"})->wait(), 0);
        EXPECT_TRUE(AgentProcess::waitForLine(process, "app info: ignored an argument that is not a link"));
        return shown();
    }

    testing::EndToEndPeer peer;
    testing::AsyncTestLoop loop;
};

TEST_F(FinishingSetupTest, OnX11WithoutATrayFinishingSetupFromTheKeysLeavesTheMenusWindowOnScreen) {
    ASSERT_TRUE(testing::VirtualDisplay::isAvailable() && testing::isOnPath("xdotool"))
        << "Xvfb or xdotool is missing: scripts/install-dependencies.sh";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    AgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(pair(agent));
    agent.setVariable("DISPLAY", display.name());
    auto process = agent.start({});
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the setup window opens"));
    testing::XWindowProbe screen(display.name());
    ASSERT_TRUE(screen.isConnected());
    ASSERT_TRUE(screen.waitUntilShown(setupTitle, 30s));
    EXPECT_FALSE(screen.waitUntilShown(menuTitle, 0ms)) << "nothing covers the setup window";

    // Keys through X11's test extension, to the window with the input focus. (Not the accessibility
    // registry's keyboard: the registry of a session bus that a GTK program has used already was started
    // without a display.)
    ASSERT_NO_FATAL_FAILURE(walkToTheEnd([&display](Key key) {
        return ChildProcess::run("env", {"DISPLAY=" + display.name(), "xdotool", "key",
                                         key == Key::enter ? "Return" : "shift+Tab"}) == 0;
    }));

    EXPECT_TRUE(screen.waitUntilGone(setupTitle, 30s)) << "the setup window stays";
    const auto menu = screen.waitUntilShown(menuTitle, 30s);
    ASSERT_TRUE(menu) << "the screen is empty";
    EXPECT_TRUE(menuStays(agent, *process, [&] { return screen.waitUntilShown(menuTitle, 0ms) == menu; }))
        << "the menu's window went";
    EXPECT_TRUE(AgentProcess::isRunning(process->pid()));
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(FinishingSetupTest, UnderSwayWithoutATrayFinishingSetupFromTheKeysLeavesTheMenusWindowOnScreen) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway) || !testing::isOnPath("wtype"))
        GTEST_SKIP() << "no sway or wtype here";
    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, false);
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();
    AgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(pair(agent));
    agent.setVariable("WAYLAND_DISPLAY", sway.waylandDisplay());
    // The headless seat has no keyboard: a virtual keyboard made for one key would be new to the window,
    // which takes it up only after its key went by. One that stays (idle for the test's length) keeps the
    // seat's keyboard, and each key's own is then handed to the window before its key.
    ChildProcess keyboard("env", {"WAYLAND_DISPLAY=" + sway.waylandDisplay(), "wtype", "-s", "3600000"});
    ASSERT_TRUE(testing::pollUntil([&sway] { return sway.hasKeyboard(); }))
        << "wtype's keyboard did not come";

    auto process = agent.start({});
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: windows on Wayland"));
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the setup window opens"));
    ASSERT_FALSE(sway.waitForWindow(setupTitle).is_null()) << sway.tree().value_or("no tree");

    // A virtual keyboard of the compositor's seat, whose keys go to the window sway gave the focus.
    ASSERT_NO_FATAL_FAILURE(walkToTheEnd([&sway](Key key) {
        std::vector<std::string> command{"WAYLAND_DISPLAY=" + sway.waylandDisplay(), "wtype"};
        if (key == Key::enter)
            command.insert(command.end(), {"-k", "Return"});
        else
            command.insert(command.end(), {"-M", "shift", "-k", "Tab", "-m", "shift"});
        return ChildProcess::run("env", command) == 0;
    }));

    EXPECT_TRUE(testing::pollUntil([&sway] { return !sway.shows(setupTitle); })) << "the setup window stays";
    ASSERT_FALSE(sway.waitForWindow(menuTitle).is_null())
        << "the screen is empty: " << sway.tree().value_or("");
    EXPECT_TRUE(menuStays(agent, *process, [&] { return sway.shows(menuTitle); }))
        << "the menu's window went";
    EXPECT_TRUE(AgentProcess::isRunning(process->pid()));
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

} // namespace
} // namespace velto
