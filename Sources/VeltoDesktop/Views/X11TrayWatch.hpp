#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace velto {

/// Follows the X11 system tray of the default screen over a connection of its own (Qt's reads its own
/// events): the tray manager's announcement on the root window when a tray comes, the owner's window
/// going when it goes. Every event queued is read at each wake-up. Main thread.
class X11TrayWatch final : public QObject {
    Q_OBJECT

public:
    /// What is followed: the screen's root window, its tray selection, the MANAGER atom and the window that
    /// owned the selection when last asked.
    struct Watched {
        xcb_window_t root = XCB_WINDOW_NONE;
        xcb_atom_t selection = XCB_ATOM_NONE;
        xcb_atom_t manager = XCB_ATOM_NONE;
        xcb_window_t owner = XCB_WINDOW_NONE;
    };

    /// Whether `event` (an event or an error, as xcb hands both) says the tray may have changed: a tray
    /// announced itself for the selection, the owner's window was destroyed, or it was gone before its
    /// events could be asked for (BadWindow), so that no destruction will ever be heard of it.
    static bool changes(const Watched& watched, const xcb_generic_event_t& event);

    /// Watches the X server `display` names (":N"); nothing when it cannot be reached.
    explicit X11TrayWatch(const std::string& display, QObject* parent = nullptr);
    /// The application's X server where it runs on X11; nothing elsewhere.
    static std::unique_ptr<X11TrayWatch> ofApplication(QObject* parent = nullptr);
    ~X11TrayWatch() override;

    X11TrayWatch(const X11TrayWatch&) = delete;
    X11TrayWatch& operator=(const X11TrayWatch&) = delete;

    bool isWatching() const { return x_ != nullptr; }

Q_SIGNALS:
    /// A tray came or went.
    void changed();

private:
    void read();
    /// Watches the selection's current owner for its end; the owner, or none.
    xcb_window_t follow();

    xcb_connection_t* x_ = nullptr;
    std::unique_ptr<QSocketNotifier> readable_;
    Watched watched_;
};

} // namespace velto
