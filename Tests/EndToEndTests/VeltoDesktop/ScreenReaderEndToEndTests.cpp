// The built agent on an X server beside the accessibility bus of the desktop's screen readers: the
// setup window's tree and its controls' states are read over D-Bus from the registry, as a screen
// reader reads them, controls are pressed and keys typed through the bus, and what the agent says
// is heard from the events a reader speaks.
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "AccessibilityEvents.hpp"
#include "AgentProcess.hpp"
#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "LibraryEnrollment.hpp"
#include "TemporaryFolder.hpp"
#include "VirtualDisplay.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using testing::ChildProcess;
using namespace std::chrono_literals;

const std::string busLauncher = "/usr/libexec/at-spi-bus-launcher";

/// One object of the accessibility tree: the bus name of its application and its path.
struct Node {
    QString service;
    QString path;
};

/// What the tree says of one object.
struct Seen {
    Node node;
    QString role;
    QString name;
    QString description;
};

/// Reads the tree over the accessibility bus, as a screen reader does.
class AccessibilityBus {
public:
    explicit AccessibilityBus(QDBusConnection bus) : bus_(std::move(bus)) {}

    QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const {
        auto message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::Block, 5000);
    }
    QString text(const Node& node, const char* property) const {
        const auto reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(property)});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }
    std::vector<Node> children(const Node& node) const {
        const auto reply =
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        std::vector<Node> nodes;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return nodes;
        const auto list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            nodes.push_back(child);
        }
        list.endArray();
        return nodes;
    }
    /// Whether the object's state set holds the state of that number (AT-SPI's numbering).
    bool hasState(const Node& node, int state) const {
        const auto reply =
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        const auto words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
        const auto word = static_cast<qsizetype>(state / 32);
        return word < words.size() && (words[word] >> (state % 32)) & 1u;
    }
    Seen seen(const Node& node) const {
        return {node,
                call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"))
                    .arguments()
                    .value(0)
                    .toString(),
                text(node, "Name"), text(node, "Description")};
    }
    /// Every object under `node` that shows, depth first.
    void walk(const Node& node, std::vector<Seen>& out) const {
        for (const auto& child : children(node)) {
            out.push_back(seen(child));
            walk(child, out);
        }
    }
    /// The setup window's objects, once its window is in the registry's tree.
    std::vector<Seen> setupWindow() const {
        const Node root{QStringLiteral("org.a11y.atspi.Registry"),
                        QStringLiteral("/org/a11y/atspi/accessible/root")};
        for (const auto& application : children(root)) {
            for (const auto& window : children(application)) {
                if (text(window, "Name") != QLatin1String("Set Up Velto"))
                    continue;
                std::vector<Seen> out;
                walk(window, out);
                return out;
            }
        }
        return {};
    }
    /// Invokes the object's action of that name through its Action interface.
    bool act(const Node& node, const QString& action) const {
        const QString interface = QStringLiteral("org.a11y.atspi.Action");
        const auto count = call(node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {interface, QStringLiteral("NActions")})
                               .arguments()
                               .value(0)
                               .value<QDBusVariant>()
                               .variant()
                               .toInt();
        for (int index = 0; index < count; ++index) {
            if (call(node, interface, QStringLiteral("GetName"), {index}).arguments().value(0).toString() !=
                action)
                continue;
            return call(node, interface, QStringLiteral("DoAction"), {index}).arguments().value(0).toBool();
        }
        return false;
    }

    /// Types `text` into the window with the keys, through the registry's keyboard (X11's test
    /// extension on this display), as an assistive tool does.
    bool type(const QString& text) const { return generateKey(0, text, 4); }
    /// Presses and releases the key of that X11 keysym.
    bool press(int keysym) const { return generateKey(keysym, {}, 3); }
    QDBusConnection connection() const { return bus_; }

