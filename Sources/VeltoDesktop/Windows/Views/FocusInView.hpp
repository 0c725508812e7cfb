#pragma once

#include <QObject>

class QQuickItem;
class QQuickWindow;

namespace velto {

/// Keeps the control that has a window's keys in view: each flickable around it, the innermost first,
/// scrolls just far enough to show it whole with its focus ring, so that the keys never act on a
/// control the user cannot see. The one measure of how far a view scrolls to show a part of it, which
/// the views read too (`focusInView` in their engine) for the parts they bring into view themselves.
/// Main thread.
class FocusInView final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Room kept around a control for its ring, which is drawn up to 3 points outside it.
    static constexpr double ringRoom = 4;

    /// Follows the window's keys for as long as the window lives.
    static void follow(QQuickWindow& window);
    /// Scrolls the flickables around `control` to show it. Only what Tab reaches is shown: text
    /// clicked for selecting keeps its place.
    static void reveal(QQuickItem& control);
    /// Where `flickable` scrolls (its `contentY`) to show `part` of its content whole with `room`
    /// around it, as little as it can: the part's top when it is taller than the view; within the
    /// content's bounds. The content is laid out first.
    static double scrolledTo(QQuickItem& flickable, QQuickItem& part, double room);

    /// `scrolledTo` for the views; the flickable's own place when either is missing.
    Q_INVOKABLE double contentYShowing(QQuickItem* flickable, QQuickItem* part, double room) const;
};

} // namespace velto
