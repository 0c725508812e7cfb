#include "VeltoDesktop/Desktop/X11TrayWatch.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <xcb/xcb.h>

#include "VirtualDisplay.hpp"

namespace velto::testing {
namespace {

/// An XEmbed tray as a tray's panel runs one: a window of its own that owns the screen's tray selection
/// and announces it on the root window; it goes with its connection.
class StandInXEmbedTray {
public:
    /// On the screen `display` names (":N.S").
    StandInXEmbedTray(const std::string& display, const std::string& selection) {
        int screenNumber = 0;
        x_ = xcb_connect(display.c_str(), &screenNumber);
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(x_));
        for (int index = 0; index < screenNumber; ++index)
            xcb_screen_next(&screens);
        auto* screen = screens.data;
        window_ = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto name = atom(selection);
        xcb_set_selection_owner(x_, window_, name, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = screen->root;
        message.type = atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = name;
        message.data.data32[2] = window_;
        xcb_send_event(x_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
    }
    ~StandInXEmbedTray() { quit(); }

    xcb_window_t window() const { return window_; }

    /// The panel quits: its window goes with its connection.
    void quit() {
        if (x_)
            xcb_disconnect(x_);
        x_ = nullptr;
    }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
        const auto found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t* x_ = nullptr;
    xcb_window_t window_ = 0;
};

/// An event as xcb hands it over: 32 bytes whose first says its type (0: an error).
struct Event {
    xcb_generic_event_t generic() const {
        xcb_generic_event_t event{};
        static_assert(sizeof event == sizeof bytes);
        std::memcpy(&event, &bytes, sizeof event);
        return event;
    }
    xcb_generic_event_t bytes{};

    /// One of xcb's event or error structures, in the 32 bytes it comes in.
    template <typename Raw> static Event of(const Raw& raw) {
        static_assert(sizeof raw <= sizeof(xcb_generic_event_t));
        Event event;
        std::memcpy(&event.bytes, &raw, sizeof raw);
        return event;
    }
};

constexpr X11TrayWatch::Watched watched{0x100, 0x200, 0x300, 0x500, 0x400};

Event manager(xcb_window_t window, xcb_atom_t type, uint8_t format, xcb_atom_t selection) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE | 0x80; // sent by another client
    message.window = window;
    message.type = type;
    message.format = format;
    message.data.data32[1] = selection;
    return Event::of(message);
}

Event destroyed(xcb_window_t window) {
    xcb_destroy_notify_event_t destroy{};
    destroy.response_type = XCB_DESTROY_NOTIFY;
    destroy.window = window;
    return Event::of(destroy);
}

Event property(xcb_window_t window, xcb_atom_t atom) {
    xcb_property_notify_event_t changed{};
    changed.response_type = XCB_PROPERTY_NOTIFY;
    changed.window = window;
    changed.atom = atom;
    return Event::of(changed);
}

Event error(uint8_t code, uint32_t resource) {
    xcb_generic_error_t failure{};
    failure.response_type = 0;
    failure.error_code = code;
    failure.resource_id = resource;
    return Event::of(failure);
}

TEST(X11TrayWatchTest, WhatTellsOfAChangedTrayOrItsColours) {
    using Change = X11TrayWatch::Change;
    struct Case {
        std::string why;
        X11TrayWatch::Watched watched;
        Event event;
        Change change;
    };
    auto ownerless = watched;
    ownerless.owner = XCB_WINDOW_NONE;
    const Case cases[] = {
        {"a tray announces itself", watched, manager(0x100, 0x300, 32, 0x200), Change::tray},
        {"another screen's tray", watched, manager(0x100, 0x300, 32, 0x201), Change::none},
        {"another message type", watched, manager(0x100, 0x301, 32, 0x200), Change::none},
        {"an announcement of another format", watched, manager(0x100, 0x300, 8, 0x200), Change::none},
        {"an announcement to another window", watched, manager(0x101, 0x300, 32, 0x200), Change::none},
        {"the tray's window is destroyed", watched, destroyed(0x400), Change::tray},
        {"another window is destroyed", watched, destroyed(0x401), Change::none},
        {"a window destroyed where there is no tray", ownerless, destroyed(XCB_WINDOW_NONE), Change::none},
        {"the tray's window was gone before it was followed", watched, error(XCB_WINDOW, 0x400),
         Change::tray},
        {"another window was gone", watched, error(XCB_WINDOW, 0x401), Change::none},
        {"another error about the tray's window", watched, error(XCB_MATCH, 0x400), Change::none},
        {"an error where there is no tray", ownerless, error(XCB_WINDOW, XCB_WINDOW_NONE), Change::none},
        {"the tray's colours are set", watched, property(0x400, 0x500), Change::colors},
        {"another property of the tray's", watched, property(0x400, 0x501), Change::none},
        {"another window's colours", watched, property(0x401, 0x500), Change::none},
        {"colours where there is no tray", ownerless, property(XCB_WINDOW_NONE, 0x500), Change::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11TrayWatch::changeBy(c.watched, c.event.generic()), c.change) << c.why;
}

TEST(X11TrayWatchTest, ATrayThatComesOrGoesIsReportedAndAnotherScreensIsNot) {
    if (!VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    X11TrayWatch watch(display.name());
    ASSERT_TRUE(watch.isWatching());
    QSignalSpy changed(&watch, &X11TrayWatch::changed);

    // Another screen's tray is none of ours; the announcement of ours comes after it.
    StandInXEmbedTray elsewhere(display.name(), "_NET_SYSTEM_TRAY_S1");
    StandInXEmbedTray tray(display.name(), "_NET_SYSTEM_TRAY_S0");
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
    tray.quit();
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 20000);
    StandInXEmbedTray again(display.name(), "_NET_SYSTEM_TRAY_S0");
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 20000);
    elsewhere.quit();
    again.quit();
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 4, 20000);
    EXPECT_FALSE(X11TrayWatch(":4093").isWatching()) << "no server there";
}

/// Rewrites the tray's colours as fast as the X server takes them, each time to another foreground, over a
/// connection of its own, until told to stop or until `longest` has passed.
class ColourFlood {
public:
    ColourFlood(const std::string& display, xcb_window_t tray, std::chrono::seconds longest)
        : thread_([this, display, tray, longest] { run(display, tray, longest); }) {}
    ~ColourFlood() { stop(); }

