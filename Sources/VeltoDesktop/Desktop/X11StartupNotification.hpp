#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace velto {

/// The X11 startup notification of a launch, for the window that the launch brings up: the window
/// carries the launch's id (`_NET_STARTUP_ID`, read by the window manager when the window is mapped, so
/// that the launch's time decides whether it may take the focus), and once it shows, the launcher is
/// told that the launch is complete ("remove", in `_NET_STARTUP_INFO` messages to the root window), so
/// that its busy feedback ends. Qt 6.4 sends "remove" only for its own start and never sets the
/// property.
struct X11StartupNotification {
    /// Sets `_NET_STARTUP_ID` on `window`.
    static void tag(xcb_connection_t* x, xcb_window_t window, std::string_view id);
    /// Sends the "remove" message of `id` to `root`, as `sender`'s.
    static void complete(xcb_connection_t* x, xcb_window_t root, xcb_window_t sender, std::string_view id);
    /// The same for a launch that brought no window up: to the default screen's root (where the launch
    /// began), from a window made for the message alone.
    static void complete(xcb_connection_t* x, std::string_view id);
    /// "remove: ID=" and the id, quoted where it holds a space, a quote or a backslash.
    static std::string removeMessage(std::string_view id);
    /// The X server time of the launch that the id carries ("_TIME" and a decimal number at its end).
    static std::optional<std::uint32_t> launchTime(std::string_view id);
};

} // namespace velto
