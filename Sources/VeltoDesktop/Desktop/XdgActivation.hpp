#pragma once

#include <string_view>

class QWindow;
struct wl_display;
struct wl_surface;

namespace velto {

/// Activation through the compositor's xdg_activation_v1, asked over Qt's own connection on a queue of
/// our own: the window that a launch brings up takes the launch's token, so that the compositor lets it
/// take the focus. Qt 6.4 would read the token from this process's environment, which must not be
/// written once other threads run. Main thread.
struct XdgActivation {
    /// Asks the compositor behind `display` to activate `surface` with `token`; false where the
    /// compositor offers no xdg_activation_v1, or the token is none (it goes unused).
    static bool activate(wl_display* display, wl_surface* surface, std::string_view token);
    /// The same for a shown window of Qt's Wayland platform; false on any other platform.
    static bool activate(QWindow& window, std::string_view token);
};

} // namespace velto
