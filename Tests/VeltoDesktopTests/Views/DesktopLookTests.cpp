// The views' text sizes and palette, following the desktop while the agent runs: Qt's application font
// and palette, and the settings portal on a private bus as a desktop changes its settings.
#include "VeltoDesktop/System/DesktopAppearance.hpp"
#include "VeltoDesktop/Views/ColorContrast.hpp"
#include "VeltoDesktop/Views/DesktopLook.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include "ApplicationLook.hpp"
#include "ChildProcess.hpp"

namespace velto::testing {
namespace {

TEST(TextSizesTest, EachRoleScalesWithTheDesktopsBodyText) {
    struct Case {
        double body;
        std::array<int, 7> sizes; // caption, callout, body, large, title floor, tile, title
        double room;
    };
    // As the cases show, body is held between 11 and 52 pixels, room is body/13 held between 1 and
    // 4, and the other roles scale from the unrounded body: title at 13.33 is 13.33 × 30 / 13 ≈
    // 30.8, which gives 31.
    const Case cases[] = {
        {13, {11, 12, 13, 15, 18, 20, 30}, 1.0},           {13.33, {11, 12, 13, 15, 18, 21, 31}, 13.33 / 13},
        {14.67, {12, 14, 15, 17, 20, 23, 34}, 14.67 / 13}, {26, {22, 24, 26, 30, 36, 40, 60}, 2.0},
        {12, {11, 11, 12, 14, 17, 18, 28}, 1.0},           {9, {11, 11, 11, 11, 12, 14, 21}, 1.0},
        {200, {44, 48, 52, 60, 72, 80, 120}, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TextSizes sizes;
        sizes.setBody(c.body);
        EXPECT_EQ((std::array<int, 7>{sizes.caption(), sizes.callout(), sizes.body(), sizes.large(),
                                      sizes.titleFloor(), sizes.tile(), sizes.title()}),
                  c.sizes);
        EXPECT_NEAR(sizes.room(), c.room, 0.001) << "columns never narrow";
    }
    // 10 points at 96 dpi are 10 × 96 / 72 = 40/3 pixels; a font set in pixels gives its pixel
    // size whatever the dpi.
    EXPECT_DOUBLE_EQ(TextSizes::pixelsOf(QFont(QStringLiteral("Sans"), 10), 96), 40.0 / 3);
    QFont pixels;
    pixels.setPixelSize(20);
    EXPECT_DOUBLE_EQ(TextSizes::pixelsOf(pixels, 120), 20);
}

TEST(TextSizesTest, TellsAChangeOnlyWhenTheSizesChange) {
    TextSizes sizes;
    QSignalSpy changed(&sizes, &TextSizes::changed);
    sizes.setBody(13);
    // 13 equals the starting body and NaN is ignored, so neither call emits changed.
    sizes.setBody(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(changed.count(), 0);
    sizes.setBody(20);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sizes.body(), 20);
}

TEST(DesktopLookTest, FollowsTheApplicationsFontAndPaletteAsTheyChange) {
    DesktopLook look;
    EXPECT_EQ(look.textSizes().body(), 13) << "the tests' 13-pixel font";
    QSignalSpy sizes(&look.textSizes(), &TextSizes::changed);
    {
        // 19.5 × 96 / 72 = 26 pixels, the table's row for a body of 26, whose caption is 22.
        ApplicationFont larger(19.5);
        EXPECT_EQ(look.textSizes().body(), 26);
        EXPECT_EQ(look.textSizes().caption(), 22);
    }
    EXPECT_EQ(look.textSizes().body(), 13);
    // One change when the larger font is applied and one when it is removed.
    EXPECT_EQ(sizes.count(), 2);

    const auto lightWindow = look.palette().window();
    QSignalSpy colours(&look.palette(), &ViewPalette::changed);
    {
        ApplicationPalette dark(darkDesktopPalette());
        EXPECT_EQ(look.palette().window(), QColor(0x2a, 0x2e, 0x32));
        // Even on the dark palette, secondary text keeps at least textContrast against the window.
        EXPECT_GE(ColorContrast::against(look.palette().secondary(), look.palette().window()),
                  ViewPalette::textContrast);
    }
    EXPECT_EQ(look.palette().window(), lightWindow);
    EXPECT_EQ(colours.count(), 2);
}

/// Stands in for the desktop's settings portal: answers Read from its table and tells each change as
/// the portal does.
class StandInPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit StandInPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Succeeds only if both the object at path and the portal's service name are registered.
    bool serve() {
        return bus_.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    /// Changes a setting and says so.
    void change(const QString& group, const QString& key, const QVariant& value) {
        // Settings are keyed by group and key joined with one space, the same form Read looks up.
        settings[group + QLatin1Char(' ') + key] = value;
        auto signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                 QStringLiteral("SettingChanged"));
        // SettingChanged carries the value wrapped in a single variant.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    QHash<QString, QVariant> settings;

public Q_SLOTS:
    // Because the calling message is the last parameter, the slot can mark the reply as delayed
    // and send a NotFound error; the returned empty value is then never sent.
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        const auto found = settings.find(group + QLatin1Char(' ') + key);
        if (found == settings.end()) {
            message.setDelayedReply(true);
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("no such setting")));
            return {};
        }
        // Read wraps the value once more than SettingChanged.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

private:
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    QDBusConnection bus_;
};

class DesktopLookPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            daemon = std::make_unique<ChildProcess>(
                "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        } catch (const std::exception&) {
            GTEST_SKIP() << "no dbus-daemon here";
        }
        const auto address = daemon->readLine(std::chrono::seconds(10));
        ASSERT_TRUE(address) << "the private bus did not start";
        application =
            QDBusConnection::connectToBus(QString::fromStdString(*address), "velto-look-application");
        desktop = QDBusConnection::connectToBus(QString::fromStdString(*address), "velto-look-portal");
        ASSERT_TRUE(application.isConnected());
        ASSERT_TRUE(desktop.isConnected());
        portal = std::make_unique<StandInPortal>(desktop);
    }
    // The portal goes before its connection, and both connections close before the daemon is
    // stopped.
    void TearDown() override {
        portal.reset();
        QDBusConnection::disconnectFromBus("velto-look-application");
        QDBusConnection::disconnectFromBus("velto-look-portal");
        daemon.reset();
    }

    std::unique_ptr<ChildProcess> daemon;
    // Placeholder connections, replaced in SetUp.
    QDBusConnection application{QString()};
    QDBusConnection desktop{QString()};
    std::unique_ptr<StandInPortal> portal;
};

