// What the desktop's settings portal says of the windows' look: its colour scheme, more contrast and
// its interface font, as each value comes (read, or changed later).
#include "VeltoDesktop/System/DesktopAppearance.hpp"

#include <gtest/gtest.h>

#include <QDBusVariant>

namespace velto::testing {
namespace {

using Size = DesktopAppearance::Size;

// A connection looked up by a name no bus was opened under, so it is not connected. The appearance
// object below gets its values only through take.
const QDBusConnection noBus(QStringLiteral("velto-no-bus"));

// Unsigned 1 is dark, 2 is light, and 0 or any other number means no preference. A signed int is
// read the same way. A string, a bool, a double or an empty variant gives nothing. More contrast
// is expected true only for 1 and false for every other number.
TEST(DesktopAppearanceTest, TheColourSchemeAndTheContrastOfThePortalsValues) {
    using Scheme = DesktopAppearance::ColorScheme;
    struct Case {
        QVariant value;
        std::optional<Scheme> scheme;
        std::optional<bool> higher;
    };
    const Case cases[] = {
        {QVariant(0u), Scheme::noPreference, false},
        {QVariant(1u), Scheme::dark, true},
        {QVariant(2u), Scheme::light, false},
        {QVariant(7u), Scheme::noPreference, false},
        {QVariant(1), Scheme::dark, true},
        {QVariant(QStringLiteral("1")), std::nullopt, std::nullopt},
        {QVariant(true), std::nullopt, std::nullopt},
        {QVariant(1.0), std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt},
    };
    // The trace prints the meta type id as well, since the string "1" and the number 1 print
    // alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " of type " +
                     std::to_string(c.value.metaType().id()));
        EXPECT_EQ(DesktopAppearance::colorSchemeOf(c.value), c.scheme);
        EXPECT_EQ(DesktopAppearance::higherContrastOf(c.value), c.higher);
    }
}

// Pango-style names end in the size, and a trailing "px" marks pixels. Extra blanks are allowed. A
// name without a size, a size without a name, zero, negatives, 2, 500, nan and inf all give
// nothing, while "1e1" is read as 10.
TEST(DesktopAppearanceTest, TheSizeInTheDesktopsFontNames) {
    struct Case {
        const char* gnome;
        std::optional<Size> size;
    };
    const Case pango[] = {
        {"Cantarell 11", Size{11, false}},
        {"Sans Bold Italic 10.5", Size{10.5, false}},
        {"  Noto   Sans  14  ", Size{14, false}},
        {"Monospace 18px", Size{18, true}},
        {"Cantarell", std::nullopt},
        {"11", std::nullopt},
        {"", std::nullopt},
        {"Sans 0", std::nullopt},
        {"Sans -12", std::nullopt},
        {"Sans 2", std::nullopt},
        {"Sans 500", std::nullopt},
        {"Sans nan", std::nullopt},
        {"Sans inf", std::nullopt},
        {"Sans 1e1", Size{10, false}},
    };
    // The font name is added to a failure's message, so each failing case names itself.
    for (const auto& c : pango)
        EXPECT_EQ(DesktopAppearance::pangoFontSize(QString::fromUtf8(c.gnome)), c.size) << c.gnome;

    // Qt font strings are comma separated. The second field is the point size; when it is -1, the
    // third field is the pixel size. Both -1, a field that is not a number, a missing field, or a
    // point size of 300 give nothing.
    struct QtCase {
        const char* kde;
        std::optional<Size> size;
    };
    const QtCase qt[] = {
        {"Noto Sans,10,-1,5,50,0,0,0,0,0", Size{10, false}},
        {"Noto Sans,12.5,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", Size{12.5, false}},
        {"Hack,-1,16,5,50,0,0,0,0,0", Size{16, true}},
        {"Noto Sans,-1,-1,5,50,0,0,0,0,0", std::nullopt},
        {"Noto Sans,big,-1", std::nullopt},
        {"Noto Sans", std::nullopt},
        {"Noto Sans,300,-1,5", std::nullopt},
    };
    for (const auto& c : qt)
        EXPECT_EQ(DesktopAppearance::qtFontSize(QString::fromUtf8(c.kde)), c.size) << c.kde;
    // A 2000-character family followed by a valid size still gives nothing, so length alone rules
    // a name out.
    EXPECT_EQ(DesktopAppearance::pangoFontSize(QString(2000, QLatin1Char('a')) + " 11"), std::nullopt)
        << "no desktop writes a font name that long";
}

