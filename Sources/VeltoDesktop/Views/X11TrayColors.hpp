#pragma once

#include <QColor>
#include <optional>
#include <xcb/xcb.h>

namespace velto {

/// Follows the X11 system tray's colours (`_NET_SYSTEM_TRAY_COLORS` on the owner of
/// `_NET_SYSTEM_TRAY_S0`) over a connection to the X server: it asks to hear of changes to the owner's
/// properties, and of a new tray taking the selection (the MANAGER message on the root window, whose
/// other events this client asked for stay asked for). The events themselves come to `changedBy`
/// from whoever reads the connection.
class X11TrayColors {
public:
    explicit X11TrayColors(xcb_connection_t* x);

    /// Whether `event` says the colours may have changed: the owner's colours were set or removed, or
    /// another tray took the selection (then followed), or the tray went.
    bool changedBy(const xcb_generic_event_t* event);
    std::optional<QColor> foreground() const;
    /// The tray's window, while there is one.
    xcb_window_t owner() const { return owner_; }

private:
    void follow();

    xcb_connection_t* x_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t colors_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

} // namespace velto
