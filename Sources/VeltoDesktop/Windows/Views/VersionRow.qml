import QtQuick
import QtQuick.Templates as T

// One label-and-value row: the icon, the label, the value in its tone's colour, and its context menu
// (`menu`). The right button opens the menu at the pointer; Tab reaches the row (with its ring), and
// Return, Space, the Menu key and Shift+F10 open it under the row on its first entry, as a screen
// reader's press does. Up and Down ask for the row above or below (`arrowed`).
T.AbstractButton {
    id: row
    readonly property string readAs: "menuButton"
    property string label
    property string value
    property int tone: 0 // 0 normal, 1 attention, 2 muted
    /// The leading picture.
    property alias logo: iconSlot.data
    property T.Menu menu
    /// What a screen reader says after the label: the value, and that a menu opens.
    property string accessibleDescription
    signal arrowed(int offset)

    /// The keys to the row, with its ring.
    function takeKeys() { forceActiveFocus(Qt.TabFocusReason) }

    function openMenu(byKeys, at) {
        if (!menu)
            return
        // Whole within the card: a menu pressed against the window's edge would be narrowed and cut
        // its titles.
        const x = at ? at.x : 12
        menu.x = Math.max(0, Math.min(x, width - menu.implicitWidth))
        menu.y = at ? at.y : height
        menu.popUp(byKeys)
    }

    implicitWidth: 344
    implicitHeight: Math.max(24, labelText.implicitHeight + 8)
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: openMenu(true)
    Keys.onEnterPressed: openMenu(true)
    Keys.onSpacePressed: openMenu(true)
    Keys.onMenuPressed: openMenu(true)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            openMenu(true)
            event.accepted = true
        }
    }
    Keys.onUpPressed: arrowed(-1)
    Keys.onDownPressed: arrowed(1)
    Accessible.name: label
    Accessible.description: accessibleDescription

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => row.openMenu(false, point.position)
    }
    FocusRing { cornerRadius: 12 }

    contentItem: Item {
        Item {
            id: iconSlot
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
        }
        PlainText {
            id: labelText
            anchors.left: iconSlot.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: row.tone === 2 ? theme.tertiary : theme.secondary
            elide: Text.ElideRight
            width: Math.min(implicitWidth, parent.width - 160)
            Accessible.ignored: true
        }
        PlainText {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.left: labelText.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.value
            color: row.tone === 1 ? theme.orange : (row.tone === 2 ? theme.tertiary : theme.ink)
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
