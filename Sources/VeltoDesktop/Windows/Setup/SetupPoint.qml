import QtQuick
import Velto.Views

// One bullet line: a symbol in the accent colour in a 22-point column (wider for a larger font), and
// its text.
Row {
    id: point
    property string symbol
    property string text

    spacing: 6
    readonly property real column: Math.round(22 * textSizes.room)
    /// About the first line's height, the symbol centred on it.
    readonly property real firstLine: 18 * textSizes.body / 13

    Item {
        width: point.column
        height: Math.max(16 * textSizes.body / 13,
                         line.implicitHeight > 0 ? Math.min(line.implicitHeight, point.firstLine) : 0)
        SymbolImage {
            anchors.centerIn: parent
            width: Math.round(15 * textSizes.room)
            height: Math.round(15 * textSizes.room)
            name: point.symbol
            color: theme.accent
        }
    }
    PlainText {
        id: line
        width: point.width - point.column - point.spacing
        text: point.text
        wrapMode: Text.Wrap
    }
}
