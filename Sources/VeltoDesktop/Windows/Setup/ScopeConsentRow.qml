import QtQuick
import Velto.Views

// One kind of work: its title and switch, and its consent paragraph while it is on; one that cannot
// be chosen has its title in the tertiary ink, its switch disabled and why under it.
Item {
    id: scopeRow
    property var row: ({})
    signal toggled(bool isOn)

    height: content.height + 10

    Column {
        id: content
        x: 12
        y: 5
        width: parent.width - 24
        spacing: 4

        Item {
            width: parent.width
            height: Math.max(toggle.height, title.implicitHeight)
            PlainText {
                id: title
                anchors.left: parent.left
                anchors.right: toggle.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: scopeRow.row.title || ""
                color: scopeRow.row.isEnabled ? theme.ink : theme.tertiary
                font.pixelSize: textSizes.callout
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                // The switch's name.
                Accessible.ignored: true
            }
            SetupSwitch {
                id: toggle
                objectName: "scope-" + (scopeRow.row.scope || "")
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: scopeRow.row.isOn || false
                available: scopeRow.row.isEnabled || false
                disabledReason: scopeRow.row.disabledReason || ""
                onToggled: scopeRow.toggled(checked)
                Accessible.name: title.text
            }
        }
        PlainText {
            objectName: "reason-" + (scopeRow.row.scope || "")
            width: parent.width
            visible: (scopeRow.row.disabledReason || "").length > 0
            text: scopeRow.row.disabledReason || ""
            font.pixelSize: textSizes.caption
            color: theme.secondary
            wrapMode: Text.Wrap
        }
        PlainText {
            objectName: "consent-" + (scopeRow.row.scope || "")
            width: parent.width
            visible: scopeRow.row.isOn || false
            text: scopeRow.row.consent || ""
            font.pixelSize: textSizes.caption
            color: theme.secondary
            wrapMode: Text.Wrap
        }
    }
}
