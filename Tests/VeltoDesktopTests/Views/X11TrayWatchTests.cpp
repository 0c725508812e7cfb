#include "VeltoDesktop/Views/X11TrayWatch.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

#include "VirtualDisplay.hpp"

namespace velto::testing {
namespace {

/// An XEmbed tray as a tray's panel runs one: a window of its own that owns the screen's tray selection
/// and announces it on the root window; it goes with its connection.
class StandInXEmbedTray {
public:
    StandInXEmbedTray(const std::string& display, const std::string& selection) {
        x_ = xcb_connect(display.c_str(), nullptr);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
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

} // namespace
} // namespace velto::testing
