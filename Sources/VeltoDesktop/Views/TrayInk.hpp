#pragma once

#include "VeltoDesktop/Views/SystemTrayDetection.hpp"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class X11TrayColors;

/// The ink of the tray icon's pixmaps, taken from what the tray itself says of its colour, never from
/// the application's palette or colour scheme (a dark bar under a light application theme hid the icon):
/// for an XEmbed tray, the foreground of its `_NET_SYSTEM_TRAY_COLORS`, read again when the tray says its
/// colours changed, or another tray comes. A StatusNotifier host gets the themed symbolic icon by name,
/// which it draws in its bar's own ink; its pixmaps, for hosts that do not, are outlined, as they are
/// where nothing is known: to read on any bar. Main thread.
class TrayInk final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    using Tray = SystemTrayDetection::Kind;

    /// The choice, from what is known of the tray.
    static std::optional<QColor> choose(Tray tray, std::optional<QColor> trayForeground);

    /// `tray` tells which tray hosts the icon when it is drawn.
    explicit TrayInk(std::function<Tray()> tray, QObject* parent = nullptr);
    ~TrayInk() override;

    std::optional<QColor> ink() const;

Q_SIGNALS:
    void changed();

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    std::function<Tray()> tray_;
    /// On X11 only.
    std::unique_ptr<X11TrayColors> colors_;
};

} // namespace velto
