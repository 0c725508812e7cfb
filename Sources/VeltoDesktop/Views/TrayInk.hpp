#pragma once

#include "VeltoDesktop/Views/SystemTrayDetection.hpp"

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

namespace velto {

/// The ink of the tray icon, taken from what the desktop says of the tray's colour, never from the
/// application's palette (a dark bar under a light application theme hid the icon): for a
/// StatusNotifier host, the settings portal's colour scheme ("org.freedesktop.appearance"
/// "color-scheme": 1 dark, light ink; 2 light, dark ink), followed as the portal reports changes; for
/// an XEmbed tray, the foreground of its `_NET_SYSTEM_TRAY_COLORS`. Where nothing says, no ink: the
/// icon is drawn outlined, to read on any background. Main thread.
class TrayInk final : public QObject {
    Q_OBJECT

public:
    using Tray = SystemTrayDetection::Kind;

    static inline const QColor lightInk{0xff, 0xff, 0xff};
    static inline const QColor darkInk{0x00, 0x00, 0x00};

    /// The choice, from what is known of the tray.
    static std::optional<QColor> choose(Tray tray, std::optional<unsigned> colorScheme,
                                        std::optional<QColor> trayForeground);

    /// `tray` tells which tray hosts the icon when it is drawn.
    TrayInk(std::function<Tray()> tray, QDBusConnection bus = QDBusConnection::sessionBus(),
            QObject* parent = nullptr);

    std::optional<QColor> ink() const;

Q_SIGNALS:
    void changed();

private:
    void take(const QVariant& value);

    std::function<Tray()> tray_;
    std::optional<unsigned> scheme_;
};

} // namespace velto
