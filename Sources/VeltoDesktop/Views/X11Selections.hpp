#pragma once

#include <QColor>
#include <optional>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace velto {

/// Atoms and selection owners on an X server. The questions without a connection ask the X server of the
/// running application whether a selection has an owner: the compositing manager
/// (`_NET_WM_CM_S<screen>`) of the default screen; on any other platform, or without a display connection,
/// nothing has an owner. (The system tray is followed by X11TrayWatch.)
struct X11Selections {
    static bool hasCompositor();
    static bool hasOwner(const std::string& selection);
    /// The atom of that name, made when it does not exist yet unless `onlyIfExists`; none where the
    /// server does not say.
    static xcb_atom_t atom(xcb_connection_t* x, std::string_view name, bool onlyIfExists = false);
    /// The window that owns `selection`; none where nothing does.
    static xcb_window_t owner(xcb_connection_t* x, xcb_atom_t selection);
    /// The foreground colour the system tray whose window is `tray` asks its icons to draw in: the first of
    /// the `_NET_SYSTEM_TRAY_COLORS` that window carries (twelve 16-bit channels: foreground, error,
    /// warning, success); nothing where the tray says none.
    static std::optional<QColor> foregroundOf(xcb_connection_t* x, xcb_window_t tray);
    /// The same, from the answer to a question for that property.
    static std::optional<QColor> foregroundIn(const xcb_get_property_reply_t* reply);
};

} // namespace velto
