#include "AccessibilityEvents.hpp"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QEventLoop>

namespace velto::testing {

namespace {

const QString registry = QStringLiteral("org.a11y.atspi.Registry");

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

} // namespace

AccessibilityEvents::AccessibilityEvents(QDBusConnection bus) : bus_(std::move(bus)) {
    // A notification that shows is what a reader speaks at once, whether or not it has the focus.
    const auto registered = call(bus_, registry, QStringLiteral("/org/a11y/atspi/registry"), registry,
                                 QStringLiteral("RegisterEvent"),
                                 {QStringLiteral("object:state-changed:showing"), QStringList(), QString()});
    isListening_ = registered.type() == QDBusMessage::ReplyMessage &&
                   bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
}

void AccessibilityEvents::stateChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.value(0).toString() != QLatin1String("showing") || arguments.value(1).toInt() != 1)
        return;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const auto role =
        call(bus_, message.service(), message.path(), accessible, QStringLiteral("GetRoleName"));
    if (role.arguments().value(0).toString() != QLatin1String("notification"))
        return;
    const auto name =
        call(bus_, message.service(), message.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {accessible, QStringLiteral("Name")});
    heard_.push_back(name.arguments().value(0).value<QDBusVariant>().variant().toString());
}

qsizetype AccessibilityEvents::waitFor(const std::function<bool(const QString&)>& wanted, qsizetype from,
                                       std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        for (auto index = from; index < heard_.size(); ++index) {
            if (wanted(heard_[index]))
                return index;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

std::string AccessibilityEvents::listing() const {
    std::string lines;
    for (const auto& sentence : heard_)
        lines += "  " + sentence.toStdString() + "\n";
    return lines.empty() ? "  (nothing)\n" : lines;
}

} // namespace velto::testing
