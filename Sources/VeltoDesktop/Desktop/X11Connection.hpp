#pragma once

#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace velto {

/// The chores every X11 piece does: Qt's own connection to the X server of the running application,
/// atoms, and selection owners. The questions without a connection ask that server whether a selection
/// has an owner: the compositing manager (`_NET_WM_CM_S<screen>`) of the default screen; on any other
/// platform, or without a display connection, there is no connection and nothing has an owner. (The
/// system tray is followed by X11TrayWatch, over a connection of its own.)
struct X11Connection {
    /// Qt's connection where the application runs on X11; none elsewhere.
    static xcb_connection_t* ofApplication();
    static bool hasCompositor();
    static bool hasOwner(const std::string& selection);
    /// The atom of that name, made when it does not exist yet unless `onlyIfExists`; none where the
    /// server does not say.
    static xcb_atom_t atom(xcb_connection_t* x, std::string_view name, bool onlyIfExists = false);
    /// The window that owns `selection`; none where nothing does.
    static xcb_window_t owner(xcb_connection_t* x, xcb_atom_t selection);
};

} // namespace velto
