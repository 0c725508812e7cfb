// The built agent on an X server beside the accessibility bus of the desktop's screen readers: the
// setup window's tree and its controls' states are read over D-Bus from the registry, as a screen
// reader reads them, and a control is pressed through the bus.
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

#include "AgentProcess.hpp"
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

private:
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

TEST(AgentScreenReaderTest, TheSetupWindowIsReadAndPressedOverTheAccessibilityBus) {
    if (auto reason = AgentProcess::unavailableReason())
        GTEST_SKIP() << *reason;
    ASSERT_TRUE(testing::VirtualDisplay::isAvailable()) << "Xvfb is missing: scripts/install-dependencies.sh";
    ASSERT_TRUE(std::filesystem::exists(busLauncher))
        << "at-spi2-core is missing: scripts/install-dependencies.sh";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

    // A session bus of the test's own, where the accessibility bus's launcher registers: Qt looks for
    // it there when the agent starts. Its folders are the test's, so nothing meets another run's.
    testing::TemporaryFolder runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    ChildProcess session("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    const auto address = session.readLine(20s);
    ASSERT_TRUE(address) << "no session bus";
    ChildProcess launcher("env", {"DBUS_SESSION_BUS_ADDRESS=" + *address, "DISPLAY=" + display.name(),
                                  "XDG_RUNTIME_DIR=" + runtime.path().string(), busLauncher,
                                  "--launch-immediately"});
    auto sessionBus = QDBusConnection::connectToBus(QString::fromStdString(*address),
                                                    QStringLiteral("screen-reader-session"));
    ASSERT_TRUE(sessionBus.isConnected());
    const auto registered = [&sessionBus] {
        return sessionBus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
    };
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !registered() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(registered()) << "the accessibility bus's launcher did not register";
    const auto reply = sessionBus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    const auto accessibilityAddress = reply.arguments().value(0).toString();
    ASSERT_FALSE(accessibilityAddress.isEmpty()) << reply.errorMessage().toStdString();
    AccessibilityBus bus(
        QDBusConnection::connectToBus(accessibilityAddress, QStringLiteral("screen-reader")));

    AgentProcess agent;
    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("DISPLAY", display.name());
    agent.setVariable("DBUS_SESSION_BUS_ADDRESS", *address);
    agent.setVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto process = agent.start({});
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the setup window opens"));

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
    launcher.terminate();
    session.terminate();
}

} // namespace
} // namespace velto
