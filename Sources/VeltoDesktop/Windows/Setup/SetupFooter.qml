import QtQuick
import Velto.Views

// "Back" on every step but the first, then the step's secondary and primary buttons, in one row while
// they fit. In a window too narrow for them (a large font), Back goes above the step's buttons, those
// one above the other where they do not fit side by side, right-aligned, and a title longer than the
// width on as many lines as it takes. While a footer action awaits the model, or an install of the
// command runs, the buttons cannot be pressed.
Item {
    id: footer
    required property var flow
    readonly property var buttons: flow.footer
    readonly property real rowHeight: Math.max(40, back.implicitHeight + 8, primary.implicitHeight + 8)
    readonly property real backWidth: footer.buttons.showsBack ? back.implicitWidth + 10 : 0
    readonly property real stepButtonsWidth: (secondary.visible ? secondary.implicitWidth + 10 : 0)
                                             + (primary.visible ? primary.implicitWidth : 0)
    readonly property bool inOneRow: backWidth + stepButtonsWidth <= width
    readonly property bool sideBySide: stepButtonsWidth <= width

    height: inOneRow ? rowHeight : (footer.buttons.showsBack ? back.height + 8 : 0) + stepButtons.height + 8

    GlassButton {
        id: back
        objectName: "footerBack"
        anchors.left: parent.left
        y: footer.inOneRow ? (footer.height - height) / 2 : 4
        least: 32
        text: userTexts.back
        symbol: "chevron-left"
        enabled: footer.buttons.isEnabled
        opacity: footer.buttons.showsBack ? 1 : 0
        visible: opacity > 0
        onClicked: footer.flow.pressBack()
        Behavior on opacity {
            NumberAnimation { easing: setupMotion.stepSpring; duration: setupMotion.stepDuration }
        }
    }

    // On the last step: where Velto is once the window closes, so that it is not lost.
    PlainText {
        objectName: "footerNote"
        anchors.left: parent.left
        anchors.leftMargin: back.visible ? back.width + 12 : 0
        anchors.right: stepButtons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: stepButtons.verticalCenter
        // Beside the buttons while they stand in one row with Back.
        visible: text.length > 0 && footer.inOneRow
        text: footer.buttons.note
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: textSizes.caption
        color: theme.secondary
    }

    Grid {
        id: stepButtons
        anchors.right: parent.right
        y: footer.inOneRow ? (footer.height - height) / 2 : footer.height - height - 4
        columns: footer.sideBySide ? 2 : 1
        columnSpacing: 10
        rowSpacing: 8
        horizontalItemAlignment: Grid.AlignRight

        GlassButton {
            id: secondary
            objectName: "footerSecondary"
            width: Math.min(implicitWidth, footer.width)
            wraps: implicitWidth > footer.width
            least: 32
            visible: footer.buttons.secondary.length > 0
            text: footer.buttons.secondary
            enabled: footer.buttons.isEnabled
            onClicked: footer.flow.pressSecondary()
        }
        GlassButton {
            id: primary
            objectName: "footerPrimary"
            width: Math.min(implicitWidth, footer.width)
            wraps: implicitWidth > footer.width
            least: 32
            readonly property bool shown: footer.buttons.primary.length > 0
            visible: shown || scale > 0.01
            scale: shown ? 1 : 0.00001
            text: shown ? footer.buttons.primary : text
            isProminent: true
            enabled: shown && footer.buttons.isEnabled
            // The default button: said with the step it leads on from.
            accessibleDescription: footer.flow.announcement
            onClicked: footer.flow.pressPrimary()
            Behavior on scale {
                NumberAnimation { easing: setupMotion.stepSpring; duration: setupMotion.stepDuration }
            }
        }
    }
}
