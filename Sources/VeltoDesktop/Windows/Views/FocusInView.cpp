/*
 * Keeps the control holding a window's keys in view by scrolling the flickables around it: follow
 * ties the window's focus changes to reveal, reveal walks up the parents and sets each flickable's
 * contentY from scrolledTo, and scrolledTo lays the content out first and keeps the result within
 * the content's bounds; contentYShowing gives the views the same measure.
 */
#include "VeltoDesktop/Windows/Views/FocusInView.hpp"

#include "VeltoDesktop/Windows/Views/ItemLayout.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace velto {

void FocusInView::follow(QQuickWindow& window) {
    // The window is the connection's context, so the connection goes with the window and the
    // captured reference never outlives it.
    QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, &window, [&window] {
        if (auto* control = window.activeFocusItem())
            reveal(*control);
    });
}

void FocusInView::reveal(QQuickItem& control) {
    if (!control.activeFocusOnTab())
        return;
    // Innermost first: an inner scroll moves the control within the outer content before the outer
    // flickable measures it.
    for (auto* around = control.parentItem(); around; around = around->parentItem()) {
        if (!around->inherits("QQuickFlickable"))
            continue;
        const double from = around->property("contentY").toDouble();
        const double to = scrolledTo(*around, control, ringRoom);
        // Writing only on a real change leaves a view already in place untouched.
        if (std::abs(to - from) > 0.01)
            around->setProperty("contentY", to);
    }
}

double FocusInView::scrolledTo(QQuickItem& flickable, QQuickItem& part, double room) {
    const double from = flickable.property("contentY").toDouble();
    auto* content = flickable.property("contentItem").value<QQuickItem*>();
    if (!content)
        return from;
    // What grew around the part moves at the next frame: place it now, so that the content's height
    // and the part's place are the ones scrolled to.
    ItemLayout::now(*content);
    const auto wanted =
        part.mapRectToItem(content, QRectF(-room, -room, part.width() + 2 * room, part.height() + 2 * room));
    const double height = flickable.height();
    const double top = flickable.property("originY").toDouble();
    // Content 500 high in a view 200 high scrolls from originY to originY + 300; content shorter
    // than the view cannot scroll.
    const double bottom = top + std::max(0.0, flickable.property("contentHeight").toDouble() - height);
    double to = from;
    // View 200 high at contentY 0, wanted 150 to 260: it scrolls to 60, just showing the bottom.
    if (wanted.bottom() > to + height)
        to = wanted.bottom() - height;
    // A part taller than the view shows its top.
    if (wanted.top() < to)
        to = wanted.top();
    return std::clamp(to, top, std::max(top, bottom));
}

double FocusInView::contentYShowing(QQuickItem* flickable, QQuickItem* part, double room) const {
    if (!flickable)
        return 0;
    if (!part)
        return flickable->property("contentY").toDouble();
    return scrolledTo(*flickable, *part, room);
}

} // namespace velto