private:
    bool generateKey(int code, const QString& text, uint kind) const {
        return call({QStringLiteral("org.a11y.atspi.Registry"),
                     QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller")},
                    QStringLiteral("org.a11y.atspi.DeviceEventController"),
                    QStringLiteral("GenerateKeyboardEvent"), {code, text, kind})
                   .type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus_;
};

std::optional<Seen> find(const std::vector<Seen>& tree, const QString& role, const QString& name) {
    for (const auto& each : tree) {
        if (each.role == role && each.name == name)
            return each;
    }
    return std::nullopt;
}

/// The first element of the role whose name starts with `start`.
std::optional<Seen> findStarting(const std::vector<Seen>& tree, const QString& role, const QString& start) {
    for (const auto& each : tree) {
        if (each.role == role && each.name.startsWith(start))
            return each;
    }
    return std::nullopt;
}

std::string listing(const std::vector<Seen>& tree) {
    std::string lines;
    for (const auto& each : tree)
        lines += each.role.toStdString() + " '" + each.name.toStdString() + "' ('" +
                 each.description.toStdString() + "')\n";
    return lines;
}

/// Reads until `wanted` holds of the tree, or 30 s pass; the last tree read.
std::vector<Seen> readUntil(const AccessibilityBus& bus,
                            const std::function<bool(const std::vector<Seen>&)>& wanted) {
    std::vector<Seen> tree;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        tree = bus.setupWindow();
        if (wanted(tree))
            break;
        std::this_thread::sleep_for(100ms);
    }
    return tree;
}

/// An X server and an accessibility bus of the test's own, with the registry's keyboard on that
/// server. Qt 6.4 finds the accessibility bus only through the session bus's launcher (an address
/// given by hand is never taken up), so the launcher registers on the session bus the agent uses.
class AgentScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = AgentProcess::unavailableReason())
            GTEST_SKIP() << *reason;
        ASSERT_TRUE(testing::VirtualDisplay::isAvailable())
            << "Xvfb is missing: scripts/install-dependencies.sh";
        ASSERT_TRUE(std::filesystem::exists(busLauncher))
            << "at-spi2-core is missing: scripts/install-dependencies.sh";
        display = std::make_unique<testing::VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    }

    /// Starts the accessibility bus from a session bus of the test's own, so that nothing meets
    /// another run's; with `keyringSession`, from the test's session bus, whose keyring an agent that
    /// restores an enrollment needs (the tests of the executable take turns on it).
    void openAccessibilityBus(bool keyringSession = false) {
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
        launcher = std::make_unique<ChildProcess>(
            "env", std::vector<std::string>{
                       "DBUS_SESSION_BUS_ADDRESS=" + sessionAddress, "DISPLAY=" + display->name(),
                       "XDG_RUNTIME_DIR=" + runtime.path().string(), busLauncher, "--launch-immediately"});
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
            const auto reply = sessionBus.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
            accessibilityAddress = reply.arguments().value(0).toString();
            ASSERT_FALSE(accessibilityAddress.isEmpty()) << reply.errorMessage().toStdString();
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-session"));
        atspi = std::make_unique<AccessibilityBus>(
            QDBusConnection::connectToBus(accessibilityAddress, QStringLiteral("screen-reader")));
        // Asked for before the agent starts, as a reader that runs already.
        events = std::make_unique<testing::AccessibilityEvents>(atspi->connection());
        ASSERT_TRUE(events->isListening());
    }

    void TearDown() override {
        events.reset();
        atspi.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader"));
        if (launcher)
            launcher->terminate();
        if (session)
            session->terminate();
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

    /// The number of steps on this machine (whether the command and opening at login are offered),
    /// from the label of the step shown.
    static long long stepCount(const std::vector<Seen>& tree) {
        const auto label = findStarting(tree, QStringLiteral("label"), QStringLiteral("Step "));
        return label ? label->name.section(QLatin1Char(' '), 3, 3).toLongLong() : 0;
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
    testing::TemporaryFolder runtime;
    std::unique_ptr<ChildProcess> session;
    std::unique_ptr<ChildProcess> launcher;
    std::string sessionAddress;
    std::unique_ptr<AccessibilityBus> atspi;
    std::unique_ptr<testing::AccessibilityEvents> events;
};

TEST_F(AgentScreenReaderTest, TheSetupWindowIsReadAndPressedOverTheAccessibilityBus) {
    ASSERT_NO_FATAL_FAILURE(openAccessibilityBus());
    AgentProcess agent;
    auto process = start(agent);
    const AccessibilityBus& bus = *atspi;

    const auto shown = [](const std::vector<Seen>& tree) {
        return find(tree, QStringLiteral("push button"), QStringLiteral("Sign In and Pair")).has_value();
    };
    auto tree = readUntil(bus, shown);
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
    tree = readUntil(bus, opened);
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
    auto tree = readUntil(*atspi, focused);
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
    auto tree = readUntil(*atspi, keysOnContinue);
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
