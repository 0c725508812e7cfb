#pragma once

#include <QColor>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace velto {

/// Asks the X server of the running application whether a selection has an owner: the system tray
/// (`_NET_SYSTEM_TRAY_S<screen>`) or the compositing manager (`_NET_WM_CM_S<screen>`) of the default
/// screen. On any other platform, or without a display connection, nothing has an owner.
struct X11Selections {
    static bool hasTray();
    static bool hasCompositor();
    static bool hasOwner(const std::string& selection);
    /// The foreground colour the system tray asks its icons to draw in, over a connection to the X
    /// server: the first of the `_NET_SYSTEM_TRAY_COLORS` its selection owner carries (twelve 16-bit
    /// channels: foreground, error, warning, success); nothing where the tray says none.
    static std::optional<QColor> trayForeground(xcb_connection_t* x);
};

} // namespace velto
