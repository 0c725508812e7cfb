/*
 * Reads the input as gdbus-printed text, keeps it only when the top level is a variant, and passes
 * the value inside through SettingsPortal's unwrapping to the motion and appearance readers. Each
 * reader's answer is checked against what the unwrapped setting's type and value predict: a bool
 * for GNOME's switch, a finite number for KDE's factor, the same numbers for scheme and contrast,
 * and text for font sizes. A value nested deeper than maximumWrapping must unwrap to an invalid
 * QVariant that no motion reader answers for.
 */
#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/System/DesktopAppearance.hpp"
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
    // Peels one QDBusVariant per step; for the input <<<true>>>, given is two variants around
    // true, so the loop stops at the bool with depth 2.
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
    // Measured on given rather than setting, since unwrapping a too-deep value leaves nothing to
    // count.
    const bool tooDeep = wrapping(given) > SettingsPortal::maximumWrapping;
    require(!isVariant(setting), "a setting is never left wrapped");
    require(!tooDeep || !setting.isValid(), "a value wrapped deeper than the portal allows is nothing");

    const auto gnome = MotionPreference::reducesMotion(QStringLiteral("org.gnome.desktop.interface"),
                                                       QStringLiteral("enable-animations"), setting);
    const auto kde = MotionPreference::reducesMotion(QStringLiteral("org.kde.kdeglobals.KDE"),
                                                     QStringLiteral("AnimationDurationFactor"), setting);
    // gtk-theme is a key neither reader handles, so every setting, bools and numbers included,
    // must get no answer for it.
    require(!MotionPreference::reducesMotion(QStringLiteral("org.gnome.desktop.interface"),
                                             QStringLiteral("gtk-theme"), setting),
            "another setting says nothing of motion");
    if (tooDeep) {
        require(!gnome && !kde, "a value wrapped deeper than the portal allows is no setting");
        return;
    }

    const bool isBool = setting.metaType() == QMetaType::fromType<bool>();
    // GNOME answers only for a bool, and then with its opposite: false (animations off) reduces
    // motion, true does not.
    require(gnome.has_value() == isBool && (!gnome || *gnome == !setting.toBool()),
            "GNOME's animations are reduced exactly when switched off");
    bool isNumber = false;
    const double factor = setting.toDouble(&isNumber);
    // KDE may give no answer, but any answer requires a finite double and equals factor <= 0; 0
    // and -1 reduce motion, 0.5 does not.
    require(!kde || (isNumber && std::isfinite(factor) && *kde == (factor <= 0)),
            "KDE's animations are reduced exactly when their speed factor is a finite number at most 0");

    // The look: a scheme or a contrast only from a number, a font's size only within what a desktop
    // chooses.
    const auto scheme = DesktopAppearance::colorSchemeOf(setting);
    require(scheme.has_value() == DesktopAppearance::higherContrastOf(setting).has_value(),
            "the scheme and the contrast read the same numbers");
    require(!scheme || setting.metaType() != QMetaType::fromType<QString>(), "a text is no scheme");
    // Only text is tried as a font size, and each of the two parsers must either give nothing or a
    // finite size within smallestSize and largestSize.
    if (setting.metaType() == QMetaType::fromType<QString>()) {
        const auto text = setting.toString();
        for (const auto& size :
             {DesktopAppearance::pangoFontSize(text), DesktopAppearance::qtFontSize(text)}) {
            require(!size || (std::isfinite(size->value) && size->value >= DesktopAppearance::smallestSize &&
                              size->value <= DesktopAppearance::largestSize),
                    "a font's size is one a desktop would choose");
        }
    }
}

} // namespace velto::fuzz
