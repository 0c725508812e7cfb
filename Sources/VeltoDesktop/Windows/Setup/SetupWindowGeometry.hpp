#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace velto {

/// Where the setup window goes on a screen: at the size its steps want (at least 800 wide and 560
/// high) as far as the screen's available area lets it with the desktop's frame around it, centred
/// when it is first placed, and then kept where it is (anchored at its top) unless that would put
/// any of its frame off the area.
struct SetupWindowGeometry {
    /// The least width and height.
    static constexpr QSize least{800, 560};

    /// The height for the height the content wants and the available height (the frame's excluded).
    static int heightFor(int wanted, int available);
    /// The width for the width the content wants and the available width (the frame's excluded).
    static int widthFor(int wanted, int available);
    /// The window's own rectangle (its frame outside it) for the size the content wants, on the
    /// `available` area, with `frame` around it; `placed` is where the window is, when it is placed.
    static QRect fit(QSize wanted, const QRect& available, const QMargins& frame,
                     std::optional<QPoint> placed);
};

} // namespace velto
