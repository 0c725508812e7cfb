#pragma once

#include <QColor>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace velto {

/// Follows the X11 system tray of the display's screen over a connection of its own (Qt's reads its own
/// events): the tray manager's announcement on the root window when a tray comes, the owner's window
/// going when it goes, and the colours it asks its icons to draw in (`_NET_SYSTEM_TRAY_COLORS` on its
/// window), read again when the tray says they changed. The one answer to whether there is an X11 tray,
/// so that the tray the icon goes to is the one whose colours it takes. A tray is another program, which
/// may keep the server talking without end: each wake-up reads what is queued (the socket once), and asks
/// for the owner or the colours once at a time, taking each answer on the wake-up it comes with, never
/// waiting for it. Main thread.
class X11TrayWatch final : public QObject {
    Q_OBJECT

public:
    /// What is followed: the screen's root window, its tray selection, the MANAGER and colours atoms, and
    /// the window that owned the selection when last asked.
    struct Watched {
        xcb_window_t root = XCB_WINDOW_NONE;
        xcb_atom_t selection = XCB_ATOM_NONE;
        xcb_atom_t manager = XCB_ATOM_NONE;
        xcb_atom_t colors = XCB_ATOM_NONE;
        xcb_window_t owner = XCB_WINDOW_NONE;
    };

    enum class Change { none, tray, colors };

    /// What `event` (an event or an error, as xcb hands both) says: the tray may have changed when a tray
    /// announced itself for the selection, the owner's window was destroyed, or it was gone before its
    /// events could be asked for (BadWindow), so that no destruction will ever be heard of it; its colours
    /// when the owner's colours property was set or removed.
    static Change changeBy(const Watched& watched, const xcb_generic_event_t& event);

    /// Watches the screen of the X server that `display` names (":N", ":N.S"); nothing when it cannot be
    /// reached.
    explicit X11TrayWatch(const std::string& display, QObject* parent = nullptr);
    /// The application's X server where it runs on X11; nothing elsewhere.
    static std::unique_ptr<X11TrayWatch> ofApplication(QObject* parent = nullptr);
    ~X11TrayWatch() override;

    X11TrayWatch(const X11TrayWatch&) = delete;
    X11TrayWatch& operator=(const X11TrayWatch&) = delete;

    bool isWatching() const { return x_ != nullptr; }
    /// Whether the screen's tray selection has an owner, as last followed.
    bool hasTray() const { return watched_.owner != XCB_WINDOW_NONE; }
    /// The foreground the tray asks for; nothing where there is no tray or it says none.
    std::optional<QColor> trayForeground() const { return foreground_; }

Q_SIGNALS:
    /// A tray came or went.
    void changed();
    /// The tray's foreground changed (a tray that came or went with another included).
    void foregroundChanged();

private:
    void read();
    /// Reads again on a later turn of the loop (once, however often asked before it runs).
    void readLater();
    /// Asks for the events of the selection's owner that tell of its end and its colours.
    void watchOwner();
    /// Whether it changed.
    bool setForeground(std::optional<QColor> foreground);

    /// A question about the colours, with the owner it was asked of.
    struct AskedColors {
        unsigned int sequence;
        xcb_window_t owner;
    };

    xcb_connection_t* x_ = nullptr;
    std::unique_ptr<QSocketNotifier> readable_;
    Watched watched_;
    std::optional<QColor> foreground_;
    /// Whether the selection's owner, or its colours, are to be asked again.
    bool ownerWanted_ = false;
    bool colorsWanted_ = false;
    /// The questions whose answers have not come yet.
    std::optional<unsigned int> ownerAsked_;
    std::optional<AskedColors> colorsAsked_;
    bool readsLater_ = false;
};

} // namespace velto