    void stop() {
        stopped_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    /// Whether it still rewrites: not stopped, and its time not over.
    bool isFlooding() const { return !ended_; }
    /// The foreground it wrote last, once it has stopped.
    QColor last() const { return QColor(last_, last_, last_); }

private:
    void run(const std::string& display, xcb_window_t tray, std::chrono::seconds longest) {
        auto* x = xcb_connect(display.c_str(), nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_COLORS";
        auto* reply = xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
        const auto colors = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        const auto end = std::chrono::steady_clock::now() + longest;
        for (uint32_t round = 0; !stopped_ && std::chrono::steady_clock::now() < end; ++round) {
            const uint32_t channel = round % 255 + 1;
            const uint32_t values[12] = {channel << 8, channel << 8, channel << 8};
            // Sent as xcb's buffer fills: the server always has more of them to take.
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, tray, colors, XCB_ATOM_CARDINAL, 32, 12, values);
            last_ = static_cast<int>(channel);
        }
        // Before the last of them leave xcb's buffer, so that nothing that waits for them to end can see
        // them end before this says so.
        ended_ = true;
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        xcb_disconnect(x);
    }

    std::atomic<bool> stopped_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> last_{0};
    std::thread thread_;
};

/// Runs the loop until `done` holds or the tray stops rewriting; whether `done` held while it rewrote.
template <typename Done> bool pumpWhile(const ColourFlood& flood, Done done) {
    while (flood.isFlooding()) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

// A tray that rewrites its colours without end cannot hold the GUI thread: each wake-up of the watch reads
// what is queued and asks for the colours at most once at a time, never waiting for the answer. So the
// loop turns and the colours come out while the tray still rewrites them, and once it stops the watch has
// its last. (Were the watch to read on while each round trip brought another change, or to wait for an
// answer behind all the tray made the server send first, nothing would run before the flood ends.)
TEST(X11TrayWatchTest, ATrayThatRewritesItsColoursWithoutEndDoesNotHoldTheThread) {
    if (!VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    StandInXEmbedTray tray(display.name(), "_NET_SYSTEM_TRAY_S0");
    X11TrayWatch watch(display.name());
    ASSERT_TRUE(watch.isWatching());
    ASSERT_EQ(watch.trayForeground(), std::nullopt);

    // The flood's own end only stops a watch that would never let go.
    ColourFlood flood(display.name(), tray.window(), std::chrono::seconds(20));
    EXPECT_TRUE(pumpWhile(flood, [&] { return watch.trayForeground().has_value(); }))
        << "the colours came out only once the tray stopped rewriting them";
    int turns = 0;
    for (int marker = 0; marker < 10; ++marker) {
        bool ran = false;
        QTimer::singleShot(0, &watch, [&ran] { ran = true; });
        turns += pumpWhile(flood, [&ran] { return ran; });
    }
    EXPECT_EQ(turns, 10) << "the loop did not turn while the tray rewrote its colours";
    flood.stop();
    QTRY_COMPARE_WITH_TIMEOUT(watch.trayForeground(), std::optional<QColor>(flood.last()), 20000);
}

} // namespace
} // namespace velto::testing
