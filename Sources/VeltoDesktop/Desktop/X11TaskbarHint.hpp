#pragma once

class QWindow;

namespace velto {

/// Keeps a window out of taskbars and pagers on X11 (`_NET_WM_STATE_SKIP_TASKBAR` and
/// `_NET_WM_STATE_SKIP_PAGER`), or lets it back in: a window's type alone does not (taskbars list
/// utility windows). Set on a hidden window's own state, which Qt keeps when it shows the window, and
/// asked of the window manager for a shown one. Nothing on other platforms.
struct X11TaskbarHint {
    static void setSkipsTaskbar(QWindow& window, bool skips);
};

} // namespace velto
