/*
 * Picks the colour for the tray icon pixmaps. It installs itself as a native event filter only
 * where Qt runs on X11 with a live connection, and passes every xcb event to X11TrayColors,
 * emitting `changed` when that says the tray colours changed. `ink` asks the callback which tray
 * hosts the icon and uses the tray's foreground only for an XEmbed tray.
 */
#include "VeltoDesktop/Views/TrayInk.hpp"

#include "VeltoDesktop/Views/X11Selections.hpp"
#include "VeltoDesktop/Views/X11TrayColors.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

namespace velto {

// Any other tray, or an XEmbed tray without a foreground, gives nothing.
std::optional<QColor> TrayInk::choose(Tray tray, std::optional<QColor> trayForeground) {
    // An XEmbed tray's bar may be of any colour: only the tray itself can say.
    return tray == Tray::xembed ? trayForeground : std::nullopt;
}

TrayInk::TrayInk(std::function<Tray()> tray, QObject* parent) : QObject(parent), tray_(std::move(tray)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        colors_ = std::make_unique<X11TrayColors>(x11->connection());
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

// The filter was installed only when `colors_` was made, and it is removed only while an
// application still exists to remove it from.
TrayInk::~TrayInk() {
    if (colors_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<QColor> TrayInk::ink() const {
    // An empty callback counts as no tray.
    const auto tray = tray_ ? tray_() : Tray::none;
    // The X11 foreground is read only when the tray is XEmbed.
    return choose(tray, tray == Tray::xembed && colors_ ? colors_->foreground() : std::nullopt);
}

// Events that are not xcb, or that arrive when no X11 colours are kept, are ignored.
bool TrayInk::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (colors_ && type == "xcb_generic_event_t" &&
        colors_->changedBy(static_cast<const xcb_generic_event_t*>(message)))
        Q_EMIT changed();
    // Qt handles every event as it would without us.
    return false;
}

} // namespace velto