TEST_F(DesktopLookPortalTest, ADarkSchemeMoreContrastAndALargerFontChosenWhileRunningAreFollowed) {
    // The desktop prefers dark from the start, and its font is GNOME's 11 points.
    portal->settings["org.freedesktop.appearance color-scheme"] = 1u;
    portal->settings["org.gnome.desktop.interface font-name"] = QStringLiteral("Cantarell 11");
    ASSERT_TRUE(portal->serve());
    DesktopAppearance appearance(application);
    DesktopLook look(&appearance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return look.textSizes().body() == 15; }))
        << "11 points are 14.67 pixels; the read answers come in the background";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !look.palette().isHighContrast() && ColorContrast::luminance(look.palette().window()) < 0.05;
    })) << "the tests' light palette gives way to a dark one";
    const auto darkWindow = look.palette().window();

    QSignalSpy colours(&look.palette(), &ViewPalette::changed);
    portal->change("org.freedesktop.appearance", "color-scheme", 2u);
    // Waits up to 5 seconds for the palette's changed signal.
    ASSERT_TRUE(colours.wait(5000));
    EXPECT_NE(look.palette().window(), darkWindow);
    EXPECT_GT(ColorContrast::luminance(look.palette().window()), 0.5) << "light again";

    // Turning on high contrast gives black ink on a white window; choosing dark afterwards swaps
    // these to white on black.
    portal->change("org.gnome.desktop.a11y.interface", "high-contrast", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return look.palette().isHighContrast(); }));
    EXPECT_EQ(look.palette().window(), QColor(Qt::white));
    EXPECT_EQ(look.palette().ink(), QColor(Qt::black));
    portal->change("org.freedesktop.appearance", "color-scheme", 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return look.palette().window() == QColor(Qt::black); }))
        << "a dark scheme with more contrast: white on black";
    EXPECT_EQ(look.palette().ink(), QColor(Qt::white));

    QSignalSpy sizes(&look.textSizes(), &TextSizes::changed);
    portal->change("org.gnome.desktop.interface", "font-name", QStringLiteral("Cantarell 22"));
    ASSERT_TRUE(sizes.wait(5000));
    EXPECT_EQ(look.textSizes().body(), 29) << "22 points are 29.3 pixels";
    // 29.33 × 11 / 13 ≈ 24.8, which rounds to a caption of 25.
    EXPECT_EQ(look.textSizes().caption(), 25);
}

TEST(DesktopLookTest, WithoutAPortalQtsPaletteAndFontStand) {
    // A named connection that was never connected gives DesktopAppearance no portal, so Qt's
    // palette and the 13-pixel font stay in place.
    const QDBusConnection noBus(QStringLiteral("velto-no-bus"));
    DesktopAppearance appearance(noBus);
    DesktopLook look(&appearance);
    const ViewPalette plain(QGuiApplication::palette());
    EXPECT_EQ(look.palette().window(), plain.window());
    EXPECT_EQ(look.palette().ink(), plain.ink());
    EXPECT_EQ(look.textSizes().body(), 13);
}

} // namespace
} // namespace velto::testing

#include "DesktopLookTests.moc"
