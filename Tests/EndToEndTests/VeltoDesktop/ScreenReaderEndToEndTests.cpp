// The built agent on an X server beside the accessibility bus of the desktop's screen readers: the
// setup window's tree and its controls' states are read over D-Bus from the registry, as a screen
// reader reads them, controls are pressed and keys typed through the bus, and what the agent says
// is heard from the events a reader speaks.
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "AccessibilityBusTest.hpp"
#include "AgentProcess.hpp"
#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "LibraryEnrollment.hpp"
#include "VirtualDisplay.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using testing::ChildProcess;
using namespace std::chrono_literals;

using Seen = testing::AccessibilityBus::Seen;
using testing::AccessibilityBus;

std::optional<Seen> find(const AccessibilityBus::Tree& tree, const QString& role, const QString& name) {
    return AccessibilityBus::find(tree, role, name);
}

std::optional<Seen> findStarting(const AccessibilityBus::Tree& tree, const QString& role,
                                 const QString& start) {
    return AccessibilityBus::findStarting(tree, role, start);
}

std::string listing(const AccessibilityBus::Tree& tree) {
    return AccessibilityBus::listing(tree);
}

/// The agent on an X server of the test's own, with the registry's keyboard on that server.
class AgentScreenReaderTest : public testing::AccessibilityBusTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AccessibilityBusTest::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(testing::VirtualDisplay::isAvailable())
            << "Xvfb is missing: scripts/install-dependencies.sh";
        display = std::make_unique<testing::VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    }

    void openAccessibilityBus(bool keyringSession = false) {
        AccessibilityBusTest::openAccessibilityBus(keyringSession, display->name());
    }

    /// Starts the agent on the X server with the accessibility bus on, and waits for its setup window.
    std::unique_ptr<ChildProcess> start(AgentProcess& agent) {
        agent.removeVariable("QT_QPA_PLATFORM");
        agent.setVariable("DISPLAY", display->name());
        agent.setVariable("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
        agent.setVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        auto process = agent.start({});
        EXPECT_TRUE(AgentProcess::waitForLine(*process, "app info: the setup window opens"));
        return process;
    }

    /// Waits for a notification heard from `from` on that says `sentence`, alone or among what else
    /// was said in the same turn (a failure of this machine's stand-in Claude Code comes at any
    /// moment): its index, or -1.
    qsizetype hear(const QString& sentence, qsizetype from = 0) {
        return events->waitFor(
            [&sentence](const testing::AccessibilityEvents::Heard& heard) {
                const auto& words = heard.words;
                return heard.isNotification &&
                       (words == sentence || words.startsWith(sentence + ' ') ||
                        words.endsWith(' ' + sentence) || words.contains(' ' + sentence + ' '));
            },
            from);
    }

    std::unique_ptr<testing::VirtualDisplay> display;
};

