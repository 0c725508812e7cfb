#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace velto::testing {

/// The whole of `item` in the window's coordinates.
inline QRectF sceneRectOf(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

/// Whether the window draws `rect` whole: inside the window and inside every clip around it, such as
/// the view of a list that scrolls.
inline bool drawnWhole(const QQuickItem* item, const QRectF& rect) {
    const auto* window = item->window();
    if (!window ||
        !QRectF(0, 0, window->width(), window->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
        return false;
    for (auto* around = item->parentItem(); around; around = around->parentItem()) {
        if (around->clip() && !sceneRectOf(around).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
            return false;
    }
    return true;
}

/// `control` has the keys and shows it: its focus ring is visible, drawn whole (not scrolled out of
/// view or cut by a clip), and a grab of the window has the ring's ink on its leading edge.
inline void expectShowsFocus(QQuickItem* control, const std::string& what) {
    ASSERT_TRUE(control) << what;
    EXPECT_TRUE(control->hasActiveFocus()) << what << ": has the keys";
    auto* ring = control->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring) << what;
    ASSERT_TRUE(ring->isVisible()) << what << ": its ring shows";
    const auto rect = sceneRectOf(ring);
    EXPECT_TRUE(drawnWhole(ring, rect)) << what << ": its ring at " << rect.x() << "," << rect.y() << " "
                                        << rect.width() << "x" << rect.height() << " is drawn whole";
    const auto ink = ring->property("ink").value<QColor>();
    const auto image = control->window()->grabWindow();
    // The ring's 2-point line on its leading edge, half-way down: some pixel there is its ink (on a
    // round ring, a few rows around the middle, where the curve is smoothed least).
    const int x = static_cast<int>(rect.left()) + 1;
    const int y = static_cast<int>(rect.center().y());
    int closest = 1000;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor drawn = image.pixelColor(x + dx, y + dy);
            closest =
                std::min(closest, std::abs(drawn.red() - ink.red()) + std::abs(drawn.green() - ink.green()) +
                                      std::abs(drawn.blue() - ink.blue()));
        }
    }
    EXPECT_LE(closest, 30) << what << ": the ring is drawn at " << x << "," << y;
}

} // namespace velto::testing
