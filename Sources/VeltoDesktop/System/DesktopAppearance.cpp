/*
 * Turns settings-portal values into the desktop's colour scheme, contrast wish and interface font
 * size, and signals when any of these changes. The constructor connects the portal to take and
 * asks for five group and key pairs. Every answer, first or later, goes through take: it unwraps
 * the value, routes it by group and key to one of the static parsers, and stores what they accept.
 * A value of the wrong type keeps the stored state. take compares what callers can read before and
 * after, so changed fires only when that differs.
 */
#include "VeltoDesktop/System/DesktopAppearance.hpp"

#include "VeltoDesktop/System/SettingsPortal.hpp"

#include <QStringList>
#include <cmath>
#include <tuple>

namespace velto {

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");
const QString gnomeAccessibilityGroup = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString gnomeHighContrastKey = QStringLiteral("high-contrast");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeFontKey = QStringLiteral("font-name");
const QString kdeGeneralGroup = QStringLiteral("org.kde.kdeglobals.General");
const QString kdeFontKey = QStringLiteral("font");

/// A font description longer than this is none a desktop wrote.
constexpr qsizetype longestDescription = 1024;

// Accepts only integer-typed variants: a string "1", a bool true or a double 1.0 would convert
// through toUInt but fail the type check.
std::optional<unsigned> whole(const QVariant& value) {
    bool ok = false;
    const auto number = value.toUInt(&ok);
    // Only numbers: QVariant reads "1" and true as 1 too.
    const auto type = value.metaType().id();
    const bool isNumber = type == QMetaType::UInt || type == QMetaType::Int || type == QMetaType::UChar ||
                          type == QMetaType::UShort || type == QMetaType::Short ||
                          type == QMetaType::ULongLong || type == QMetaType::LongLong;
    if (!ok || !isNumber)
        return std::nullopt;
    return number;
}

// Refuses NaN, infinities and anything outside 4 to 96 inclusive: 3.5 or 100 give nothing, while 4
// and 96 pass.
std::optional<DesktopAppearance::Size> sizeWithin(double value, bool isPixels) {
    if (!std::isfinite(value) || value < DesktopAppearance::smallestSize ||
        value > DesktopAppearance::largestSize)
        return std::nullopt;
    return DesktopAppearance::Size{value, isPixels};
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent) : QObject(parent) {
    // Connected before any read, so no answer arrives before take is listening.
    auto* portal = new SettingsPortal(std::move(bus), this);
    connect(portal, &SettingsPortal::settingChanged, this, &DesktopAppearance::take);
    portal->read(appearanceGroup, colorSchemeKey);
    portal->read(appearanceGroup, contrastKey);
    portal->read(gnomeAccessibilityGroup, gnomeHighContrastKey);
    portal->read(gnomeInterfaceGroup, gnomeFontKey);
    portal->read(kdeGeneralGroup, kdeFontKey);
}

void DesktopAppearance::take(const QString& group, const QString& key, const QVariant& value) {
    const auto setting = SettingsPortal::unwrapped(value);
    // Uses highContrast() rather than its two fields. A flip of one field that the other hides
    // does not signal, such as GNOME's flag changing while the portal already asks for contrast.
    const auto before = std::tuple(colorScheme_, highContrast(), gnomeFont_, kdeFont_);
    if (group == appearanceGroup && key == colorSchemeKey) {
        // A value that is no number is ignored, and the previous scheme stays.
        if (auto scheme = colorSchemeOf(setting))
            colorScheme_ = *scheme;
    } else if (group == appearanceGroup && key == contrastKey) {
        if (auto higher = higherContrastOf(setting))
            portalContrast_ = *higher;
    } else if (group == gnomeAccessibilityGroup && key == gnomeHighContrastKey) {
        if (setting.metaType() == QMetaType::fromType<bool>())
            gnomeHighContrast_ = setting.toBool();
    } else if (group == gnomeInterfaceGroup && key == gnomeFontKey) {
        // A string without a usable size clears gnomeFont_, so fontSize falls back to KDE's font.
        if (setting.metaType() == QMetaType::fromType<QString>())
            gnomeFont_ = pangoFontSize(setting.toString());
    } else if (group == kdeGeneralGroup && key == kdeFontKey) {
        // Likewise, an unusable KDE string clears kdeFont_.
        if (setting.metaType() == QMetaType::fromType<QString>())
            kdeFont_ = qtFontSize(setting.toString());
    } else {
        // Settings of other groups or keys return before the comparison, since none of ours
        // changed.
        return;
    }
    if (std::tuple(colorScheme_, highContrast(), gnomeFont_, kdeFont_) != before)
        Q_EMIT changed();
}

std::optional<DesktopAppearance::ColorScheme> DesktopAppearance::colorSchemeOf(const QVariant& value) {
    const auto number = whole(value);
    if (!number)
        return std::nullopt;
    // For example, 0 or 3 give noPreference, while "1" as a string gives nothing and leaves the
    // current scheme.
    switch (*number) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        // Values a later portal may add mean no preference of ours.
        return ColorScheme::noPreference;
    }
}

std::optional<bool> DesktopAppearance::higherContrastOf(const QVariant& value) {
    const auto number = whole(value);
    if (!number)
        return std::nullopt;
    // Any other number, such as 0 or 2, means no higher contrast.
    return *number == 1;
}

// "Sans Bold 10.5" splits into three words, and the last parses as 10.5 points. "Mono 14px" loses
// its px and gives 14 pixels. "11" alone is refused, because a family must come before the size.
std::optional<DesktopAppearance::Size> DesktopAppearance::pangoFontSize(const QString& description) {
    // The length cap is checked before any splitting work.
    if (description.size() > longestDescription)
        return std::nullopt;
    // The size is the last word, when it is a number (the family and styles come before it).
    const auto words = description.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    auto last = words.last();
    const bool isPixels = last.endsWith(QLatin1String("px"));
    if (isPixels)
        last.chop(2);
    bool ok = false;
    const double size = last.toDouble(&ok);
    if (!ok || words.size() < 2)
        return std::nullopt;
    return sizeWithin(size, isPixels);
}

// "Noto Sans,10,-1,…" gives 10 points. A points field that is not positive falls to the third
// field, so "Mono,-1,14,…" gives 14 pixels.
std::optional<DesktopAppearance::Size> DesktopAppearance::qtFontSize(const QString& description) {
    if (description.size() > longestDescription)
        return std::nullopt;
    const auto fields = description.split(QLatin1Char(','));
    if (fields.size() < 3)
        return std::nullopt;
    bool ok = false;
    const double points = fields[1].trimmed().toDouble(&ok);
    if (ok && points > 0)
        return sizeWithin(points, false);
    const double pixels = fields[2].trimmed().toDouble(&ok);
    if (ok && pixels > 0)
        return sizeWithin(pixels, true);
    return std::nullopt;
}

} // namespace velto
