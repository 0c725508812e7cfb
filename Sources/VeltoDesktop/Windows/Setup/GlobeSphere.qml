import QtQuick
import Velto.Drawing
import Velto.Views

// The wire globe: a tinted glass disc under five parallels and six meridians that widen and narrow
// as the globe turns. The disc and the parallels are drawn once and kept: only the meridians are drawn
// again as it turns.
Item {
    id: sphere
    property real time: 0

    // On whole pixels, so that the globe's texture is not resampled.
    GlobeWires {
        width: Math.ceil(sphere.width)
        height: Math.ceil(sphere.height)
        globeSide: Math.min(sphere.width, sphere.height)
        time: sphere.time
        color: Qt.rgba(theme.ink.r, theme.ink.g, theme.ink.b, 0.22)
        // The glass surface's window colour (the picture's frame lies on the window), tinted.
        discColor: Qt.tint(theme.window, Qt.rgba(theme.accent.r, theme.accent.g, theme.accent.b, 0.12))
        discBorder: theme.hairline
    }
}
