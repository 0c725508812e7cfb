#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Desktop/WindowFront.hpp"
#include "VeltoDesktop/Desktop/X11StartupNotification.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

#include "ChildProcess.hpp"
#include "ManualSingleShotTimer.hpp"
#include "ScopedEnvironmentVariable.hpp"
#include "VirtualDisplay.hpp"

namespace velto {
namespace {

class WindowActivationTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void TearDown() override { WindowActivation::reset(); }

    /// Nothing waits, nothing was dropped.
    void restart() {
        dropped.clear();
        WindowActivation::reset([this] { return now; },
                                std::make_unique<testing::ManualSingleShotTimer>(expiry),
                                [this](const ActivationToken& token) { dropped.push_back(token); });
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::shared_ptr<testing::ManualSingleShotTimer::State> expiry =
        std::make_shared<testing::ManualSingleShotTimer::State>();
    /// The tokens whose launches were ended.
    std::vector<ActivationToken> dropped;
};

TEST_F(WindowActivationTest, TheNextWindowTakesTheNewestTokenOnceAndOnlyWhileItIsThisStartsOwn) {
    EXPECT_EQ(WindowActivation::take(), std::nullopt);
    WindowActivation::offer({"first", ""});
    WindowActivation::offer({"", "second_TIME2"});
    WindowActivation::offer({});
    EXPECT_EQ(WindowActivation::take(), (ActivationToken{"", "second_TIME2"})) << "the newest start's";
    EXPECT_EQ(WindowActivation::take(), std::nullopt) << "taken once";

    WindowActivation::offer({"ignored-link", ""});
    now += WindowActivation::lifetime;
    WindowActivation::offer({"", ""});
    EXPECT_EQ(WindowActivation::take(), (ActivationToken{"ignored-link", ""})) << "the last moment";
    WindowActivation::offer({"ignored-link", ""});
    now += WindowActivation::lifetime + std::chrono::milliseconds(1);
    EXPECT_EQ(WindowActivation::take(), std::nullopt) << "a token no window took in time is gone";
}

// A launcher's busy feedback runs until the launch is ended: by the window that takes its token, or here,
// when no window will.
TEST_F(WindowActivationTest, ATokenNoWindowTakesIsDroppedAndItsLaunchEnded) {
    WindowActivation::offer({"", "replaced_TIME1"});
    WindowActivation::offer({"", "newer_TIME2"});
    EXPECT_EQ(dropped, (std::vector<ActivationToken>{{"", "replaced_TIME1"}}))
        << "replaced by a newer start's";
    EXPECT_EQ(WindowActivation::take(), (ActivationToken{"", "newer_TIME2"}));
    EXPECT_FALSE(expiry->isRunning) << "a token taken is not ended here: its window does that";

    dropped.clear();
    WindowActivation::offer({"", "ignored_TIME3"});
    ASSERT_TRUE(expiry->isRunning);
    EXPECT_EQ(expiry->duration, std::chrono::milliseconds(WindowActivation::lifetime));
    now += WindowActivation::lifetime;
    expiry->fire();
    EXPECT_EQ(dropped, (std::vector<ActivationToken>{{"", "ignored_TIME3"}})) << "its lifetime ran out";
    EXPECT_EQ(WindowActivation::take(), std::nullopt);

    struct Case {
        const char* what;
        bool promised;
        bool dropped;
    };
    for (const auto& c : {Case{"a start that brings no window", false, true},
                          Case{"a start whose window is on its way", true, false}}) {
        SCOPED_TRACE(c.what);
        dropped.clear();
        WindowActivation::offer({"wl-4", "start_TIME4"});
        if (c.promised)
            WindowActivation::promise();
        WindowActivation::settle();
        EXPECT_EQ(dropped.size(), c.dropped ? 1u : 0u);
        EXPECT_EQ(WindowActivation::take().has_value(), !c.dropped);
    }

    // A promise is for the token that waits, not for one that comes later.
    dropped.clear();
    WindowActivation::promise();
    WindowActivation::offer({"", "later_TIME5"});
    WindowActivation::settle();
    EXPECT_EQ(dropped, (std::vector<ActivationToken>{{"", "later_TIME5"}}));
    // One asked for after its lifetime (its timer late) is dropped as it is found.
    dropped.clear();
    WindowActivation::offer({"", "late_TIME6"});
    now += WindowActivation::lifetime + std::chrono::milliseconds(1);
    EXPECT_EQ(WindowActivation::take(), std::nullopt);
    EXPECT_EQ(dropped, (std::vector<ActivationToken>{{"", "late_TIME6"}}));
}

// A tray click's token (its host's) is for the window the click opens, but a later start's still waits for
// the window its link brings up: a click never takes its place, nor ends its launch.
TEST_F(WindowActivationTest, AClicksTokenNeverTakesThePlaceOfAStartsThatStillWaits) {
    using Source = WindowActivation::Source;
    const ActivationToken start{"wl-start", "start_TIME8"};
    const ActivationToken click{"wl-click", ""};
    const ActivationToken newerClick{"wl-click-2", ""};
    struct Case {
        const char* what;
        std::vector<std::pair<ActivationToken, Source>> offers;
        std::chrono::seconds waited;
        ActivationToken taken;
        std::vector<ActivationToken> ended;
    };
    const Case cases[] = {
        {"a click after a start", {{start, Source::start}, {click, Source::click}}, {}, start, {}},
        {"a click after a click",
         {{click, Source::click}, {newerClick, Source::click}},
         {},
         newerClick,
         {click}},
        {"a start after a click", {{click, Source::click}, {start, Source::start}}, {}, start, {click}},
        {"a click once the start's lifetime is over",
         {{start, Source::start}},
         WindowActivation::lifetime + std::chrono::seconds(1),
         click,
         {start}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        for (const auto& [token, source] : c.offers)
            WindowActivation::offer(token, source);
        if (c.waited.count() > 0) {
            now += c.waited;
            WindowActivation::offer(click, Source::click);
        }
        EXPECT_EQ(WindowActivation::take(), c.taken);
        EXPECT_EQ(dropped, c.ended);
    }
}

// The token goes to the compositor itself (XdgActivation), never into the environment, which other
// threads read and every program the agent starts inherits; the offscreen platform here has no compositor.
TEST_F(WindowActivationTest, AWindowTakesTheTokenAndTheEnvironmentIsLeftAlone) {
    testing::ScopedEnvironmentVariable cleared(ActivationToken::xdgActivationVariable, nullptr);
    struct Case {
        const char* what;
        const char* platform;
        std::optional<ActivationToken> token;
    };
    const Case cases[] = {
        {"Wayland with a token", "wayland", ActivationToken{"wl-token-1", "id_TIME5"}},
        {"Wayland through its EGL plugin", "wayland-egl", ActivationToken{"wl-token-2", ""}},
        {"Wayland without a token", "wayland", std::nullopt},
        {"Wayland with only an X11 startup id", "wayland", ActivationToken{"", "id_TIME5"}},
        {"X11", "xcb", ActivationToken{"wl-token-3", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.token)
            WindowActivation::offer(*c.token);
        QWindow window;
        window.resize(40, 30);
        bringToFront(window, ShowAs::asItIs, QString::fromLatin1(c.platform));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(std::getenv(ActivationToken::xdgActivationVariable), nullptr);
        EXPECT_EQ(WindowActivation::take(), std::nullopt) << "the window took it";
    }
}

TEST(X11StartupNotificationTest, TheRemoveMessageQuotesWhatNeedsItAndTheLaunchTimeIsReadFromTheId) {
    EXPECT_EQ(X11StartupNotification::removeMessage("panel-1-host-velto_TIME12"),
              "remove: ID=panel-1-host-velto_TIME12");
    EXPECT_EQ(X11StartupNotification::removeMessage("a b\"c\\d"), "remove: ID=\"a b\\\"c\\\\d\"");
    struct Case {
        const char* id;
        std::optional<std::uint32_t> time;
    };
    for (const auto& c : std::vector<Case>{{"launcher-12-host-velto-0_TIME4242", 4242u},
                                           {"a_TIME1_TIME77", 77u},
                                           {"_TIME4294967295", 4294967295u},
                                           {"_TIME4294967296", std::nullopt},
                                           {"launcher-12-host-velto-0", std::nullopt},
                                           {"a_TIME", std::nullopt},
                                           {"a_TIME0", std::nullopt},
                                           {"a_TIME12x", std::nullopt},
                                           {"a_TIME-3", std::nullopt}}) {
        EXPECT_EQ(X11StartupNotification::launchTime(c.id), c.time) << c.id;
    }
}

xcb_atom_t atom(xcb_connection_t* x, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

std::string textProperty(xcb_connection_t* x, xcb_window_t window, const std::string& name) {
    auto* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom(x, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* x, xcb_window_t window,
                                              const std::string& name) {
    auto* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom(x, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

/// The X server's current time, as a client learns it: a property of a window of its own changed, and the
/// time of the change read from the notification.
class ServerClock {
public:
    explicit ServerClock(const std::string& display) : x_(xcb_connect(display.c_str(), nullptr)) {
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        window_ = xcb_generate_id(x_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        property_ = atom(x_, "VELTO_TEST_CLOCK");
    }
    ~ServerClock() { xcb_disconnect(x_); }
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    std::optional<std::uint32_t> now() {
        xcb_change_property(x_, XCB_PROP_MODE_APPEND, window_, property_, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(x_);
        while (auto* event = xcb_wait_for_event(x_)) {
            std::optional<std::uint32_t> time;
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (changed->window == window_ && changed->atom == property_)
                    time = changed->time;
            }
            std::free(event);
            if (time)
                return time;
        }
        return std::nullopt;
    }

private:
    xcb_connection_t* x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
};

/// Whether server time `a` is after `b`: server times wrap around, so later is less than half the range
/// ahead.
bool isAfter(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) > 0;
}

// A window of the probe's, shown on an X server of the test's own, as a window of the agent comes forward
// with a launch's startup id, or a start that brings no window up; the test reads what the window carries
// and what the launcher is told. A later start hands over whatever id it was started with: one whose time
// lies ahead of the server's is no launch's, and taken as the application's time it would let every
// later window of ours past the window manager's focus-stealing prevention.
TEST(X11StartupNotificationTest, ALaunchIsCompletedByTheWindowItBringsOrWhenNoneComes) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display("640x480x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto* x = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // As a launcher listens for the messages of its launches.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    ServerClock clock(display.name());

    enum class Launch { seen, ahead, noWindow };
    for (const auto launch : {Launch::seen, Launch::ahead, Launch::noWindow}) {
        SCOPED_TRACE(launch == Launch::seen    ? "a launch the server has seen"
                     : launch == Launch::ahead ? "an id whose time lies ahead of the server's"
                                               : "no window comes");
        const auto before = clock.now();
        ASSERT_TRUE(before);
        // A quarter of the range ahead: later by the server's own comparison, and never reached by it.
        const std::uint32_t launched = launch == Launch::ahead ? *before + (1u << 30) : *before;
        ASSERT_NE(launched, 0u);
        // Longer than one message's 20 bytes, so that it comes in parts.
        const std::string id = "xfce4-panel/velto-1234-machine.example-velto-" +
                               std::to_string(static_cast<int>(launch)) + "_TIME" + std::to_string(launched);
        std::vector<std::string> arguments{"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb",
                                           "ASAN_OPTIONS=detect_leaks=0", VELTO_ACTIVATION_PROBE, id};
        if (launch == Launch::noWindow)
            arguments.push_back("--no-window");
        testing::ChildProcess probe("env", arguments);
        const auto shown = probe.readLine(std::chrono::seconds(20));
        ASSERT_TRUE(shown) << "the probe did not start";
        const auto window = static_cast<xcb_window_t>(std::stoul(*shown));

        std::string message;
        std::vector<xcb_atom_t> types;
        std::vector<xcb_window_t> senders;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (message.find('\0') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{xcb_get_file_descriptor(x), POLLIN, 0};
            ::poll(&ready, 1, 100);
            while (auto* event = xcb_poll_for_event(x)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    auto* part = reinterpret_cast<xcb_client_message_event_t*>(event);
                    EXPECT_EQ(part->format, 8);
                    senders.push_back(part->window);
                    types.push_back(part->type);
                    message.append(reinterpret_cast<const char*>(part->data.data8), 20);
                }
                std::free(event);
            }
        }
        ASSERT_NE(message.find('\0'), std::string::npos) << "no complete message came";
        EXPECT_EQ(message.substr(0, message.find('\0')), "remove: ID=" + id);
        ASSERT_EQ(types.size(), (message.find('\0') + 1 + 19) / 20);
        EXPECT_EQ(types.front(), atom(x, "_NET_STARTUP_INFO_BEGIN"));
        for (std::size_t part = 1; part < types.size(); ++part)
            EXPECT_EQ(types[part], atom(x, "_NET_STARTUP_INFO"));
        EXPECT_EQ(std::count(senders.begin(), senders.end(), senders.front()), std::ptrdiff_t(senders.size()))
            << "every part from the one sender";

        if (launch == Launch::noWindow) {
            EXPECT_NE(senders.front(), xcb_window_t(XCB_WINDOW_NONE));
        } else {
            EXPECT_EQ(senders.front(), window) << "the window that the launch brought up";
            // The window's requests came before its message: the server has them.
            EXPECT_EQ(textProperty(x, window, "_NET_STARTUP_ID"), id);
            // Qt keeps the user time on a window of its own where it made one.
            auto timeWindow = cardinalProperty(x, window, "_NET_WM_USER_TIME_WINDOW");
            const auto used = cardinalProperty(x, timeWindow ? *timeWindow : window, "_NET_WM_USER_TIME");
            const auto after = clock.now();
            ASSERT_TRUE(after);
            if (launch == Launch::seen) {
                ASSERT_TRUE(used);
                EXPECT_FALSE(isAfter(launched, *used)) << "the launch's time is the window's last use";
            }
            if (used) {
                EXPECT_FALSE(isAfter(*used, *after))
                    << "the window's last use, " << *used << ", is ahead of the server's time, " << *after;
            }
        }
        probe.terminate();
    }
    xcb_disconnect(x);
}

} // namespace
} // namespace velto
