#pragma once

#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace velto {

class X11TrayWatch;

/// The ink of the tray icon's pixmaps, taken from what the tray itself says of its colour, never from
/// the application's palette or colour scheme (a dark bar under a light application theme hid the icon):
/// for an XEmbed tray, the foreground of its `_NET_SYSTEM_TRAY_COLORS`, as the X11 tray's watch follows
/// it. A StatusNotifier host gets the themed symbolic icon by name, which it draws in its bar's own ink;
/// its pixmaps, for hosts that do not, are outlined, as they are where nothing is known: to read on any
/// bar. Main thread.
class TrayInk final : public QObject {
    Q_OBJECT

public:
    using Tray = SystemTrayDetection::Kind;

    /// The choice, from what is known of the tray.
    static std::optional<QColor> choose(Tray tray, std::optional<QColor> trayForeground);

    /// `tray` tells which tray hosts the icon when it is drawn; `x11` follows the XEmbed tray's colours
    /// (none: not on X11).
    TrayInk(std::function<Tray()> tray, X11TrayWatch* x11, QObject* parent = nullptr);

    std::optional<QColor> ink() const;

Q_SIGNALS:
    void changed();

private:
    std::function<Tray()> tray_;
    QPointer<X11TrayWatch> x11_;
};

} // namespace velto
