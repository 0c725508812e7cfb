#pragma once

class QString;
class QWindow;

namespace velto {

/// Keeps a window of fixed size (its least size its largest) at its size: one that is maximised goes
/// back to normal at once. Where the compositor frames no windows and Qt 6.4 draws its own frame
/// (Wayland), that frame's maximise button is there on every window; on ours it does nothing. Elsewhere
/// the desktop's own frame offers none, and nothing is followed. Main thread.
struct FixedSizeWindows {
    /// Whether the window is of fixed size.
    static bool isFixed(const QWindow& window);
    /// Follows the window's own changes of state, for as long as it lives, where the platform draws its
    /// frame.
    static void keep(QWindow& window);
    /// The same, as on the platform named (tests).
    static void keep(QWindow& window, const QString& platform);
};

} // namespace velto
