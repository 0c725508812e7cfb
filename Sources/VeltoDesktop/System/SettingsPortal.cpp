/*
 * Wraps the desktop's settings portal over D-Bus and turns both read answers and change signals
 * into the one `settingChanged` signal. Reads are asynchronous. Change signals arrive as whole
 * messages, checked for the group, key and value signature. Both kinds of value pass through
 * `unwrapped`.
 */
#include "VeltoDesktop/System/SettingsPortal.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace velto {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

SettingsPortal::SettingsPortal(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // The whole message: Qt 6.4 refuses to join a signal to a slot that takes a QDBusVariant, and the
    // signal would never be heard.
    if (bus_.isConnected())
        bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(portalSettingChanged(QDBusMessage)));
}

void SettingsPortal::read(const QString& group, const QString& key) {
    if (!bus_.isConnected())
        return;
    auto call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // A failed or refused read emits nothing; the watcher deletes itself once it has finished.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isValid())
            Q_EMIT settingChanged(group, key, unwrapped(reply.value().variant()));
    });
}

QVariant SettingsPortal::unwrapped(QVariant value) {
    // For example, a `Read` answer wrapped twice is unwrapped at depths 0 and 1 and returned
    // plain; five layers reach depth 4 still wrapped and give an invalid QVariant.
    for (int depth = 0; value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
        // Left half unwrapped, a reader that unwraps again would still take it.
        if (depth == maximumWrapping)
            return {};
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

void SettingsPortal::portalSettingChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // Anything but a string, a string and a variant is ignored.
    if (message.signature() != QLatin1String("ssv") || arguments.size() != 3)
        return;
    Q_EMIT settingChanged(arguments[0].toString(), arguments[1].toString(), unwrapped(arguments[2]));
}

} // namespace velto
