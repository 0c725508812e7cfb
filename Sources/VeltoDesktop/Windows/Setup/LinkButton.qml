import QtQuick
import QtQuick.Templates as T
import Velto.Views

// A button that reads as a link: its title in the accent colour, underlined under the pointer. Tab
// reaches it, with the focus ring, and Space presses it (Return stays the step's primary button's).
T.Button {
    id: button

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 4
    focusPolicy: Qt.TabFocus
    padding: 0
    Accessible.name: text
    Accessible.description: enabled ? "" : userTexts.unavailable
    // A screen reader's press takes the keys' path; a disabled link takes none.
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: PlainText {
        id: label
        text: button.text
        color: theme.accent
        font.pixelSize: textSizes.body
        font.underline: button.hovered || button.visualFocus
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Item {}

    FocusRing {
        anchors.margins: -3
        cornerRadius: 5
    }
}
