import QtQuick
import QtQuick.Templates as T
import Velto.Views

// A button that reads as a link: its title in the accent colour, underlined under the pointer. Tab
// reaches it, with the focus ring, and Space or Return presses it, as every focused button. One that
// shows and hides a part (`isExpandable`) says whether the part is shown (`isExpanded`).
T.Button {
    id: button
    readonly property string readAs: "button"
    property bool isExpandable: false
    property bool isExpanded: false

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 4
    focusPolicy: Qt.TabFocus
    padding: 0
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.name: text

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
