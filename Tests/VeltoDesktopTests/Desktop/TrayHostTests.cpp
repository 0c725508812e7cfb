#include "VeltoDesktop/Desktop/StatusNotifierItem.hpp"
#include "VeltoDesktop/Desktop/StatusNotifierItemHost.hpp"
#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"
#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <xcb/xcb.h>

#include "ChildProcess.hpp"
#include "ManualSingleShotTimer.hpp"
#include "PanelFixture.hpp"
#include "StandInWatcher.hpp"
#include "VirtualDisplay.hpp"

namespace velto::testing {
namespace {

/// The tray chosen by our own checks on a private session bus, where a stand-in watcher takes the
/// StatusNotifierWatcher's name only after the application has started.
class TrayHostTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        try {
            daemon = std::make_unique<ChildProcess>(
                "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        } catch (const std::exception&) {
            GTEST_SKIP() << "no dbus-daemon here";
        }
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
        PanelFixture::TearDown();
        QDBusConnection::disconnectFromBus("velto-tray-application");
        QDBusConnection::disconnectFromBus("velto-tray-watcher");
        daemon.reset();
    }

    std::unique_ptr<ChildProcess> daemon;
    std::string address;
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
    const Case cases[] = {
        {"no watcher", false, false, false, false},
        {"a watcher without a host", true, true, false, false},
        {"a watcher with a host", true, true, true, true},
        {"the watcher's name with nothing at its path", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServedWatcher served(watcher);
        served.stand->hostRegistered = c.hostRegistered;
        if (c.hasName) {
            ASSERT_TRUE(served.serve(c.hasObject));
        }
        SystemTrayDetection chosen(application);
        EXPECT_EQ(chosen.hasWatcher(), c.isTray);
        EXPECT_EQ(chosen.hasHost(), c.isTray) << "offscreen has no X11 tray to fall back on";
    }
}

TEST_F(TrayHostTest, AWatcherThatAppearsLaterTakesTheWindowIntoTheTray) {
    auto systemTray = std::make_shared<SystemTrayDetection>(application);
    EXPECT_FALSE(systemTray->hasWatcher());
    makeStatusItem(systemTray);
    settle();
    EXPECT_FALSE(statusItem->hasTray());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    EXPECT_TRUE(panel->isVisible());

    ServedWatcher served(watcher);
    served.stand->hostRegistered = false;
    ASSERT_TRUE(served.serve(true));
    statusItem->recheck();
    EXPECT_FALSE(statusItem->hasTray()) << "a watcher that nothing draws for is no tray yet";
    EXPECT_TRUE(panel->isVisible());

    served.stand->hostRegistered = true;
    // The name is followed as the bus announces it, and the host asked afresh: no first answer kept.
    for (int i = 0; i < 2000 && !systemTray->hasWatcher(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(systemTray->hasWatcher());
    statusItem->recheck();
    ASSERT_TRUE(statusItem->hasTray());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(host->shows, 1);
}

/// Asks the item over the bus as a host would, without blocking this thread, which serves the item.
QDBusMessage askItem(QDBusConnection& bus, const QString& service, const QString& interface,
                     const QString& method, const QVariantList& arguments) {
    auto call = QDBusMessage::createMethodCall(service, StatusNotifierItem::path, interface, method);
    call.setArguments(arguments);
    auto pending = bus.asyncCall(call);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 20000))
        return {};
    return pending.reply();
}

QVariant itemProperty(QDBusConnection& bus, const QString& service, const char* name) {
    auto reply =
        askItem(bus, service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ADD_FAILURE() << name << ": " << reply.errorName().toStdString() << " "
                      << reply.errorMessage().toStdString();
        return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
}

template <typename T> T demarshalled(const QVariant& value) {
    T out{};
    value.value<QDBusArgument>() >> out;
    return out;
}

// What a host reads of the item, over the bus as a host reads it: the state in the panel's words as its
// title and tooltip, the status that asks for attention, the themed name and the pictures of 1x and 2x
// bars; and what it hands back: clicks, the activation token of the window a click opens.
TEST_F(TrayHostTest, TheItemSaysItsStateToTheHostInThePanelsWords) {
    using State = StatusIconPresentation::State;
    ServedWatcher served(watcher);
    ASSERT_TRUE(served.serve(true));
    StatusNotifierItemHost item(application, QStringLiteral("/home/ana/.local/share/icons"));
    int clicks = 0;
    QObject::connect(&item, &StatusItemHost::activated, [&clicks] { ++clicks; });
    auto reader = QDBusConnection::connectToBus(QString::fromStdString(address), "velto-tray-reader");
    QStringList statuses;
    StatusSpy spy;
    QObject::connect(&spy, &StatusSpy::status, [&statuses](const QString& status) { statuses << status; });
    ASSERT_TRUE(reader.connect(item.serviceName(), StatusNotifierItem::path, "org.kde.StatusNotifierItem",
                               "NewStatus", &spy, SLOT(newStatus(QString))));

    BrandArtwork artwork;
    const StatusIconPresentation paused(State::paused);
    item.setNeedsAttention(paused.needsAttention);
    item.show(paused.icon(artwork, std::nullopt), QString::fromStdString(paused.label));
    QTRY_VERIFY_WITH_TIMEOUT(served.stand->items().contains(item.serviceName()), 10000);

    const auto service = item.serviceName();
    EXPECT_EQ(itemProperty(reader, service, "Title").toString(), "Velto, paused");
    EXPECT_EQ(itemProperty(reader, service, "Status").toString(), "Active");
    EXPECT_EQ(itemProperty(reader, service, "Category").toString(), "ApplicationStatus");
    EXPECT_EQ(itemProperty(reader, service, "IconName").toString(), "velto-paused-symbolic");
    EXPECT_EQ(itemProperty(reader, service, "IconThemePath").toString(), "/home/ana/.local/share/icons");
    EXPECT_EQ(itemProperty(reader, service, "ItemIsMenu").toBool(), false);
    const auto toolTip = demarshalled<StatusNotifierToolTip>(itemProperty(reader, service, "ToolTip"));
    EXPECT_EQ(toolTip.title, "Velto, paused");
    const auto pictures = demarshalled<StatusNotifierPixmaps>(itemProperty(reader, service, "IconPixmap"));
    std::vector<int> sides;
    for (const auto& picture : pictures) {
        EXPECT_EQ(picture.width, picture.height);
        ASSERT_EQ(picture.argb.size(), picture.width * picture.height * 4);
        sides.push_back(picture.width);
        if (picture.width != 22)
            continue;
        // ARGB in network byte order: alpha first.
        const auto drawn = paused.icon(artwork, std::nullopt)
                               .pixmap(QSize(22, 22), 1.0)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        for (int pixel = 0; pixel < 22 * 22; ++pixel) {
            const auto expected = drawn.pixel(pixel % 22, pixel / 22);
            const auto* bytes = reinterpret_cast<const uchar*>(picture.argb.constData()) + 4 * pixel;
            ASSERT_EQ(bytes[0], qAlpha(expected)) << pixel;
            ASSERT_EQ(bytes[1], qRed(expected)) << pixel;
            ASSERT_EQ(bytes[3], qBlue(expected)) << pixel;
        }
    }
    EXPECT_EQ(sides, (std::vector<int>{16, 22, 24, 32, 44, 48, 64}))
        << "the sizes of bars at a scale of 1 and 2";

    const StatusIconPresentation attention(State::needsAttention);
    item.setNeedsAttention(attention.needsAttention);
    item.show(attention.icon(artwork, std::nullopt), QString::fromStdString(attention.label));
    EXPECT_EQ(itemProperty(reader, service, "Status").toString(), "NeedsAttention");
    EXPECT_EQ(itemProperty(reader, service, "Title").toString(), "Velto, needs attention");
    EXPECT_EQ(itemProperty(reader, service, "AttentionIconName").toString(), "velto-attention-symbolic");
    QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{"NeedsAttention"}, 10000);

    // A Wayland host hands the token of its click first; the panel the click opens takes it.
    WindowActivation::reset();
    askItem(reader, service, "org.kde.StatusNotifierItem", "ProvideXdgActivationToken",
            {QStringLiteral("sni-token")});
    askItem(reader, service, "org.kde.StatusNotifierItem", "Activate", {12, 34});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(WindowActivation::take(), (ActivationToken{"sni-token", ""}));
    askItem(reader, service, "org.kde.StatusNotifierItem", "ContextMenu", {12, 34});
    EXPECT_EQ(clicks, 2) << "either button";
    // Any peer on the bus may call: what is no token is dropped.
    for (const auto& foreign : {QString(), QStringLiteral("two words"), QStringLiteral("line\nfeed"),
                                QString(int(ActivationToken::maximumLength) + 1, QLatin1Char('t'))}) {
        askItem(reader, service, "org.kde.StatusNotifierItem", "ProvideXdgActivationToken", {foreign});
        askItem(reader, service, "org.kde.StatusNotifierItem", "Activate", {12, 34});
        EXPECT_EQ(WindowActivation::take(), std::nullopt) << foreign.size();
    }
    // Only the interface's signals are on the bus: nothing of the item's own.
    const auto description = askItem(reader, service, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                     QStringLiteral("Introspect"), {})
                                 .arguments()
                                 .value(0)
                                 .toString();
    for (const char* signal : {"NewTitle", "NewIcon", "NewAttentionIcon", "NewToolTip", "NewStatus"})
        EXPECT_TRUE(description.contains(QStringLiteral("<signal name=\"%1\"").arg(QLatin1String(signal))))
            << signal;
    EXPECT_FALSE(description.contains(QStringLiteral("activated"))) << description.toStdString();

    // The watcher restarts (the bar was restarted): the item registers again.
    served.unserve();
    served.stand->clear();
    ASSERT_TRUE(served.serve(true));
    QTRY_VERIFY_WITH_TIMEOUT(served.stand->items().contains(service), 10000);
    QDBusConnection::disconnectFromBus("velto-tray-reader");
}

// Every program of the user's can call the item. The host hands the token of its click just before the
// click, on its own connection: the token counts for that peer's next click alone, and a click's token
// never takes the place of the one a later start brought, whose launch would end with it.
TEST_F(TrayHostTest, AClicksTokenCountsOnlyForItsOwnPeersClickAndNeverDisplacesAStartsToken) {
    StatusNotifierItemHost item(application);
    const auto service = item.serviceName();
    auto tray = QDBusConnection::connectToBus(QString::fromStdString(address), "velto-tray-host");
    auto other = QDBusConnection::connectToBus(QString::fromStdString(address), "velto-tray-other");
    ASSERT_TRUE(tray.isConnected() && other.isConnected());
    ASSERT_NE(tray.baseService(), other.baseService());
    const auto call = [&service](QDBusConnection& peer, const char* method, const QVariantList& arguments) {
        const auto reply =
            askItem(peer, service, "org.kde.StatusNotifierItem", QString::fromLatin1(method), arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method;
    };
    const auto provide = [&call](QDBusConnection& peer, const char* token) {
        call(peer, "ProvideXdgActivationToken", {QString::fromLatin1(token)});
    };
    const auto click = [&call](QDBusConnection& peer) { call(peer, "Activate", {12, 34}); };

    const auto fixed = std::chrono::steady_clock::now();
    std::vector<ActivationToken> ended;
    const auto fresh = [&] {
        ended.clear();
        WindowActivation::reset(
            [fixed] { return fixed; },
            std::make_unique<ManualSingleShotTimer>(std::make_shared<ManualSingleShotTimer::State>()),
            [&ended](const ActivationToken& token) { ended.push_back(token); });
    };

    {
        SCOPED_TRACE("another peer clicks between the host's token and its click");
        fresh();
        provide(tray, "host-token-1");
        click(other);
        EXPECT_EQ(WindowActivation::take(), std::nullopt) << "the other peer's click takes no token";
        click(tray);
        EXPECT_EQ(WindowActivation::take(), (ActivationToken{"host-token-1", ""}));
    }
    {
        SCOPED_TRACE("another peer hands a token between the host's and its click");
        fresh();
        provide(tray, "host-token-2");
        provide(other, "other-token");
        click(tray);
        EXPECT_EQ(WindowActivation::take(), (ActivationToken{"host-token-2", ""}));
    }
    {
        SCOPED_TRACE("the host's next call is no click");
        fresh();
        provide(tray, "host-token-3");
        call(tray, "Scroll", {1, QStringLiteral("vertical")});
        click(tray);
        EXPECT_EQ(WindowActivation::take(), std::nullopt) << "a token is for the click that follows it";
    }
    {
        SCOPED_TRACE("a later start's token waits for its window");
        fresh();
        WindowActivation::offer({"start-token", "launcher-1-host-velto_TIME77"});
        provide(tray, "host-token-4");
        click(tray);
        EXPECT_TRUE(ended.empty()) << "the start's launch goes on";
        EXPECT_EQ(WindowActivation::take(), (ActivationToken{"start-token", "launcher-1-host-velto_TIME77"}));
    }
    {
        SCOPED_TRACE("a click whose token no window took, then another click");
        fresh();
        provide(tray, "host-token-5");
        click(tray);
        provide(tray, "host-token-6");
        click(tray);
        EXPECT_EQ(WindowActivation::take(), (ActivationToken{"host-token-6", ""})) << "the newest click's";
    }
    WindowActivation::reset();
    QDBusConnection::disconnectFromBus("velto-tray-host");
    QDBusConnection::disconnectFromBus("velto-tray-other");
}

TEST_F(TrayHostTest, NoBusOrAnotherNameIsNoTray) {
    ASSERT_TRUE(watcher.registerService("org.example.StatusNotifierWatcher"));
    EXPECT_FALSE(SystemTrayDetection(application).hasWatcher());
    EXPECT_FALSE(SystemTrayDetection(QDBusConnection(QString())).hasWatcher());
}

// The offscreen platform has no tray: the icon is put up by a probe on an X server of its own, with
// the stand-in watcher on the private bus.
TEST_F(TrayHostTest, TheIconRegistersWithTheWatcherUnderXvfb) {
    if (!VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

    StandInWatcher stand;
    ASSERT_TRUE(
        watcher.registerObject("/StatusNotifierWatcher", &stand,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(watcher.registerService(SystemTrayDetection::watcherName));

    ChildProcess probe("env", {"DISPLAY=" + display.name(), "DBUS_SESSION_BUS_ADDRESS=" + address,
                               "QT_QPA_PLATFORM=xcb", "XDG_CURRENT_DESKTOP=", "ASAN_OPTIONS=detect_leaks=0",
                               VELTO_TRAY_PROBE});
    // The probe asks the watcher while it starts: answer it here until the item registers.
    QTRY_VERIFY_WITH_TIMEOUT(!stand.items().isEmpty(), 20000);
    EXPECT_EQ(probe.readLine(std::chrono::seconds(5)), "shown");
    auto reply = watcher.interface()->isServiceRegistered(stand.items().front());
    EXPECT_TRUE(reply.isValid() && reply.value()) << "the item is served by the probe";
    probe.terminate();
    watcher.unregisterObject("/StatusNotifierWatcher");
}

/// An XEmbed tray's panel on one screen of an X server: its window owns that screen's tray selection.
class ScreenTray {
public:
    ScreenTray(const std::string& display, int screenNumber) : x_(xcb_connect(display.c_str(), nullptr)) {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(x_));
        for (int index = 0; index < screenNumber && screens.rem > 0; ++index)
            xcb_screen_next(&screens);
        const auto window = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
        auto* reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
        xcb_set_selection_owner(x_, window, reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE),
                                XCB_CURRENT_TIME);
        std::free(reply);
        // Taken once the server answers.
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }
    ~ScreenTray() { xcb_disconnect(x_); }
    ScreenTray(const ScreenTray&) = delete;
    ScreenTray& operator=(const ScreenTray&) = delete;

private:
    xcb_connection_t* x_;
};

// One tray per screen: an application on the display's second screen puts its icon in that screen's tray,
// and takes the first screen's for none, as the tray's watch (which gives the icon its ink) does.
TEST_F(TrayHostTest, OnTheDisplaysSecondScreenOnlyThatScreensTrayCounts) {
    if (!VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    VirtualDisplay display(std::vector<std::string>{"640x480x24", "640x480x24"});
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    struct Case {
        const char* what;
        std::vector<int> trays;
        std::string said;
    };
    const Case cases[] = {
        {"only the first screen has a tray", {0}, "no tray"},
        {"the second screen has one", {1}, "shown"},
        {"both have one", {0, 1}, "shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ScreenTray>> trays;
        for (int screen : c.trays)
            trays.push_back(std::make_unique<ScreenTray>(display.name(), screen));
        // The private bus has no watcher: the X11 tray alone decides.
        ChildProcess probe("env", {"DISPLAY=" + display.name() + ".1", "DBUS_SESSION_BUS_ADDRESS=" + address,
                                   "QT_QPA_PLATFORM=xcb",
                                   "XDG_CURRENT_DESKTOP=", "ASAN_OPTIONS=detect_leaks=0", VELTO_TRAY_PROBE});
        EXPECT_EQ(probe.readLine(std::chrono::seconds(20)), c.said);
        probe.terminate();
    }
}

} // namespace
} // namespace velto::testing
