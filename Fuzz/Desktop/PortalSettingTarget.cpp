#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/System/SettingsPortal.hpp"

#include <QDBusVariant>
#include <cmath>

#include "Desktop/DBusValueText.hpp"
#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

bool isVariant(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QDBusVariant>();
}

/// How many variants the value is wrapped in.
int wrapping(QVariant value) {
    int depth = 0;
    for (; isVariant(value); ++depth)
        value = value.value<QDBusVariant>().variant();
    return depth;
}

} // namespace

void runPortalSetting(std::string_view input) {
    // The portal's answer to Read, or the value of SettingChanged: a variant, as gdbus prints it.
    auto answer = readDBusValueText(input);
    if (!answer || !isVariant(*answer))
        return;
    // As the portal gives it to its readers.
    const auto given = answer->value<QDBusVariant>().variant();
    const auto setting = SettingsPortal::unwrapped(given);
    const bool tooDeep = wrapping(given) > SettingsPortal::maximumWrapping;
    require(!isVariant(setting), "a setting is never left wrapped");
    require(!tooDeep || !setting.isValid(), "a value wrapped deeper than the portal allows is nothing");

    const auto gnome = MotionPreference::reducesMotion(QStringLiteral("org.gnome.desktop.interface"),
                                                       QStringLiteral("enable-animations"), setting);
    const auto kde = MotionPreference::reducesMotion(QStringLiteral("org.kde.kdeglobals.KDE"),
                                                     QStringLiteral("AnimationDurationFactor"), setting);
    require(!MotionPreference::reducesMotion(QStringLiteral("org.gnome.desktop.interface"),
                                             QStringLiteral("gtk-theme"), setting),
            "another setting says nothing of motion");
    if (tooDeep) {
        require(!gnome && !kde, "a value wrapped deeper than the portal allows is no setting");
        return;
    }

    const bool isBool = setting.metaType() == QMetaType::fromType<bool>();
    require(gnome.has_value() == isBool && (!gnome || *gnome == !setting.toBool()),
            "GNOME's animations are reduced exactly when switched off");
    bool isNumber = false;
    const double factor = setting.toDouble(&isNumber);
    require(!kde || (isNumber && std::isfinite(factor) && *kde == (factor <= 0)),
            "KDE's animations are reduced exactly when their speed factor is a finite number at most 0");
}

} // namespace velto::fuzz