// Starts from the defaults, then feeds settings through take and counts changed signals. A new
// value emits once. A repeated value or one that cannot be read emits nothing and keeps what was
// there.
TEST(DesktopAppearanceTest, FollowsEachSettingAsItIsReadOrChanged) {
    DesktopAppearance appearance(noBus);
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&changes] { ++changes; });
    EXPECT_EQ(appearance.colorScheme(), DesktopAppearance::ColorScheme::noPreference);
    EXPECT_FALSE(appearance.highContrast());
    // No font size until a font setting is taken.
    EXPECT_FALSE(appearance.fontSize());

    // As Read gives it: wrapped twice.
    appearance.take("org.freedesktop.appearance", "color-scheme",
                    QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))));
    EXPECT_EQ(appearance.colorScheme(), DesktopAppearance::ColorScheme::dark);
    EXPECT_EQ(changes, 1);
    // The unwrapped unsigned 1 equals the double-wrapped one taken before, so no second signal
    // follows.
    appearance.take("org.freedesktop.appearance", "color-scheme", 1u);
    EXPECT_EQ(changes, 1) << "the same scheme again changes nothing";
    appearance.take("org.freedesktop.appearance", "color-scheme", QStringLiteral("dark"));
    EXPECT_EQ(appearance.colorScheme(), DesktopAppearance::ColorScheme::dark)
        << "a value of no use is let be";

    // More contrast from either the portal's own setting or GNOME's, until both say no.
    appearance.take("org.gnome.desktop.a11y.interface", "high-contrast", true);
    // GNOME's high-contrast turns it on: changes goes from 1 to 2.
    EXPECT_TRUE(appearance.highContrast());
    // The portal's contrast 1 arrives while the setting is already on, so neither this take nor
    // GNOME's false emits.
    appearance.take("org.freedesktop.appearance", "contrast", 1u);
    appearance.take("org.gnome.desktop.a11y.interface", "high-contrast", false);
    EXPECT_TRUE(appearance.highContrast()) << "the portal's own setting still asks";
    appearance.take("org.freedesktop.appearance", "contrast", 0u);
    EXPECT_FALSE(appearance.highContrast());
    // Three so far: the scheme, then contrast on and off.
    EXPECT_EQ(changes, 3);

    // KDE's font gives 10 pt. GNOME's 20 px then takes its place.
    appearance.take("org.kde.kdeglobals.General", "font", QStringLiteral("Noto Sans,10,-1,5,50,0,0,0,0,0"));
    EXPECT_EQ(appearance.fontSize(), (Size{10, false}));
    appearance.take("org.gnome.desktop.interface", "font-name", QStringLiteral("Cantarell 20px"));
    EXPECT_EQ(appearance.fontSize(), (Size{20, true}));
    appearance.take("org.gnome.desktop.interface", "font-name", QStringLiteral("Cantarell"));
    // A GNOME name without a size returns to KDE's 10 pt rather than to none, so each source's
    // size is kept apart.
    EXPECT_EQ(appearance.fontSize(), (Size{10, false})) << "a name without a size leaves KDE's";
    // Three more: 10 pt, 20 px, then 10 pt again.
    EXPECT_EQ(changes, 6);

    // gtk-theme is not among the keys read, so even a contrast-sounding value emits nothing.
    appearance.take("org.gnome.desktop.interface", "gtk-theme", QStringLiteral("HighContrast"));
    EXPECT_EQ(changes, 6) << "a setting it does not read";
}

} // namespace
} // namespace velto::testing
