import QtQuick
import QtQuick.Templates as T

// One entry of a PanelMenu; `isMarked` shows a checkmark that follows the model, not the click.
// Disabled, its title is in the tertiary ink.
T.MenuItem {
    id: item
    property bool isMarked: false
    property bool isDestructive: false

    implicitWidth: 240
    implicitHeight: 24
    hoverEnabled: true
    Accessible.name: text

    contentItem: Item {
        SymbolImage {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            visible: item.isMarked
            name: "checkmark"
            color: item.highlighted ? theme.accentInk : (item.enabled ? theme.ink : theme.tertiary)
        }
        PlainText {
            anchors.left: parent.left
            anchors.leftMargin: 22
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            elide: Text.ElideRight
            color: item.highlighted ? theme.accentInk
                                    : (!item.enabled ? theme.tertiary : (item.isDestructive ? theme.red : theme.ink))
        }
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted ? theme.accentFill : "transparent"
    }
}
