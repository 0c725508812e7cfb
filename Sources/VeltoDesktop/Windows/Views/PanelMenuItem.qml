import QtQuick
import QtQuick.Templates as T

// One entry of a PanelMenu; `isChecked` shows a checkmark that follows the model, not the click (a
// screen reader finds a check box, on or off, AccessibleControl). Disabled, its title is in the
// tertiary ink.
T.MenuItem {
    id: item
    readonly property string readAs: "button"
    property bool isChecked: false
    /// Whether the entry has a checkmark to show, on or off.
    property bool isCheckable: false
    property bool isDestructive: false

    implicitWidth: Math.round(240 * textSizes.room)
    implicitHeight: Math.max(24, title.implicitHeight + 8)
    hoverEnabled: true
    Accessible.name: text
    // The arrows wrap round the menu's ends.
    Keys.onUpPressed: (event) => { event.accepted = item.menu !== null && item.menu.wrapFrom(item, -1) }
    Keys.onDownPressed: (event) => { event.accepted = item.menu !== null && item.menu.wrapFrom(item, 1) }

    contentItem: Item {
        SymbolImage {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: textSizes.caption
            height: textSizes.caption
            visible: item.isChecked
            name: "checkmark"
            color: item.highlighted ? theme.accentInk : (item.enabled ? theme.ink : theme.tertiary)
            Accessible.ignored: true
        }
        PlainText {
            id: title
            anchors.left: parent.left
            anchors.leftMargin: 22
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            elide: Text.ElideRight
            color: item.highlighted ? theme.accentInk
                                    : (!item.enabled ? theme.tertiary : (item.isDestructive ? theme.red : theme.ink))
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted ? theme.accentFill : "transparent"
    }
}
