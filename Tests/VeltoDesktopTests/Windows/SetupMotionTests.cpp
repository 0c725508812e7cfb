// The reduced-motion wish, the pictures' clock while the window is minimised, and the pictures
// fetched ahead.
#include "VeltoDesktop/Setup/ArtworkPrefetch.hpp"
#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/System/SettingsPortal.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QTest>
#include <QWindow>
#include <limits>

#include "FakeSetupModel.hpp"
#include "SetupWindowFixture.hpp"

namespace velto::testing {
namespace {

// The named connection was never opened, so nothing here can reach a portal. Only the values 1 and
// 0 of VELTO_REDUCE_MOTION decide; any other value, or none at all, falls through to a portal that
// is not there, and motion stays unreduced.
TEST(MotionPreferenceTest, TheOverrideDecidesWithoutAskingTheDesktop) {
    const QDBusConnection noBus(QStringLiteral("velto-no-bus"));
    EXPECT_TRUE(MotionPreference({{"VELTO_REDUCE_MOTION", "1"}}, noBus).reduceMotion());
    EXPECT_FALSE(MotionPreference({{"VELTO_REDUCE_MOTION", "0"}}, noBus).reduceMotion());
    EXPECT_FALSE(MotionPreference({{"VELTO_REDUCE_MOTION", "yes"}}, noBus).reduceMotion())
        << "another value is no override; without a portal motion is not reduced";
    EXPECT_FALSE(MotionPreference({}, noBus).reduceMotion());
}

TEST(MotionPreferenceTest, WhatThePortalsSettingsSay) {
    // One setting as the portal reports it, with the answer expected: nullopt means the setting
    // says nothing either way.
    struct Case {
        QString group;
        QString key;
        QVariant value;
        std::optional<bool> reduces;
    };
    // The enable-animations key takes a boolean, bare or wrapped once in a QDBusVariant, but not
    // the text "false". The AnimationDurationFactor key reduces motion at 0, given as a number or
    // as text, but not at 0.5. Text that is not a number, NaN, and infinities given as text or as
    // a double say nothing. A key that is not about animation says nothing either.
    const std::vector<Case> cases{
        {"org.gnome.desktop.interface", "enable-animations", false, true},
        {"org.gnome.desktop.interface", "enable-animations", true, false},
        {"org.gnome.desktop.interface", "enable-animations", QVariant::fromValue(QDBusVariant(false)), true},
        {"org.gnome.desktop.interface", "enable-animations", QString("false"), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.0, true},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.5, false},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QString("fast"), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QString("0"), true},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QString("nan"), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QString("-inf"), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", std::numeric_limits<double>::infinity(),
         std::nullopt},
        {"org.gnome.desktop.interface", "gtk-theme", QString("Adwaita"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MotionPreference::reducesMotion(c.group, c.key, c.value), c.reduces)
            << c.group.toStdString() << " " << c.key.toStdString() << " " << c.value.toString().toStdString();
}

// As the portal passes a value on: unwrapped once by the portal, then by the reader.
TEST(MotionPreferenceTest, AValueWrappedDeeperThanThePortalAllowsSaysNothing) {
    // False is wrapped in one to eight QDBusVariant layers and passed through the portal's
    // unwrapping. The reading is expected to give true only while the depth is at most
    // SettingsPortal::maximumWrapping, and nothing beyond it.
    for (int depth = 1; depth <= 8; ++depth) {
        QVariant value = false;
        for (int wrapping = 0; wrapping < depth; ++wrapping)
            value = QVariant::fromValue(QDBusVariant(value));
        const auto given = SettingsPortal::unwrapped(value);
        EXPECT_EQ(MotionPreference::reducesMotion("org.gnome.desktop.interface", "enable-animations", given),
                  depth <= SettingsPortal::maximumWrapping ? std::optional<bool>(true) : std::nullopt)
            << depth;
    }
}

class SetupClockTest : public SetupWindowFixture {};

// Each settle lets the window's new visibility reach the clock before it is checked.
TEST_F(SetupClockTest, ThePicturesStopWhileTheDesktopHasTheWindowMinimised) {
    auto& view = shown();
    settle();
    ASSERT_TRUE(window->clock());
    EXPECT_TRUE(window->clock()->isRunning());
    view.showMinimized();
    settle();
    EXPECT_EQ(view.visibility(), QWindow::Minimized);
    EXPECT_FALSE(window->clock()->isRunning());
    view.showNormal();
    settle();
    EXPECT_TRUE(window->clock()->isRunning());
}

TEST_F(SetupClockTest, ThePicturesStopWhileAnotherWindowHasTheFocus) {
    auto& view = shown();
    settle();
    // Each state is checked only after waiting for the activation to land, since activation is
    // asked for and not done at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_TRUE(window->clock()->isRunning());
    // A second bare window, shown and activated, takes the focus from the setup window.
    QWindow other;
    other.resize(120, 80);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(window->clock()->isRunning());
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_TRUE(window->clock()->isRunning());
}

// The first enrollment gives its user's picture and then its organization's. The second enrollment
// gets no user picture here, so only its organization's picture follows.
TEST(ArtworkPrefetchTest, EachUsersPictureThenItsOrganizationsInOrder) {
    auto acme = sampleEnrollment("d1", "Acme");
    acme.user.avatarURL = boost::urls::url("https://velto.example/u/ana.png");
    acme.organization.avatarURL = boost::urls::url("https://velto.example/o/acme.png");
    auto globex = sampleEnrollment("d2", "Globex");
    globex.organization.avatarURL = boost::urls::url("https://velto.example/o/globex.png");
    EXPECT_EQ(ArtworkPrefetch::addresses({acme, globex}),
              (std::vector<std::string>{"https://velto.example/u/ana.png", "https://velto.example/o/acme.png",
                                        "https://velto.example/o/globex.png"}));
}

} // namespace
} // namespace velto::testing
