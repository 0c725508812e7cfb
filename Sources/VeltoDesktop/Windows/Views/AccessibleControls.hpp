#pragma once

class QQuickWindow;

namespace velto {

class Announcer;

/// The one place where our windows' controls, dialogs and announcements get what Qt 6.4's
/// accessibility does not give them (AccessibleControl, AccessibleDialogWindow, AnnouncementAccessible),
/// and where a window's focus is told again once the window is active.
struct AccessibleControls {
    /// Puts our interfaces before Qt Quick's (once per process, after Qt Quick is loaded); what Qt's
    /// bridge cannot tell of a control's state is said through `announcer`.
    static void install(Announcer& announcer);
    /// The announcer given at installing, if it still exists.
    static Announcer* announcer();
    /// Tells a screen reader again which control has the keys each time `window` becomes active: a
    /// reader that hears the window activate after the focus it took (they come in either order) takes
    /// the window for the focus and says only its title.
    static void tellFocusWhenActive(QQuickWindow& window);
};

} // namespace velto
