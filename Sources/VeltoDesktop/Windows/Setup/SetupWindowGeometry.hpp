#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace velto {

/// Where the setup window goes on a screen: at the size its steps want (800 wide and at least 560
/// high) as far as the screen's available area lets it with the desktop's frame around it, centred
/// when it is first placed, and then kept where it is (anchored at its top) unless that would put
/// any of its frame off the area.
struct SetupWindowGeometry {
    /// The width, and the least height.
    static constexpr QSize least{800, 560};

    /// The height for the height the content wants and the available height (the frame's excluded).
    static int heightFor(int wanted, int available);
    /// The window's own rectangle (its frame outside it) for the height the content wants, on the
    /// `available` area, with `frame` around it; `placed` is where the window is, when it is placed.
    static QRect fit(int wantedHeight, const QRect& available, const QMargins& frame,
                     std::optional<QPoint> placed);
};

} // namespace velto
