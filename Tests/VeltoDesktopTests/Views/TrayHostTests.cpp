#include "VeltoDesktop/Views/SystemTrayDetection.hpp"

#include <QDBusConnectionInterface>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ChildProcess.hpp"
#include "PanelFixture.hpp"
#include "StandInWatcher.hpp"
#include "VirtualDisplay.hpp"

namespace velto::testing {
namespace {

/// The tray chosen by our own checks on a private session bus, where a stand-in watcher takes the
/// StatusNotifierWatcher's name only after the application has started.
class TrayHostTest : public PanelFixture {
protected:
    // Skips rather than fails where dbus-daemon cannot be started. The daemon prints its address
    // as its first line, and both named connections join that bus.
    void SetUp() override {
        PanelFixture::SetUp();
        try {
            daemon = std::make_unique<ChildProcess>(
                "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        } catch (const std::exception&) {
            GTEST_SKIP() << "no dbus-daemon here";
        }
        // Waits up to 10 seconds for the address line.
        auto printed = daemon->readLine(std::chrono::seconds(10));
        ASSERT_TRUE(printed) << "the private bus did not start";
        address = *printed;
        application =
            QDBusConnection::connectToBus(QString::fromStdString(address), "velto-tray-application");
        watcher = QDBusConnection::connectToBus(QString::fromStdString(address), "velto-tray-watcher");
        ASSERT_TRUE(application.isConnected());
        ASSERT_TRUE(watcher.isConnected());
    }

    void TearDown() override {
        // The fixture's own teardown runs before the connections close and the daemon is released.
        PanelFixture::TearDown();
        QDBusConnection::disconnectFromBus("velto-tray-application");
        QDBusConnection::disconnectFromBus("velto-tray-watcher");
        daemon.reset();
    }

    std::unique_ptr<ChildProcess> daemon;
    std::string address;
    // Empty-named connections, replaced in SetUp.
    QDBusConnection application{QString()};
    QDBusConnection watcher{QString()};
};

/// The stand-in watcher served on the private bus from a thread of its own.
class ServedWatcher {
public:
    explicit ServedWatcher(QDBusConnection& bus) : bus_(bus) {
        stand->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, stand, &QObject::deleteLater);
        thread_.start();
    }
    ~ServedWatcher() {
        unserve();
        thread_.quit();
        thread_.wait();
    }
    /// The object at the watcher's path (`withObject`), then the watcher's name.
    bool serve(bool withObject) {
        // Without withObject, only the name is taken, so nothing stands behind the watcher's path.
        // Returns false if either registration fails.
        if (withObject &&
            !bus_.registerObject(SystemTrayDetection::watcherPath, stand,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
            return false;
        return bus_.registerService(SystemTrayDetection::watcherName);
    }
    void unserve() {
        bus_.unregisterService(SystemTrayDetection::watcherName);
        bus_.unregisterObject(SystemTrayDetection::watcherPath);
    }

    // Deleted through the thread's finished signal, not by this object.
    StandInWatcher* stand = new StandInWatcher;

private:
    QDBusConnection& bus_;
    QThread thread_;
};

TEST_F(TrayHostTest, AWatcherCountsAsATrayOnlyWithAHostRegistered) {
    struct Case {
        const char* what;
        bool hasName;
        bool hasObject;
        bool hostRegistered;
        bool isTray;
    };
    // Only a served name, with an object and a registered host, counts as a tray.
    const Case cases[] = {
        {"no watcher", false, false, false, false},
        {"a watcher without a host", true, true, false, false},
        {"a watcher with a host", true, true, true, true},
        {"the watcher's name with nothing at its path", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh watcher for each case; its destructor releases the name before the next case
        // starts.
        ServedWatcher served(watcher);
        // Set before serving, so the first query already sees it.
        served.stand->hostRegistered = c.hostRegistered;
        if (c.hasName) {
            ASSERT_TRUE(served.serve(c.hasObject));
        }
        // Built after the watcher is served, so it sees the case's state from the start.
        SystemTrayDetection chosen(application);
        EXPECT_EQ(chosen.hasWatcher(), c.isTray);
        EXPECT_EQ(chosen.hasHost(), c.isTray) << "offscreen has no X11 tray to fall back on";
    }
}

TEST_F(TrayHostTest, AWatcherThatAppearsLaterTakesTheWindowIntoTheTray) {
    auto systemTray = std::make_shared<SystemTrayDetection>(application);
    EXPECT_FALSE(systemTray->hasWatcher());
    // With no watcher, the status item falls back to a window panel that is shown.
    makeStatusItem(systemTray);
    settle();
    EXPECT_FALSE(statusItem->hasTray());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    EXPECT_TRUE(panel->isVisible());

    ServedWatcher served(watcher);
    served.stand->hostRegistered = false;
    ASSERT_TRUE(served.serve(true));
    // The watcher now exists but reports no registered host.
    statusItem->recheck();
    EXPECT_FALSE(statusItem->hasTray()) << "a watcher that nothing draws for is no tray yet";
    EXPECT_TRUE(panel->isVisible());

    served.stand->hostRegistered = true;
    // The name is followed as the bus announces it, and the host asked afresh: no first answer kept.
    for (int i = 0; i < 2000 && !systemTray->hasWatcher(); ++i)
        QTest::qWait(10);
    // The loop above polls for up to 2000 × 10 ms, which is 20 seconds.
    EXPECT_TRUE(systemTray->hasWatcher());
    statusItem->recheck();
    ASSERT_TRUE(statusItem->hasTray());
    EXPECT_FALSE(panel->isVisible());
    // The host is shown exactly once after the item has moved into the tray.
    EXPECT_EQ(host->shows, 1);
}

TEST_F(TrayHostTest, NoBusOrAnotherNameIsNoTray) {
    // A watcher under any other name does not count.
    ASSERT_TRUE(watcher.registerService("org.example.StatusNotifierWatcher"));
    EXPECT_FALSE(SystemTrayDetection(application).hasWatcher());
    // A connection built from an empty name is not connected, and no watcher is found on it.
    EXPECT_FALSE(SystemTrayDetection(QDBusConnection(QString())).hasWatcher());
}

// The offscreen platform has no tray: the icon is put up by a probe on an X server of its own, with
// the stand-in watcher on the private bus.
TEST_F(TrayHostTest, TheIconRegistersWithTheWatcherUnderXvfb) {
    if (!VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

    // Served on the test thread, so it answers only while that thread spins events, as the QTRY
    // wait does.
    StandInWatcher stand;
    ASSERT_TRUE(
        watcher.registerObject("/StatusNotifierWatcher", &stand,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(watcher.registerService(SystemTrayDetection::watcherName));

    // The probe joins the virtual X server with the xcb platform and the private bus, with leak
    // detection off.
    ChildProcess probe("env", {"DISPLAY=" + display.name(), "DBUS_SESSION_BUS_ADDRESS=" + address,
                               "QT_QPA_PLATFORM=xcb", "XDG_CURRENT_DESKTOP=", "ASAN_OPTIONS=detect_leaks=0",
                               VELTO_TRAY_PROBE});
    // The probe asks the watcher while it starts: answer it here until the item registers.
    QTRY_VERIFY_WITH_TIMEOUT(!stand.items().isEmpty(), 20000);
    // The probe prints "shown" once its icon is up.
    EXPECT_EQ(probe.readLine(std::chrono::seconds(5)), "shown");
    // The item registered under a bus name, and that name must still be owned while the probe
    // runs.
    auto reply = watcher.interface()->isServiceRegistered(stand.items().front());
    EXPECT_TRUE(reply.isValid() && reply.value()) << "the item is served by the probe";
    probe.terminate();
    watcher.unregisterObject("/StatusNotifierWatcher");
}

} // namespace
} // namespace velto::testing
