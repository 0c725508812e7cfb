#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace velto::testing {

/// One element of a window as a screen reader finds it through Qt's accessibility interface.
struct ReadElement {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    QStringList actions;
    QObject* object = nullptr;

    /// Whether the element lies inside the item of that object name (a picture, a card).
    bool isInside(const QString& objectName) const {
        for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem()) {
            if (item->objectName() == objectName)
                return true;
        }
        return false;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ReadElement& element) {
    return out << "role 0x" << std::hex << static_cast<int>(element.role) << std::dec << " '"
               << element.name.toStdString() << "' ('" << element.description.toStdString() << "')";
}

/// What a screen reader is told of a window. The offscreen platform has no accessibility bridge, so
/// Qt tells its items that a reader started only when asked: `read()` asks first, as a reader's
/// arrival would, so that items made since (a new step, a stage's controls) take their roles too.
class ScreenReader {
public:
    explicit ScreenReader(QQuickWindow* window) : window_(window) {}

    /// Every element that shows, in the order a reader walks the window.
    std::vector<ReadElement> read() const {
        QAccessible::setActive(true);
        std::vector<ReadElement> elements;
        if (auto* root = QAccessible::queryAccessibleInterface(window_))
            walk(root, elements);
        return elements;
    }

    /// The shown element of that role and name; fails the test when there is none or more than one.
    std::optional<ReadElement> find(QAccessible::Role role, const QString& name) const {
        std::optional<ReadElement> found;
        for (const auto& element : read()) {
            if (element.role != role || element.name != name)
                continue;
            EXPECT_FALSE(found) << "two elements " << element;
            found = element;
        }
        EXPECT_TRUE(found) << "no element of role 0x" << std::hex << static_cast<int>(role) << std::dec
                           << " named '" << name.toStdString() << "' in:\n"
                           << listing();
        return found;
    }

    /// Invokes an action the way a reader does, through the element's action interface.
    static void act(const ReadElement& element, const QString& action) {
        auto* interface = QAccessible::queryAccessibleInterface(element.object);
        ASSERT_TRUE(interface && interface->actionInterface()) << element;
        ASSERT_TRUE(interface->actionInterface()->actionNames().contains(action)) << element;
        interface->actionInterface()->doAction(action);
    }

    /// The element the window reports as having the focus, if any.
    std::optional<ReadElement> focus() const {
        auto* root = QAccessible::queryAccessibleInterface(window_);
        if (!root)
            return std::nullopt;
        QAccessibleInterface* focused = root->focusChild();
        if (!focused)
            return std::nullopt;
        return element(focused);
    }

    /// One line per element, for failure messages.
    std::string listing() const {
        std::string lines;
        for (const auto& element : read()) {
            std::ostringstream line;
            line << element << "\n";
            lines += line.str();
        }
        return lines;
    }

    /// What a screen reader is told of one element.
    static ReadElement element(QAccessibleInterface* interface) {
        ReadElement read;
        read.role = interface->role();
        read.name = interface->text(QAccessible::Name);
        read.description = interface->text(QAccessible::Description);
        read.state = interface->state();
        if (auto* actions = interface->actionInterface())
            read.actions = actions->actionNames();
        read.object = interface->object();
        return read;
    }

private:
    static void walk(QAccessibleInterface* parent, std::vector<ReadElement>& elements) {
        for (int index = 0; index < parent->childCount(); ++index) {
            auto* child = parent->child(index);
            if (!child || child->state().invisible)
                continue;
            elements.push_back(element(child));
            walk(child, elements);
        }
    }

    QQuickWindow* window_;
};

/// The focus changes of a window while it lives, each with what the element that took the focus says
/// at that moment: Qt tells a screen reader of each (it says the element then), and of nothing when the
/// focus stays where it is. (The offscreen platform has no bridge to hear Qt's own events from.)
class HeardFocus {
public:
    explicit HeardFocus(QQuickWindow* window) {
        QAccessible::setActive(true);
        connection_ = QObject::connect(window, &QQuickWindow::activeFocusItemChanged, [this, window] {
            auto* item = window->activeFocusItem();
            auto* interface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            if (interface)
                elements_.push_back(ScreenReader::element(interface));
        });
    }
    ~HeardFocus() { QObject::disconnect(connection_); }
    HeardFocus(const HeardFocus&) = delete;
    HeardFocus& operator=(const HeardFocus&) = delete;

    const std::vector<ReadElement>& elements() const { return elements_; }

private:
    QMetaObject::Connection connection_;
    std::vector<ReadElement> elements_;
};

/// What a screen reader hears while it lives: each event Qt tells it that Orca speaks, as the line it
/// says, read at the moment of the event. Orca says an element that takes the focus (its name, then its
/// description), a notification that shows (its name), and a change of the focused element's checked or
/// expanded state (the element again); other events it leaves unsaid. (The offscreen platform has no
/// bridge: the events are taken where Qt hands them to one.)
class HeardEvents {
public:
    HeardEvents() {
        // As a reader's arrival does: Qt sends its events only while the platform's bridge is active.
        if (auto* bridge = QGuiApplicationPrivate::platformIntegration()->accessibility())
            bridge->setActive(true);
        QAccessible::setActive(true);
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&HeardEvents::take);
    }
    ~HeardEvents() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    /// The lines heard so far, in order.
    const std::vector<QString>& lines() const { return lines_; }
    /// The notifications' lines alone.
    const std::vector<QString>& announcements() const { return announcements_; }
    /// Whether a heard line holds `text`.
    bool heard(const QString& text) const {
        for (const auto& line : lines_) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    std::string listing() const {
        std::string out;
        for (const auto& line : lines_)
            out += line.toStdString() + "\n";
        return out;
    }
    void clear() {
        lines_.clear();
        announcements_.clear();
    }

private:
    static HeardEvents*& current() {
        static HeardEvents* heard = nullptr;
        return heard;
    }
    static void take(QAccessibleEvent* event) {
        auto* self = current();
        auto* interface = event->accessibleInterface();
        if (!self || !interface)
            return;
        const auto said = [interface] {
            const auto name = interface->text(QAccessible::Name);
            const auto description = interface->text(QAccessible::Description);
            return description.isEmpty() ? name : name + " | " + description;
        };
        switch (event->type()) {
        case QAccessible::Focus:
            self->lines_.push_back(said());
            break;
        case QAccessible::ObjectShow:
            if (interface->role() == QAccessible::Notification) {
                self->lines_.push_back(interface->text(QAccessible::Name));
                self->announcements_.push_back(interface->text(QAccessible::Name));
            }
            break;
        case QAccessible::StateChanged: {
            const auto changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
            if ((changed.checked || changed.expanded) && interface->state().focused)
                self->lines_.push_back(said());
            break;
        }
        default:
            break;
        }
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<QString> lines_;
    std::vector<QString> announcements_;
};

} // namespace velto::testing
