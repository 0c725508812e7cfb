import QtQuick
import Velto.Views

// A chip per installed harness; one that is not signed in carries an orange mark, and says why
// while the pointer is over it.
Row {
    id: harnesses
    property var chips: []

    spacing: 8

    Repeater {
        model: harnesses.chips
        GlassSurface {
            id: chip
            required property var modelData
            objectName: "chip-" + modelData.kind
            cornerRadius: 12
            width: content.width + 20
            height: content.height + 12

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 6
                HarnessLogo {
                    anchors.verticalCenter: parent.verticalCenter
                    kind: chip.modelData.kind
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.name
                    font.pixelSize: textSizes.caption
                    font.weight: Font.Medium
                }
                SymbolImage {
                    id: mark
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !chip.modelData.isSignedIn
                    width: textSizes.caption
                    height: textSizes.caption
                    name: "exclamationmark-circle-fill"
                    color: theme.orange
                    Accessible.name: userTexts.signedOutLend
                }
            }

            // Over the whole chip: the mark alone is a small target.
            HoverHandler { id: chipHover }
            PanelToolTip {
                objectName: "signedOutTip"
                wanted: chipHover.hovered && !chip.modelData.isSignedIn
                pointer: chipHover.point.position
                text: userTexts.signedOutLend
            }
        }
    }
}
