import QtQuick
import QtQuick.Templates as T

// The top of the panel: the wordmark and the signed-in user; a click opens the dashboard.
T.AbstractButton {
    id: header
    readonly property string readAs: "button"
    property var menu
    readonly property var user: menu.header

    objectName: "menuHeader"
    implicitWidth: 344
    implicitHeight: Math.max(32, card.implicitHeight) + 24
    enabled: user.hasUser
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: menu.openDashboard()
    // A screen reader hears what the button does and whose it is; without a user there is no button,
    // only the wordmark.
    Accessible.ignored: !user.hasUser
    Accessible.name: user.hasUser ? user.tooltip : ""
    Accessible.description: user.hasUser ? user.name + ", " + user.secondLine : ""

    background: GlassSurface {
        cornerRadius: 14
        isInteractive: header.user.hasUser
    }
    FocusRing { cornerRadius: 14 }
    contentItem: Item {
        Row {
            id: card
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            Wordmark {
                id: mark
                Accessible.ignored: header.user.hasUser
                anchors.verticalCenter: parent.verticalCenter
                markHeight: 20
            }
        }
        ProfileBadge {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: header.user.hasUser
            user: header.user.hasUser ? header.user : ({ avatar: "", initial: "", name: "", secondLine: "" })
        }
    }

    HoverHandler { id: pointerHover }
    PanelToolTip {
        id: tip
        wanted: header.user.hasUser && header.hovered && header.user.tooltip.length > 0
        pointer: pointerHover.point.position
        text: header.user.hasUser ? header.user.tooltip : ""
    }
}
