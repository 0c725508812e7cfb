import QtQuick
import QtQuick.Templates as T

// One entry of a PanelMenu; `isMarked` shows a checkmark that follows the model, not the click.
// Disabled, its title is in the tertiary ink.
T.MenuItem {
    id: item
    property bool isMarked: false
    /// Whether the entry has a checkmark to show, on or off (a screen reader says which).
    property bool isCheckable: false
    property bool isDestructive: false

    implicitWidth: Math.round(240 * textSizes.room)
    implicitHeight: Math.max(24, title.implicitHeight + 8)
    hoverEnabled: true
    Accessible.name: text
    Accessible.description: enabled ? "" : userTexts.unavailable
    Accessible.checkable: isCheckable
    Accessible.checked: isMarked
    // Qt sets the template's own (never checked) state when a screen reader starts: ours stands.
    Accessible.onCheckableChanged: if (Accessible.checkable !== isCheckable)
                                       Accessible.checkable = Qt.binding(() => item.isCheckable)
    Accessible.onCheckedChanged: if (Accessible.checked !== isMarked)
                                     Accessible.checked = Qt.binding(() => item.isMarked)
    // A screen reader's press takes a click's path; a disabled entry takes none.
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Item {
        SymbolImage {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: textSizes.caption
            height: textSizes.caption
            visible: item.isMarked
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
