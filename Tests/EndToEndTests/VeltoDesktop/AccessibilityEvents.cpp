/*
 * Hears on the accessibility bus what a screen reader would speak. The constructor asks the
 * registry to send the two state-changed events, then connects every StateChanged signal of the
 * object event interface, from any sender, to stateChanged. For a state that was set, stateChanged
 * reads the source object's name, description or role at once and appends one Heard to heard_.
 * waitFor runs Qt's event loop so those signals arrive while it scans heard_ from an index, and
 * listing prints what was heard.
 */
#include "AccessibilityEvents.hpp"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QEventLoop>

namespace velto::testing {

namespace {

// The registry's bus name, which is also the name of its interface.
const QString registry = QStringLiteral("org.a11y.atspi.Registry");

// A blocking call with a 5000 ms limit; an error or a timeout comes back as an error message,
// whose empty arguments read as empty strings.
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

} // namespace

AccessibilityEvents::AccessibilityEvents(QDBusConnection bus) : bus_(std::move(bus)) {
    // A notification that shows is spoken at once, wherever the focus is; a control that takes the
    // focus is spoken with its description.
    isListening_ = true;
    // Each registration has to succeed: isListening_ starts true and is and-ed with each reply, so
    // one refused event leaves it false.
    for (const auto* event : {"object:state-changed:showing", "object:state-changed:focused"}) {
        const auto registered =
            call(bus_, registry, QStringLiteral("/org/a11y/atspi/registry"), registry,
                 QStringLiteral("RegisterEvent"), {QString::fromLatin1(event), QStringList(), QString()});
        isListening_ = isListening_ && registered.type() == QDBusMessage::ReplyMessage;
    }
    // An empty service and an empty path match the signal from any sender and any object on the
    // bus.
    isListening_ =
        isListening_ && bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                     QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
}

void AccessibilityEvents::stateChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    const auto state = arguments.value(0).toString();
    // The second argument is 1 when the state was set and 0 when it was cleared, so losing the
    // focus or hiding is not heard.
    if (arguments.value(1).toInt() != 1)
        return;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const auto text = [&](const char* property) {
        const auto reply =
            call(bus_, message.service(), message.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {accessible, QString::fromLatin1(property)});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    };
    if (state == QLatin1String("focused")) {
        const auto description = text("Description");
        // The name alone, or the name and the description joined by " | ", when the description is
        // not empty.
        heard_.push_back({false, description.isEmpty() ? text("Name") : text("Name") + " | " + description});
        return;
    }
    if (state != QLatin1String("showing"))
        return;
    const auto role =
        call(bus_, message.service(), message.path(), accessible, QStringLiteral("GetRoleName"));
    // Only an object whose role name is notification is heard when it shows; any other object that
    // shows is ignored.
    if (role.arguments().value(0).toString() == QLatin1String("notification"))
        heard_.push_back({true, text("Name")});
}

// Entries before `from` are never looked at, so a caller can pass the size heard so far and wait
// only for newer entries.
qsizetype AccessibilityEvents::waitFor(const std::function<bool(const Heard&)>& wanted, qsizetype from,
                                       std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        for (auto index = from; index < static_cast<qsizetype>(heard_.size()); ++index) {
            if (wanted(heard_[index]))
                return index;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // Waits at most 100 ms for events, so the deadline is checked at least that often. New
        // entries arrive only through stateChanged while events are processed here.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

std::string AccessibilityEvents::listing() const {
    std::string lines;
    for (const auto& each : heard_)
        lines += (each.isNotification ? "  notification: " : "  focus: ") + each.words.toStdString() + "\n";
    // An empty listing still says so, and never leaves a failure's message blank.
    return lines.empty() ? "  (nothing)\n" : lines;
}

} // namespace velto::testing
