/*
 * Paints the orbits of Orbiter::Orbit::all as tilted ellipses around the item's centre. setSide
 * derives the implicit size from them, and setColor only restyles. Both request a repaint, and
 * paint draws every ring with one pen.
 */
#include "VeltoDesktop/Windows/Setup/OrbitRings.hpp"

#include "VeltoDesktop/Setup/Orbiter.hpp"

#include <QPainter>
#include <QPen>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace velto {

OrbitRings::OrbitRings(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void OrbitRings::setSide(qreal side) {
    if (qFuzzyCompare(side, side_))
        return;
    side_ = side;
    // Just the rings' bounds, in even points, so that centred on an even side it lies on whole pixels
    // and no more of it is blended into each frame than the rings need.
    qreal halfWidth = 0;
    qreal halfHeight = 0;
    for (const auto& orbit : Orbiter::Orbit::all()) {
        const qreal a = orbit.radius * side_;
        const qreal b = a * orbit.flatness;
        const qreal tilt = qDegreesToRadians(orbit.tiltDegrees);
        // Half-extents of an ellipse with semi-axes a and b rotated by tilt; with a 50, b 15 and
        // no tilt they are 50 and 15.
        halfWidth = std::max(halfWidth, std::hypot(a * std::cos(tilt), b * std::sin(tilt)));
        halfHeight = std::max(halfHeight, std::hypot(a * std::sin(tilt), b * std::cos(tilt)));
    }
    // One unit more for the stroke, rounded up and doubled: half-extents 50 and 15 give 102 by 32.
    setImplicitSize(2 * std::ceil(halfWidth + 1), 2 * std::ceil(halfHeight + 1));
    update();
    Q_EMIT sideChanged();
}

void OrbitRings::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
    Q_EMIT colorChanged();
}

void OrbitRings::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color_, 1));
    painter->setBrush(Qt::NoBrush);
    for (const auto& orbit : Orbiter::Orbit::all()) {
        const qreal ringWidth = 2 * orbit.radius * side_;
        const qreal ringHeight = ringWidth * orbit.flatness;
        painter->save();
        // Centred on the item as laid out, not on side_; save and restore keep each ring's
        // rotation from adding to the next.
        painter->translate(width() / 2, height() / 2);
        painter->rotate(orbit.tiltDegrees);
        painter->drawEllipse(QRectF(-ringWidth / 2, -ringHeight / 2, ringWidth, ringHeight));
        painter->restore();
    }
}

} // namespace velto
