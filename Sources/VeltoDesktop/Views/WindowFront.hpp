#pragma once

#include <QWindow>

namespace velto {

/// How `bringToFront` shows a window: as it is, or restored from minimised.
enum class ShowAs { asItIs, normal };

/// Shows a window in front and asks for the focus, with the activation token that waits for it
/// (WindowActivation) where one does: on Wayland the xdg-activation token, which Qt 6.4 activates with
/// when it finds it in XDG_ACTIVATION_TOKEN at the window's next activation; on X11 the startup id, set on
/// the window before it is mapped, the launch's time made the application's (so that its user time and
/// its request for the focus carry it), and the launch completed once the window shows. The offscreen
/// platform cannot raise, so it is not asked to. Main thread.
void bringToFront(QWindow& window, ShowAs show = ShowAs::asItIs);
/// The same, as on the platform named (tests).
void bringToFront(QWindow& window, ShowAs show, const QString& platform);

} // namespace velto
