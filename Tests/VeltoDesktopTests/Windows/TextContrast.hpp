#pragma once

#include "VeltoDesktop/Views/ColorContrast.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <string>
#include <vector>

namespace velto::testing {

/// One text as a window draws it: its words, its colour (its alpha times every opacity above it),
/// what lies under it there, and the contrast of the two at the worst of the points looked at.
struct DrawnText {
    QString text;
    QColor ink;
    QColor under;
    double ratio = 21;
};

namespace detail {

/// A fill drawn in the window: a rectangle's colour at its alpha times the opacities above it.
struct Fill {
    QRectF rect;
    QColor color;
};

inline bool drawsText(const QQuickItem& item) {
    return item.inherits("QQuickText") || item.inherits("QQuickTextEdit") || item.inherits("QQuickTextInput");
}

/// Points along the middle of the laid-out text, in the window's coordinates: its start, its middle and
/// its end.
inline std::vector<QPointF> textPoints(QQuickItem& text) {
    const double left = text.property("leftPadding").toDouble();
    const double right = text.property("rightPadding").toDouble();
    const double top = text.property("topPadding").toDouble();
    const double bottom = text.property("bottomPadding").toDouble();
    const double width =
        std::max(0.0, std::min(text.property("contentWidth").toDouble(), text.width() - left - right));
    const double height = std::min(text.property("contentHeight").toDouble(), text.height() - top - bottom);
    const int horizontal = text.property("effectiveHorizontalAlignment").toInt();
    const int vertical = text.property("verticalAlignment").toInt();
    const double x = horizontal == Qt::AlignRight     ? text.width() - right - width
                     : horizontal == Qt::AlignHCenter ? (text.width() - width) / 2
                                                      : left;
    const double y = vertical == Qt::AlignVCenter  ? text.height() / 2
                     : vertical == Qt::AlignBottom ? text.height() - bottom - height / 2
                                                   : top + height / 2;
    std::vector<QPointF> points;
    for (double along : {std::min(1.0, width / 2), width / 2, std::max(width / 2, width - 1)})
        points.push_back(text.mapToScene(QPointF(x + along, y)));
    return points;
}

inline QColor composite(QColor under, const std::vector<Fill>& fills, QPointF at) {
    for (const auto& fill : fills) {
        if (fill.rect.contains(at))
            under = ColorContrast::over(fill.color, under);
    }
    return under;
}

inline void walk(QQuickItem& item, double opacity, const std::vector<QColor>& backdrops,
                 std::vector<Fill>& fills, std::vector<DrawnText>& texts) {
    if (!item.isVisible() || item.opacity() <= 0.001)
        return;
    // The setup window's pictures are drawings, hidden from screen readers: what they show is also in
    // the step's own words.
    if (item.objectName() == QLatin1String("illustration"))
        return;
    opacity *= item.opacity();
    auto children = item.childItems();
    std::stable_sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->z() < b->z(); });
    for (auto* child : children) {
        if (child->z() < 0)
            walk(*child, opacity, backdrops, fills, texts);
    }
    if (item.inherits("QQuickRectangle")) {
        auto color = item.property("color").value<QColor>();
        color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
        if (color.alpha() > 0)
            fills.push_back({item.mapRectToScene(QRectF(0, 0, item.width(), item.height())), color});
    }
    const auto words = item.property("text").toString();
    if (drawsText(item) && words.size() > 1) {
        DrawnText drawn{words, item.property("color").value<QColor>(), {}, 21};
        drawn.ink.setAlphaF(static_cast<float>(drawn.ink.alphaF() * opacity));
        for (const auto& point : textPoints(item)) {
            for (const auto& backdrop : backdrops) {
                const auto under = composite(backdrop, fills, point);
                const double ratio = ColorContrast::against(drawn.ink, under);
                if (ratio < drawn.ratio) {
                    drawn.ratio = ratio;
                    drawn.under = under;
                }
            }
        }
        texts.push_back(drawn);
    }
    for (auto* child : children) {
        if (child->z() >= 0)
            walk(*child, opacity, backdrops, fills, texts);
    }
}

} // namespace detail

/// Every text the window draws (popups included; a single character is a monogram, part of a picture),
/// over what is drawn under it: the window's colour (black and white, the worst of them, under a
/// see-through window), then each rectangle painted before the text that covers it, in paint order.
inline std::vector<DrawnText> drawnTexts(QQuickWindow& window) {
    std::vector<QColor> backdrops;
    if (window.color().alpha() == 255)
        backdrops.push_back(window.color());
    else
        backdrops = {ColorContrast::over(window.color(), Qt::black),
                     ColorContrast::over(window.color(), Qt::white)};
    std::vector<detail::Fill> fills;
    std::vector<DrawnText> texts;
    detail::walk(*window.contentItem(), 1.0, backdrops, fills, texts);
    return texts;
}

/// Every text of the window reads at `minimum` or more over what is under it.
inline void expectContrast(QQuickWindow* window, double minimum, const std::string& name) {
    ASSERT_TRUE(window) << name;
    const auto texts = drawnTexts(*window);
    EXPECT_GT(texts.size(), 2u) << name << ": no text found";
    for (const auto& text : texts) {
        EXPECT_GE(text.ratio, minimum) << name << ": '" << text.text.left(40).toStdString() << "' in "
                                       << text.ink.name(QColor::HexArgb).toStdString() << " over "
                                       << text.under.name().toStdString() << " reads at " << text.ratio;
    }
}

} // namespace velto::testing
