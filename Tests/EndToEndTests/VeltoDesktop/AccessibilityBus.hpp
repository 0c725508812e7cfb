#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velto::testing {

/// Reads the accessibility tree over the accessibility bus, as a screen reader does, presses its controls
/// through their actions, and types through the registry's keyboard.
class AccessibilityBus {
public:
    /// One object of the tree: the bus name of its application and its path.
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
    using Tree = std::vector<Seen>;

    explicit AccessibilityBus(QDBusConnection bus) : bus_(std::move(bus)) {}

    QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const;
    QString text(const Node& node, const char* property) const;
    std::vector<Node> children(const Node& node) const;
    /// Whether the object's state set holds the state of that number (AT-SPI's numbering).
    bool hasState(const Node& node, int state) const;
    Seen seen(const Node& node) const;
    /// Every object under `node` that shows, depth first.
    void walk(const Node& node, Tree& out) const;
    /// The window titled `title` and the objects in it, once it is in the registry's tree; empty while it
    /// is not.
    Tree window(const QString& title) const;
    /// The setup window's objects.
    Tree setupWindow() const { return window(QStringLiteral("Set Up Velto")); }
    /// Invokes the object's action of that name through its Action interface.
    bool act(const Node& node, const QString& action) const;

    /// Types `text` into the window with the keys, through the registry's keyboard (X11's test
    /// extension on its display), as an assistive tool does.
    bool type(const QString& text) const { return generateKey(0, text, 4); }
    /// Presses and releases the key of that X11 keysym.
    bool press(int keysym) const { return generateKey(keysym, {}, 3); }
    QDBusConnection connection() const { return bus_; }

    /// Reads the setup window until `wanted` holds of it, or 30 s pass; the last tree read.
    Tree readSetupUntil(const std::function<bool(const Tree&)>& wanted) const;

    /// The first object of the role and name in `tree`.
    static std::optional<Seen> find(const Tree& tree, const QString& role, const QString& name);
    /// The first object of the role whose name starts with `start`.
    static std::optional<Seen> findStarting(const Tree& tree, const QString& role, const QString& start);
    /// The tree, one object a line, for a failure's message.
    static std::string listing(const Tree& tree);

private:
    bool generateKey(int code, const QString& text, uint kind) const;

    QDBusConnection bus_;
};

} // namespace velto::testing
