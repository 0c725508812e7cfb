/*
 * Draws the wire globe in two layers: still_, a cached image of the disc and parallels, and the
 * meridians, stroked anew each frame from time_. The size and colour setters clear still_. still
 * rebuilds it at the next paint, and also whenever the item's pixel size or ratio differs. setTime
 * only schedules a repaint, so animating costs the meridians alone.
 */
#include "VeltoDesktop/Windows/Setup/GlobeWires.hpp"

#include "VeltoDesktop/Setup/GlobeLines.hpp"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace velto {

namespace {

void strokeEllipses(QPainter& painter, const std::vector<QRectF>& ellipses, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    for (const auto& ellipse : ellipses)
        painter.drawEllipse(ellipse);
}

} // namespace

GlobeWires::GlobeWires(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void GlobeWires::setGlobeSide(qreal side) {
    if (qFuzzyCompare(side, globeSide_))
        return;
    globeSide_ = side;
    // An empty image forces still to draw again at this side.
    still_ = {};
    update();
    Q_EMIT globeSideChanged();
}

void GlobeWires::setTime(double time) {
    // Exact comparison, so every animation step redraws.
    if (time == time_)
        return;
    time_ = time;
    update();
    Q_EMIT timeChanged();
}

bool GlobeWires::repaint(QColor& field, const QColor& color) {
    if (color == field)
        return false;
    field = color;
    still_ = {};
    update();
    return true;
}

void GlobeWires::setColor(const QColor& color) {
    if (repaint(color_, color))
        Q_EMIT colorChanged();
}

void GlobeWires::setDiscColor(const QColor& color) {
    if (repaint(discColor_, color))
        Q_EMIT discColorChanged();
}

void GlobeWires::setDiscBorder(const QColor& color) {
    if (repaint(discBorder_, color))
        Q_EMIT discBorderChanged();
}

const QImage& GlobeWires::still(qreal pixelRatio) {
    // Rounded up to cover a fractional item: 40.5 wide at ratio 2 makes 81 pixels.
    const QSize pixels(static_cast<int>(std::ceil(width() * pixelRatio)),
                       static_cast<int>(std::ceil(height() * pixelRatio)));
    if (still_.size() != pixels || still_.devicePixelRatio() != pixelRatio) {
        still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        still_.setDevicePixelRatio(pixelRatio);
        still_.fill(Qt::transparent);
        QPainter painter(&still_);
        painter.setRenderHint(QPainter::Antialiasing);
        // A fully transparent border draws no pen at all.
        painter.setPen(discBorder_.alpha() > 0 ? QPen(discBorder_, 1) : QPen(Qt::NoPen));
        painter.setBrush(discColor_);
        // Inset by half a unit so the 1-unit hairline stays inside the square: at side 40 the
        // stroke spans 0 to 40.
        painter.drawEllipse(QRectF(0.5, 0.5, globeSide_ - 1, globeSide_ - 1));
        strokeEllipses(painter, GlobeLines::parallels(QSizeF(globeSide_, globeSide_)), color_);
    }
    return still_;
}

void GlobeWires::paint(QPainter* painter) {
    const auto pixelRatio = painter->device()->devicePixelRatioF();
    // Drawn at the painter's own ratio, so a move to a screen with another ratio rebuilds the
    // still.
    painter->drawImage(QPointF(0, 0), still(pixelRatio));
    const QSizeF globe(globeSide_, globeSide_);
    strokeEllipses(*painter, GlobeLines::meridians(globe, GlobeLines::rotation(time_)), color_);
}

} // namespace velto
