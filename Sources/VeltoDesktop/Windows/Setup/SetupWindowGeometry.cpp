#include "VeltoDesktop/Windows/Setup/SetupWindowGeometry.hpp"

#include <algorithm>

namespace velto {

int SetupWindowGeometry::heightFor(int wanted, int available) {
    return std::max(1, std::min(std::max(wanted, least.height()), available));
}

int SetupWindowGeometry::widthFor(int wanted, int available) {
    return std::max(1, std::min(std::max(wanted, least.width()), available));
}

QRect SetupWindowGeometry::fit(QSize wanted, const QRect& available, const QMargins& frame,
                               std::optional<QPoint> placed) {
    const int width = widthFor(wanted.width(), available.width() - frame.left() - frame.right());
    const int height = heightFor(wanted.height(), available.height() - frame.top() - frame.bottom());
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    // The frame's top-left: centred at first, else where the window is.
    QPoint corner = placed ? *placed - QPoint(frame.left(), frame.top())
                           : QPoint(available.x() + (available.width() - outerWidth) / 2,
                                    available.y() + (available.height() - outerHeight) / 2);
    // Kept whole on the area: its top (the title bar) wins when the area is smaller.
    corner.setX(
        std::max(available.left(), std::min(corner.x(), available.x() + available.width() - outerWidth)));
    corner.setY(
        std::max(available.top(), std::min(corner.y(), available.y() + available.height() - outerHeight)));
    return {corner + QPoint(frame.left(), frame.top()), QSize(width, height)};
}

} // namespace velto