TEST_F(AgentScreenReaderTest, TheSetupWindowIsReadAndPressedOverTheAccessibilityBus) {
    ASSERT_NO_FATAL_FAILURE(openAccessibilityBus());
    AgentProcess agent;
    auto process = start(agent);
    const AccessibilityBus& bus = *atspi;

    const auto shown = [](const std::vector<Seen>& tree) {
        return find(tree, QStringLiteral("push button"), QStringLiteral("Sign In and Pair")).has_value();
    };
    auto tree = bus.readSetupUntil(shown);
    ASSERT_TRUE(shown(tree)) << "the setup window's controls are not on the bus:\n" << listing(tree);

    // The step: its heading, message and named controls; the disabled button says it is unavailable.
    EXPECT_TRUE(find(tree, QStringLiteral("heading"), QStringLiteral("Connect to Velto"))) << listing(tree);
    const auto field = find(tree, QStringLiteral("text"), QStringLiteral("Velto address"));
    ASSERT_TRUE(field) << listing(tree);
    // The number of steps is this machine's (whether the command and opening at login are offered).
    EXPECT_TRUE(field->description.startsWith("Step 1 of ")) << field->description.toStdString();
    // AT-SPI's states: enabled 8, sensitive 24, expandable 9, collapsed 5, expanded 10.
    const auto signIn = find(tree, QStringLiteral("push button"), QStringLiteral("Sign In and Pair"));
    ASSERT_TRUE(signIn) << listing(tree);
    EXPECT_FALSE(bus.hasState(signIn->node, 8)) << "no address yet: it is disabled";
    EXPECT_FALSE(bus.hasState(signIn->node, 24));
    EXPECT_TRUE(findStarting(tree, QStringLiteral("label"), QStringLiteral("Step 1 of "))) << listing(tree);
    // The picture beside the step says nothing (its computer's label among its drawings).
    EXPECT_FALSE(find(tree, QStringLiteral("label"), QStringLiteral("This Computer"))) << listing(tree);

    // A press over the bus takes the key's path: the code entry opens, its field named.
    const auto toggle = find(tree, QStringLiteral("push button"), QStringLiteral("Have a pairing code?"));
    ASSERT_TRUE(toggle) << listing(tree);
    EXPECT_TRUE(bus.hasState(toggle->node, 8));
    EXPECT_TRUE(bus.hasState(toggle->node, 9)) << "it shows and hides the code entry";
    EXPECT_TRUE(bus.hasState(toggle->node, 5));
    ASSERT_TRUE(bus.act(toggle->node, QStringLiteral("Press")));
    const auto opened = [](const std::vector<Seen>& read) {
        return find(read, QStringLiteral("text"), QStringLiteral("Pairing code")).has_value();
    };
    tree = bus.readSetupUntil(opened);
    EXPECT_TRUE(opened(tree)) << listing(tree);
    const auto hide = find(tree, QStringLiteral("push button"), QStringLiteral("Hide code entry"));
    ASSERT_TRUE(hide) << listing(tree);
    EXPECT_TRUE(bus.hasState(hide->node, 10)) << "expanded";
    EXPECT_FALSE(bus.hasState(hide->node, 5));

    kill(process->pid(), SIGTERM);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentScreenReaderTest, AnAddressRefusedAfterReturnIsHeard) {
    ASSERT_NO_FATAL_FAILURE(openAccessibilityBus());
    AgentProcess agent;
    auto process = start(agent);
    // AT-SPI's focused state is 12: the keys go where the focus is.
    const auto focused = [this](const std::vector<Seen>& tree) {
        const auto field = find(tree, QStringLiteral("text"), QStringLiteral("Velto address"));
        return field && atspi->hasState(field->node, 12);
    };
    auto tree = atspi->readSetupUntil(focused);
    ASSERT_TRUE(focused(tree)) << listing(tree);

    // The field has the keys when the window opens; the error is written on it, which no reader hears,
    // and said in a notification, which it does.
    ASSERT_TRUE(atspi->type(QStringLiteral("velto example")));
    ASSERT_TRUE(atspi->press(0xff0d)); // Return
    const auto error = QString::fromStdString(ServerError::invalidAddress("https://velto example").what());
    EXPECT_GE(hear(error), 0) << "wanted: " << error.toStdString() << "\nheard:\n" << events->listing();

    kill(process->pid(), SIGTERM);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentScreenReaderTest, ANewStepOnTheFocusedButtonAndTheEndOfSetupAreHeard) {
    if (!std::getenv("VELTO_REQUIRE_SECRET_SERVICE"))
        GTEST_SKIP() << "needs the private keyring of scripts/with-keyring.sh";
    // Paired already, setup not finished: the window opens on the pair step's "Continue", which keeps
    // the keys through every later step while it is renamed.
    testing::EndToEndPeer peer;
    testing::AsyncTestLoop loop;
    AgentProcess agent;
    agent.setVariable("SSL_CERT_FILE", peer.caFile().string());
    ASSERT_NO_FATAL_FAILURE(openAccessibilityBus(true));
    testing::enrollThroughLibrary(peer, loop, "AAAA1111", {{"id", "org-a"}, {"name", "Acme"}},
                                  agent.home() / "data" / "Velto" / "enrollments.json");
    auto process = start(agent);
    const auto labels = UserTexts::labels();
    const auto button = [](UserTexts::FooterButton which) { return UserTexts::footerButton(which); };
    // AT-SPI's focused state is 12.
    const auto focused = [this](const std::optional<Seen>& control) {
        return control && atspi->hasState(control->node, 12);
    };
    const auto keysOnContinue = [&](const std::vector<Seen>& tree) {
        return focused(
            find(tree, QStringLiteral("push button"), button(UserTexts::FooterButton::continueOn)));
    };
    auto tree = atspi->readSetupUntil(keysOnContinue);
    ASSERT_TRUE(keysOnContinue(tree)) << listing(tree);
    const auto steps = stepCount(tree);
    ASSERT_GE(steps, 3) << listing(tree);

    ASSERT_TRUE(atspi->act(
        find(tree, QStringLiteral("push button"), button(UserTexts::FooterButton::continueOn))->node,
        QStringLiteral("Press")));
    // The new step and its heading, then its message; a failure or notice said in the same turn may
    // come before it (this machine's stand-in Claude Code has no plugin list).
    const auto second = UserTexts::spoken(
        {UserTexts::stepOf(2, steps), labels.value(QStringLiteral("federationTitle")).toString()});
    const auto opens = [](const QString& sentence) {
        return [sentence](const testing::AccessibilityEvents::Heard& heard) {
            return heard.isNotification &&
                   (heard.words.startsWith(sentence + ' ') || heard.words.contains(". " + sentence + ' '));
        };
    };
    auto heard = events->waitFor(opens(second));
    ASSERT_GE(heard, 0) << "wanted: " << second.toStdString() << " …\nheard:\n" << events->listing();
    // The button that had the keys has them still, renamed.
    tree = atspi->setupWindow();
    EXPECT_TRUE(focused(find(tree, QStringLiteral("push button"), button(UserTexts::FooterButton::lend))))
        << listing(tree);

    // Declining every later step walks to the end, each step heard as it comes: said on the button
    // that kept the keys, or with the button that takes them after a step that waited on the server.
    const auto decline = [&] {
        const auto shown = atspi->setupWindow();
        auto choice = find(shown, QStringLiteral("push button"), button(UserTexts::FooterButton::notNow));
        if (!choice)
            choice = find(shown, QStringLiteral("push button"), button(UserTexts::FooterButton::skip));
        EXPECT_TRUE(choice) << listing(shown);
        return choice && atspi->act(choice->node, QStringLiteral("Press"));
    };
    for (long long step = 3; step <= steps; ++step) {
        ASSERT_TRUE(decline());
        const auto next = UserTexts::stepOf(step, steps) + '.';
        heard = events->waitFor(
            [&next](const testing::AccessibilityEvents::Heard& said) {
                return said.words.contains(next + ' ');
            },
            heard + 1);
        ASSERT_GE(heard, 0) << "wanted: " << next.toStdString() << " …\nheard:\n"
                            << events->listing() << listing(atspi->setupWindow());
    }
    ASSERT_TRUE(decline());
    // Heard though the window closes with it; this display has no tray, so the menu's window opens.
    EXPECT_GE(hear(UserTexts::setupFinished(false), heard + 1), 0) << events->listing();

    kill(process->pid(), SIGTERM);
    EXPECT_EQ(process->wait(), 0);
}

} // namespace
} // namespace velto
