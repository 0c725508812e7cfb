#pragma once

class QQuickItem;
class QQuickWindow;

namespace velto {

/// Keeps the control that has a window's keys in view: each flickable around it, the innermost first,
/// scrolls just far enough to show it whole with its focus ring, so that the keys never act on a
/// control the user cannot see. Main thread.
class FocusInView final {
public:
    /// Room kept around a control for its ring, which is drawn up to 3 points outside it.
    static constexpr double ringRoom = 4;

    /// Follows the window's keys for as long as the window lives.
    static void follow(QQuickWindow& window);
    /// Scrolls the flickables around `control` to show it. Only what Tab reaches is shown: text
    /// clicked for selecting keeps its place.
    static void reveal(QQuickItem& control);
};

} // namespace velto
