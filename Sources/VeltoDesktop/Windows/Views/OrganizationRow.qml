import QtQuick
import QtQuick.Templates as T

// One organization: its logo, name, connection and actions menu, and the detail and problem lines.
// Up and Down on its actions button ask for the row above or below (`arrowed`).
Column {
    id: row
    property var list
    required property int index
    required property string deviceId
    required property string name
    required property string tooltip
    required property string actionsLabel
    required property string actionsDescription
    required property string connectionTitle
    required property int connectionTint
    required property string detail
    required property string problem
    required property string monogram
    required property string pictureAddress
    required property var scopeItems
    signal arrowed(int offset)

    /// The keys to the row's actions button, with its ring.
    function takeKeys() { actions.forceActiveFocus(Qt.TabFocusReason) }

    objectName: "organization-" + deviceId
    width: parent ? parent.width : 344
    topPadding: 2
    bottomPadding: 2
    spacing: 2

    Item {
        id: line
        width: row.width
        height: Math.max(24, name.implicitHeight + 8)
        HoverHandler { id: lineHover }
        PanelToolTip {
            id: tip
            wanted: lineHover.hovered
            pointer: lineHover.point.position
            text: row.tooltip
        }
        OrganizationLogo {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            side: 18
            deviceId: row.deviceId
            address: row.pictureAddress
            monogram: row.monogram
        }
        PlainText {
            id: name
            anchors.left: logo.right
            anchors.leftMargin: 8
            anchors.right: label.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            font.pixelSize: textSizes.callout
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ConnectionLabel {
            id: label
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            title: row.connectionTitle
            tint: theme.tints[row.connectionTint]
        }
        T.AbstractButton {
            id: actions
            readonly property string readAs: "menuButton"
            objectName: "actions-" + row.deviceId
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            // From the keys (or a screen reader) the menu opens on its first entry; from the pointer on none.
            function openMenu(byKeys) { menu.popUp(byKeys) }
            Keys.onReturnPressed: openMenu(true)
            Keys.onEnterPressed: openMenu(true)
            // Space is the keys' too, however the button got them (a click's keys show no ring).
            Keys.onSpacePressed: openMenu(true)
            Keys.onUpPressed: row.arrowed(-1)
            Keys.onDownPressed: row.arrowed(1)
            Accessible.name: row.actionsLabel
            // The organization's connection, and that a menu opens.
            Accessible.description: row.actionsDescription
            background: Rectangle {
                radius: width / 2
                color: actions.hovered || actions.down ? theme.quaternary : "transparent"
            }
            FocusRing { cornerRadius: 9 }
            // The drawing's size follows the button's, never the reverse: a drawing that sizes its
            // button loops at a fractional scale, where its pixels round to another size.
            contentItem: Item {
                SymbolImage { anchors.fill: parent; name: "ellipsis"; color: theme.secondary }
            }
            onClicked: openMenu(actions.visualFocus)

            PanelMenu {
                id: menu
                objectName: "actionsMenu-" + row.deviceId
                title: row.actionsLabel
                y: actions.height + 2
                x: actions.width - width
                PanelMenuItem {
                    objectName: "openInVelto"
                    text: userTexts.openInVelto
                    onTriggered: row.list.openInVelto(row.deviceId)
                }
                PanelMenuSeparator {}
                PanelMenuItem {
                    readonly property var choice: row.scopeItems[0]
                    objectName: "scope-" + choice.scope
                    text: choice.title
                    isChecked: choice.isHeld
                    isCheckable: true
                    enabled: choice.isEnabled
                    onTriggered: choice.isHeld ? row.list.takeBack(row.deviceId, choice.scope)
                                               : row.list.askToAgree(row.deviceId, choice.scope)
                }
                PanelMenuItem {
                    readonly property var choice: row.scopeItems[1]
                    objectName: "scope-" + choice.scope
                    text: choice.title
                    isChecked: choice.isHeld
                    isCheckable: true
                    enabled: choice.isEnabled
                    onTriggered: choice.isHeld ? row.list.takeBack(row.deviceId, choice.scope)
                                               : row.list.askToAgree(row.deviceId, choice.scope)
                }
                PanelMenuItem {
                    readonly property var choice: row.scopeItems[2]
                    objectName: "scope-" + choice.scope
                    text: choice.title
                    isChecked: choice.isHeld
                    isCheckable: true
                    enabled: choice.isEnabled
                    onTriggered: choice.isHeld ? row.list.takeBack(row.deviceId, choice.scope)
                                               : row.list.askToAgree(row.deviceId, choice.scope)
                }
                PanelMenuSeparator {}
                PanelMenuItem {
                    objectName: "removeFromThisMac"
                    text: userTexts.removeFromThisComputer
                    isDestructive: true
                    onTriggered: row.list.askToRemove(row.deviceId)
                }
            }
        }
    }
    MenuHeaderDetails {
        x: 12
        width: row.width - 24
        detail: row.detail
        problem: row.problem
        visible: row.detail.length > 0 || row.problem.length > 0
    }
}
