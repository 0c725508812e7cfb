#include "VeltoDesktop/Desktop/BarColoursWatch.hpp"

#include "VeltoDesktop/Support/QtSingleShotTimer.hpp"

namespace velto {

BarColoursWatch::BarColoursWatch(QDBusConnection bus, std::unique_ptr<SingleShotTimer> timer, QObject* parent)
    : QObject(parent), timer_(timer ? std::move(timer) : std::make_unique<QtSingleShotTimer>()) {
    // Signals only: neither service is started for this, and a desktop without them sends nothing.
    // The slots' argument type is looked up by name: it must be known before anything else of Qt's
    // D-Bus has made it so.
    qRegisterMetaType<QDBusVariant>();
    bus.connect({}, QStringLiteral("/org/xfce/Xfconf"), QStringLiteral("org.xfce.Xfconf"),
                QStringLiteral("PropertyChanged"), this,
                SLOT(xfconfPropertyChanged(QString, QString, QDBusVariant)));
    bus.connect({}, QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

BarColoursWatch::~BarColoursWatch() = default;

bool BarColoursWatch::isPanelAppearance(const QString& channel, const QString& property) {
    // A theme of another colour colours the bars anew.
    if (channel == QLatin1String("xsettings"))
        return property == QLatin1String("/Net/ThemeName");
    if (channel != QLatin1String("xfce4-panel"))
        return false;
    // "/panels/dark-mode", and each panel's "/panels/panel-N/background-…".
    return property == QLatin1String("/panels/dark-mode") ||
           (property.startsWith(QLatin1String("/panels/panel-")) &&
            property.section(QLatin1Char('/'), 3, 3).startsWith(QLatin1String("background-")));
}

void BarColoursWatch::xfconfPropertyChanged(const QString& channel, const QString& property,
                                            const QDBusVariant&) {
    if (isPanelAppearance(channel, property))
        colorsChanged();
}

void BarColoursWatch::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant&) {
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        colorsChanged();
}

void BarColoursWatch::colorsChanged() {
    Q_EMIT changing();
    timer_->start(settle, [this] { Q_EMIT settled(); });
}

} // namespace velto
