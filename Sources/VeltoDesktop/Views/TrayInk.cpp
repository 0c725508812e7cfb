#include "VeltoDesktop/Views/TrayInk.hpp"

#include "VeltoDesktop/System/SettingsPortal.hpp"
#include "VeltoDesktop/Views/X11Selections.hpp"

namespace velto {

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

constexpr unsigned prefersDark = 1;
constexpr unsigned prefersLight = 2;

} // namespace

std::optional<QColor> TrayInk::choose(Tray tray, std::optional<unsigned> scheme,
                                      std::optional<QColor> trayForeground) {
    switch (tray) {
    case Tray::statusNotifier:
        // The host draws on the desktop's own bar, which follows the desktop's scheme.
        if (scheme == prefersDark)
            return lightInk;
        if (scheme == prefersLight)
            return darkInk;
        return std::nullopt;
    case Tray::xembed:
        // An XEmbed tray's bar may be of any colour: only the tray itself can say.
        return trayForeground;
    case Tray::none:
        return std::nullopt;
    }
    return std::nullopt;
}

TrayInk::TrayInk(std::function<Tray()> tray, QDBusConnection bus, QObject* parent)
    : QObject(parent), tray_(std::move(tray)) {
    // The icon shows meanwhile as far as is known.
    auto* portal = new SettingsPortal(std::move(bus), this);
    connect(portal, &SettingsPortal::settingChanged, this,
            [this](const QString& group, const QString& key, const QVariant& value) {
                if (group == appearance && key == colorScheme)
                    take(value);
            });
    portal->read(appearance, colorScheme);
}

std::optional<QColor> TrayInk::ink() const {
    const auto tray = tray_ ? tray_() : Tray::none;
    return choose(tray, scheme_, tray == Tray::xembed ? X11Selections::trayForeground() : std::nullopt);
}

void TrayInk::take(const QVariant& scheme) {
    bool ok = false;
    const auto number = scheme.toUInt(&ok);
    const std::optional<unsigned> taken = ok ? std::optional<unsigned>(number) : std::nullopt;
    if (taken == scheme_)
        return;
    scheme_ = taken;
    Q_EMIT changed();
}

} // namespace velto
