#pragma once

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace velto::testing {

/// A client of an X server that reads what the server shows: a window found by its title, and whether
/// it has drawn. A window is drawn once its pixels on the screen are not all of one colour: a window
/// mapped but not drawn yet shows what lay under it, the plain root of a server with no other window.
class XWindowProbe {
public:
    /// Connects to `display` (":N"); see `isConnected()`.
    explicit XWindowProbe(const std::string& display);
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe&) = delete;
    XWindowProbe& operator=(const XWindowProbe&) = delete;

    bool isConnected() const;
    /// Waits until a viewable window titled `title` has drawn; false when `timeout` passes first.
    bool waitUntilDrawn(const std::string& title, std::chrono::milliseconds timeout);
    /// Waits until a window titled `title` is viewable; its id, nothing when `timeout` passes first.
    std::optional<std::uint32_t> waitUntilShown(const std::string& title, std::chrono::milliseconds timeout);
    /// Waits until no window titled `title` is viewable.
    bool waitUntilGone(const std::string& title, std::chrono::milliseconds timeout);

    /// The names of the window's _NET_WM_STATE atoms.
    std::vector<std::string> states(std::uint32_t window);
    /// The least and largest size the window's WM_NORMAL_HINTS give, when they give both.
    struct SizeHints {
        int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
    };
    std::optional<SizeHints> sizeHints(std::uint32_t window);
    /// The sizes of the icons in the window's _NET_WM_ICON, as "WxH".
    std::vector<std::string> iconSizes(std::uint32_t window);
    /// The window's WM_CLASS: its instance and its class.
    std::vector<std::string> windowClass(std::uint32_t window);
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    /// The window's rectangle in the root's coordinates (inside any frame a window manager put around it).
    std::optional<Rect> rootGeometry(std::uint32_t window);
    /// Whether the urgency flag of the window's WM_HINTS is set.
    bool isUrgent(std::uint32_t window);

    /// The screen's pixels in that rectangle, as shown (24-bit colour); a null image where it cannot
    /// be read.
    QImage grab(const QRect& area);

    /// Listens from now on, as a launcher does, for the startup notification messages sent to the root.
    void watchLaunches();
    /// The next whole startup notification message ("remove: ID=..."); nothing when `timeout` passes
    /// first.
    std::optional<std::string> nextLaunchMessage(std::chrono::milliseconds timeout);

private:
    /// The viewable window titled `title` among the root's descendants.
    std::optional<std::uint32_t> find(std::uint32_t parent, const std::string& title);
    std::string title(std::uint32_t window);
    std::uint32_t atom(const std::string& name);
    std::string atomName(std::uint32_t atom);
    bool isDrawn(std::uint32_t window);

    xcb_connection_t* x_;
    std::uint32_t root_ = 0;
    /// The parts of launch messages come in so far, by sender.
    std::vector<std::pair<std::uint32_t, std::string>> launchParts_;
};

} // namespace velto::testing
