import QtQuick
import Velto.Views

// One harness kind: its logo, name and what Velto adds to it, and its switch, with why its add-on
// failed under it. A harness that is not installed has its texts a step softer and its switch
// unavailable, each still readable, and says why in place of its caption (and over the row).
GlassSurface {
    id: agentRow
    property var row: ({})
    signal toggled(bool isOn)

    objectName: "agentRow-" + (row.kind || "")
    cornerRadius: 16
    isOverWindow: true
    height: Math.max(32, labels.height) + 18 + (failure.visible ? failure.height + 4 : 0)

    HoverHandler { id: rowHover }
    PanelToolTip {
        objectName: "agentReason-" + (agentRow.row.kind || "")
        wanted: rowHover.hovered && (agentRow.row.disabledReason || "").length > 0
        pointer: rowHover.point.position
        text: agentRow.row.disabledReason || ""
    }

    GlassSurface {
        id: logoTile
        x: 12
        y: 9 + Math.max(0, (labels.height - 32) / 2)
        width: 32
        height: 32
        cornerRadius: 10
        HarnessLogo {
            anchors.centerIn: parent
            kind: agentRow.row.kind || "claude-code"
            isInstalled: agentRow.row.isInstalled || false
        }
    }
    Column {
        id: labels
        anchors.left: logoTile.right
        anchors.leftMargin: 12
        anchors.right: toggle.left
        anchors.rightMargin: 12
        y: 9 + Math.max(0, (32 - height) / 2)
        spacing: 2
        PlainText {
            width: parent.width
            text: agentRow.row.name || ""
            color: agentRow.row.isInstalled ? theme.ink : theme.secondary
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            // The switch's name.
            Accessible.ignored: true
        }
        // Why a switch that cannot be turned on cannot be, in view, where its caption would be.
        PlainText {
            objectName: "agentCaption-" + (agentRow.row.kind || "")
            width: parent.width
            text: agentRow.row.isInstalled ? (agentRow.row.caption || "")
                                           : (agentRow.row.disabledReason || agentRow.row.caption || "")
            font.pixelSize: textSizes.caption
            color: agentRow.row.isInstalled ? theme.secondary : theme.tertiary
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            // The switch's description while it can be used; a disabled switch says why it cannot
            // be, and this that it is not installed.
            Accessible.ignored: agentRow.row.isInstalled || false
        }
    }
    SetupSwitch {
        id: toggle
        objectName: "agent-" + (agentRow.row.kind || "")
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: logoTile.verticalCenter
        checked: agentRow.row.isOn || false
        available: agentRow.row.isInstalled || false
        Accessible.name: agentRow.row.name || ""
        accessibleDescription: agentRow.row.caption || ""
        disabledReason: agentRow.row.disabledReason || ""
        onToggled: agentRow.toggled(checked)
    }
    PlainText {
        id: failure
        objectName: "agentFailure-" + (agentRow.row.kind || "")
        x: 12
        y: 9 + Math.max(32, labels.height) + 4
        width: parent.width - 24
        visible: (agentRow.row.failure || "").length > 0
        text: agentRow.row.failure || ""
        font.pixelSize: textSizes.caption
        color: theme.red
        wrapMode: Text.Wrap
    }
}
