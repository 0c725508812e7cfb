import QtQuick
import Velto.Views

// A small dark terminal typing out a sample review, one line every 0.9 s, then holding it and
// starting again; the whole review at once with reduced motion. Drawing only.
Item {
    id: picture
    required property var clock
    readonly property var lines: setupScenes.terminalLines()
    readonly property var palette: setupScenes.terminalPalette()
    readonly property int shown: setupScenes.terminalLinesShown(timeline.time, clock.reduceMotion)

    Accessible.ignored: true

    TickTimeline {
        id: timeline
        clock: picture.clock
        period: 0.9
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 22
        radius: 16
        color: picture.palette.window
        clip: true

        // A Linux terminal's title bar: its title in the middle, its close button at the right.
        Item {
            width: parent.width
            height: 30
            PlainText {
                Accessible.ignored: true
                anchors.centerIn: parent
                text: userTexts.terminalTitle
                color: picture.palette.quiet
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            SymbolImage {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                name: "xmark"
                color: picture.palette.quiet
            }
        }

        Column {
            x: 14
            y: 30 + 14
            width: parent.width - 28
            spacing: 9

            Repeater {
                model: picture.lines.length
                TerminalLineView {
                    id: lineView
                    required property int index
                    readonly property bool isShown: index < picture.shown
                    width: parent ? parent.width : 0
                    line: picture.lines[index]
                    palette: picture.palette
                    opacity: isShown ? 1 : 0
                    visible: opacity > 0.01
                    // Not a layer: a texture a line costs an OpenGL frame on a software rasteriser more
                    // than the line's few texts; fading them one by one differs only under a badge's
                    // text, for the moment of the fade.
                    transform: Translate {
                        y: lineView.isShown ? 0 : 4
                        Behavior on y {
                            enabled: !picture.clock.reduceMotion
                            NumberAnimation { easing: setupMotion.terminalEase; duration: setupMotion.terminalDuration }
                        }
                    }
                    Behavior on opacity {
                        enabled: !picture.clock.reduceMotion
                        NumberAnimation { easing: setupMotion.terminalEase; duration: setupMotion.terminalDuration }
                    }
                }
            }
        }
    }
}
