#pragma once

class QWindow;

namespace velto {

/// Asks the desktop to draw the user to a shown window that could not take the focus (no launch's token
/// came with it, and no window of ours had the focus to hand on): on X11 the urgency hint of its
/// WM_HINTS, with the state that asks for attention, both taken off once the window is active; on
/// Wayland a token of our own through xdg-activation, which the compositor answers by its rules
/// (marking the window urgent, or focusing it). Nothing on other platforms, nor for an active window.
/// Main thread.
struct WindowAttention {
    static void ask(QWindow& window);
};

} // namespace velto
