#include "VeltoDesktop/Windows/Views/FocusInView.hpp"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace velto {

namespace {

/// Lays the items out as the next frame would, children before their parents: a positioner places
/// its children only when polished, and a control just shown may not be placed yet.
void layOut(QQuickItem& item) {
    for (auto* child : item.childItems())
        layOut(*child);
    item.ensurePolished();
}

} // namespace

void FocusInView::follow(QQuickWindow& window) {
    QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, &window, [&window] {
        if (auto* control = window.activeFocusItem())
            reveal(*control);
    });
}

void FocusInView::reveal(QQuickItem& control) {
    if (!control.activeFocusOnTab())
        return;
    for (auto* around = control.parentItem(); around; around = around->parentItem()) {
        if (!around->inherits("QQuickFlickable"))
            continue;
        auto* content = around->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        layOut(*content);
        const auto wanted =
            control.mapRectToItem(content, QRectF(-ringRoom, -ringRoom, control.width() + 2 * ringRoom,
                                                  control.height() + 2 * ringRoom));
        const double height = around->height();
        const double top = around->property("originY").toDouble();
        const double bottom = top + std::max(0.0, around->property("contentHeight").toDouble() - height);
        const double from = around->property("contentY").toDouble();
        double to = from;
        if (wanted.bottom() > to + height)
            to = wanted.bottom() - height;
        // A control taller than the view shows its top.
        if (wanted.top() < to)
            to = wanted.top();
        to = std::clamp(to, top, std::max(top, bottom));
        if (std::abs(to - from) > 0.01)
            around->setProperty("contentY", to);
    }
}

} // namespace velto
