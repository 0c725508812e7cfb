#include "VeltoDesktop/Desktop/TrayInk.hpp"

#include "VeltoDesktop/Desktop/X11TrayWatch.hpp"

namespace velto {

std::optional<QColor> TrayInk::choose(Tray tray, std::optional<QColor> trayForeground) {
    // An XEmbed tray's bar may be of any colour: only the tray itself can say.
    return tray == Tray::xembed ? trayForeground : std::nullopt;
}

TrayInk::TrayInk(std::function<Tray()> tray, X11TrayWatch* x11, QObject* parent)
    : QObject(parent), tray_(std::move(tray)), x11_(x11) {
    if (x11)
        connect(x11, &X11TrayWatch::foregroundChanged, this, &TrayInk::changed);
}

std::optional<QColor> TrayInk::ink() const {
    const auto tray = tray_ ? tray_() : Tray::none;
    return choose(tray, tray == Tray::xembed && x11_ ? x11_->trayForeground() : std::nullopt);
}

} // namespace velto
