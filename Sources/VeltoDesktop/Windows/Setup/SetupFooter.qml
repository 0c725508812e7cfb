import QtQuick
import Velto.Views

// "Back" on every step but the first, then the step's secondary and primary buttons. While a
// footer action awaits the model, or an install of the command runs, the buttons cannot be pressed.
Item {
    id: footer
    required property var flow
    readonly property var buttons: flow.footer

    height: 40

    GlassButton {
        id: back
        objectName: "footerBack"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 32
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
        anchors.right: buttonRow.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        text: footer.buttons.note
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 12
        color: theme.secondary
    }

    Row {
        id: buttonRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        GlassButton {
            objectName: "footerSecondary"
            implicitHeight: 32
            visible: footer.buttons.secondary.length > 0
            text: footer.buttons.secondary
            enabled: footer.buttons.isEnabled
            onClicked: footer.flow.pressSecondary()
        }
        GlassButton {
            id: primary
            objectName: "footerPrimary"
            implicitHeight: 32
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
