/*
 * Checks BarColoursWatch in two ways. First, its isPanelAppearance classification of xfconf
 * channel and property pairs. Second, its signals on a private dbus-daemon, where one connection
 * holds the watch and another sends xfconf PropertyChanged and portal SettingChanged signals. A
 * relevant change emits changing and starts the settle timer. A manual timer lets the test check
 * the timer's starts and duration and fire it to get settled. The test is skipped when no
 * dbus-daemon can be started.
 */
#include "VeltoDesktop/Desktop/BarColoursWatch.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include "ChildProcess.hpp"
#include "ManualSingleShotTimer.hpp"

namespace velto {
namespace {

// Only panel dark-mode, background-rgba and background-style (for any panel number) count, plus
// the xsettings theme name. Size, plugin ids, a plugin's background, icon theme and window-manager
// theme do not.
TEST(BarColoursWatchTest, OnlyChangesOfTheBarsLookCount) {
    const struct {
        const char* channel;
        const char* property;
        bool counts;
    } rows[] = {
        {"xfce4-panel", "/panels/dark-mode", true},
        {"xfce4-panel", "/panels/panel-1/background-rgba", true},
        {"xfce4-panel", "/panels/panel-12/background-style", true},
        {"xfce4-panel", "/panels/panel-1/size", false},
        {"xfce4-panel", "/panels/panel-1/plugin-ids", false},
        {"xfce4-panel", "/plugins/plugin-1/background-rgba", false},
        {"xsettings", "/Net/ThemeName", true},
        {"xsettings", "/Net/IconThemeName", false},
        {"xfwm4", "/general/theme", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BarColoursWatch::isPanelAppearance(row.channel, row.property), row.counts)
            << row.channel << " " << row.property;
}

// Over a bus of the test's own, as xfconf and the settings portal send them.
TEST(BarColoursWatchTest, AChangeIsToldAtOnceAndSettlesASecondAfterTheLast) {
    std::unique_ptr<testing::ChildProcess> daemon;
    try {
        daemon = std::make_unique<testing::ChildProcess>(
            "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
    } catch (const std::exception&) {
        // A ChildProcess that cannot start throws, and the test is skipped rather than failed.
        GTEST_SKIP() << "no dbus-daemon here";
    }
    // --print-address=1 makes the daemon write its bus address on stdout, read here with a
    // 10-second limit.
    const auto address = daemon->readLine(std::chrono::seconds(10));
    ASSERT_TRUE(address) << "the private bus did not start";
    {
        auto agent = QDBusConnection::connectToBus(QString::fromStdString(*address), "velto-bar-agent");
        auto desktop = QDBusConnection::connectToBus(QString::fromStdString(*address), "velto-bar-desktop");
        ASSERT_TRUE(agent.isConnected());
        ASSERT_TRUE(desktop.isConnected());
        // The shared state outlives the timer handed to the watch, so the test can still read
        // starts, duration and isRunning and call fire.
        auto timer = std::make_shared<testing::ManualSingleShotTimer::State>();
        BarColoursWatch watch(agent, std::make_unique<testing::ManualSingleShotTimer>(timer));
        QSignalSpy changing(&watch, &BarColoursWatch::changing);
        QSignalSpy settled(&watch, &BarColoursWatch::settled);
        const auto send = [&desktop](const char* path, const char* interface, const char* name,
                                     const QString& group, const QString& key) {
            auto signal = QDBusMessage::createSignal(path, interface, name);
            signal << group << key << QVariant::fromValue(QDBusVariant(false));
            ASSERT_TRUE(desktop.send(signal));
        };

        // The watch's match rules reach the bus in their own time: until then, what is sent is not
        // delivered to it.
        const auto heard = [&](const char* path, const char* interface, const char* name,
                               const QString& group, const QString& key) {
            changing.clear();
            // Resends up to 100 times with a 100 ms wait each, about 10 seconds in all, until a
            // changing signal arrives.
            for (int attempt = 0; attempt < 100 && changing.isEmpty(); ++attempt) {
                send(path, interface, name, group, key);
                changing.wait(100);
            }
            return !changing.isEmpty();
        };
        // Both sources are confirmed as heard before the measured part, so later counts do not
        // depend on when the match rules arrived.
        ASSERT_TRUE(
            heard("/org/xfce/Xfconf", "org.xfce.Xfconf", "PropertyChanged", "xsettings", "/Net/ThemeName"));
        ASSERT_TRUE(heard("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                          "SettingChanged", "org.freedesktop.appearance", "color-scheme"));
        // Clears what the priming sends caused, so the counts below start from zero.
        changing.clear();
        timer->starts = 0;

        // A change of no concern, then one of concern: the signals come in order.
        send("/org/xfce/Xfconf", "org.xfce.Xfconf", "PropertyChanged", "xfce4-panel", "/panels/panel-1/size");
        // Signals from one sender arrive in order, so once this one is heard the size change
        // before it has already been handled.
        send("/org/xfce/Xfconf", "org.xfce.Xfconf", "PropertyChanged", "xfce4-panel", "/panels/dark-mode");
        ASSERT_TRUE(changing.wait(10000));
        EXPECT_EQ(changing.count(), 1);
        EXPECT_EQ(settled.count(), 0);
        // The first relevant change starts the settle timer, and settled waits for it.
        EXPECT_TRUE(timer->isRunning);
        EXPECT_EQ(timer->duration, BarColoursWatch::settle);

        // Another before it settles starts the settling again.
        send("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
             "org.freedesktop.appearance", "accent-color");
        send("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
             "org.freedesktop.appearance", "color-scheme");
        ASSERT_TRUE(changing.wait(10000));
        // The count of 2 expects the portal pair to add one signal to the one from dark-mode.
        EXPECT_EQ(changing.count(), 2);
        // A second start means the change restarted settling instead of emitting settled.
        EXPECT_EQ(timer->starts, 2);
        // Firing the manual timer takes the place of the settle time passing, and settled is
        // emitted once.
        timer->fire();
        EXPECT_EQ(settled.count(), 1);
    }
    QDBusConnection::disconnectFromBus("velto-bar-agent");
    QDBusConnection::disconnectFromBus("velto-bar-desktop");
}

} // namespace
} // namespace velto
