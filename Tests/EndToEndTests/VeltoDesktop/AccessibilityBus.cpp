/*
 * Reads and drives the accessibility tree over the D-Bus connection it was given, each request a
 * blocking method call made through call. window starts at the registry's root object and looks
 * through each application's top-level children for one whose Name is the title. It then has walk
 * gather that window and everything under it as Seen records (role, name, description).
 * readSetupUntil rereads the setup window until a predicate holds. find, findStarting and listing
 * search or print a tree already read, while act and generateKey press controls and send keys.
 */
#include "AccessibilityBus.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <chrono>
#include <thread>

#include "PollUntil.hpp"

namespace velto::testing {

using namespace std::chrono_literals;

// Waits at most 5000 ms. A timeout or a D-Bus error comes back as an error message rather than an
// exception, so callers that read arguments().value(0) from it get an empty variant, which reads
// as an empty string, 0 or false.
QDBusMessage AccessibilityBus::call(const Node& node, const QString& interface, const QString& method,
                                    const QVariantList& arguments) const {
    auto message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, 5000);
}

// The property is read through the standard Properties interface, whose reply wraps the value in a
// variant that is unwrapped twice; a failed call gives an empty QString.
QString AccessibilityBus::text(const Node& node, const char* property) const {
    const auto reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(property)});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

std::vector<AccessibilityBus::Node> AccessibilityBus::children(const Node& node) const {
    const auto reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    std::vector<Node> nodes;
    // An error reply, such as for an object that went away meanwhile, gives no children instead of
    // reading arguments that are not there.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return nodes;
    // GetChildren answers with an array of (bus name, object path) structures, read one by one, in
    // order, into Nodes.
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

// The state set is a list of 32-bit words: state n is bit n % 32 of word n / 32, so state 35 is
// bit 3 of word 1. A state past the list's end, or an empty list from a failed call, reads as not
// set.
bool AccessibilityBus::hasState(const Node& node, int state) const {
    const auto reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
    const auto word = static_cast<qsizetype>(state / 32);
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
}

AccessibilityBus::Seen AccessibilityBus::seen(const Node& node) const {
    return {node,
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"))
                .arguments()
                .value(0)
                .toString(),
            text(node, "Name"), text(node, "Description")};
}

// Pre-order: each child is appended before its own children, so an object always comes before
// everything under it. The recursion is as deep as the tree.
void AccessibilityBus::walk(const Node& node, Tree& out) const {
    for (const auto& child : children(node)) {
        out.push_back(seen(child));
        walk(child, out);
    }
}

// Only the root's grandchildren are compared with the title, and the first match in the registry's
// order wins.
AccessibilityBus::Tree AccessibilityBus::window(const QString& title) const {
    const Node root{QStringLiteral("org.a11y.atspi.Registry"),
                    QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const auto& application : children(root)) {
        for (const auto& window : children(application)) {
            if (text(window, "Name") != title)
                continue;
            Tree out{seen(window)};
            walk(window, out);
            return out;
        }
    }
    // No window of that name yet, and readSetupUntil's predicate sees this empty tree and reads
    // again.
    return {};
}

// NActions says how many actions the object has; each index's name is asked in turn. A failed read
// counts 0 actions, which returns false.
bool AccessibilityBus::act(const Node& node, const QString& action) const {
    const QString interface = QStringLiteral("org.a11y.atspi.Action");
    const auto count = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {interface, QStringLiteral("NActions")})
                           .arguments()
                           .value(0)
                           .value<QDBusVariant>()
                           .variant()
                           .toInt();
    for (int index = 0; index < count; ++index) {
        if (call(node, interface, QStringLiteral("GetName"), {index}).arguments().value(0).toString() !=
            action)
            continue;
        // The result is DoAction's own boolean reply, and false when the call fails.
        return call(node, interface, QStringLiteral("DoAction"), {index}).arguments().value(0).toBool();
    }
    return false;
}

AccessibilityBus::Tree
AccessibilityBus::readSetupUntil(const std::function<bool(const Tree&)>& wanted) const {
    Tree tree;
    // The whole tree is read again every 100 ms. After 30 s the last tree is returned whether or
    // not `wanted` held, so the caller has to test it again.
    testing::pollUntil(
        [&] {
            tree = setupWindow();
            return wanted(tree);
        },
        30s, 100ms);
    return tree;
}

std::optional<AccessibilityBus::Seen> AccessibilityBus::find(const Tree& tree, const QString& role,
                                                             const QString& name) {
    // The first match in pre-order, which prefers an ancestor over anything under it.
    for (const auto& each : tree) {
        if (each.role == role && each.name == name)
            return each;
    }
    return std::nullopt;
}

std::optional<AccessibilityBus::Seen> AccessibilityBus::findStarting(const Tree& tree, const QString& role,
                                                                     const QString& start) {
    for (const auto& each : tree) {
        if (each.role == role && each.name.startsWith(start))
            return each;
    }
    return std::nullopt;
}

// A push button named Next with no description gives the line: push button 'Next' ('').
std::string AccessibilityBus::listing(const Tree& tree) {
    std::string lines;
    for (const auto& each : tree)
        lines += each.role.toStdString() + " '" + each.name.toStdString() + "' ('" +
                 each.description.toStdString() + "')\n";
    return lines;
}

// Success means only that the controller sent a reply rather than an error; the kind is passed
// through as type and press give it.
bool AccessibilityBus::generateKey(int code, const QString& text, uint kind) const {
    return call({QStringLiteral("org.a11y.atspi.Registry"),
                 QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller")},
                QStringLiteral("org.a11y.atspi.DeviceEventController"),
                QStringLiteral("GenerateKeyboardEvent"), {code, text, kind})
               .type() == QDBusMessage::ReplyMessage;
}

} // namespace velto::testing
