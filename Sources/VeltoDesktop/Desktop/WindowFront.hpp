#pragma once

#include <QWindow>

namespace velto {

/// How `bringToFront` shows a window: as it is, or restored from minimised.
enum class ShowAs { asItIs, normal };

/// Shows a window in front and asks for the focus, with the activation token that waits for it
/// (WindowActivation) where one does: on Wayland the xdg-activation token, handed to the compositor with
/// the window's surface (XdgActivation); on X11 the startup id, set on
/// the window before it is mapped, the launch's time made the application's (so that its user time and
/// its request for the focus carry it) unless it lies ahead of the X server's, and the launch completed
/// once the window shows. The offscreen
/// platform cannot raise, so it is not asked to. Main thread.
void bringToFront(QWindow& window, ShowAs show = ShowAs::asItIs);
/// The same, as on the platform named (tests).
void bringToFront(QWindow& window, ShowAs show, const QString& platform);

} // namespace velto
