import QtQuick
import QtQuick.Templates as T

// One command row of the menu: the title, the shortcut's text and a checkmark at the trailing end,
// a hover highlight in the accent colour; disabled, its texts in the tertiary ink. An on-off command
// is a check box to a screen reader (AccessibleControl).
T.AbstractButton {
    id: row
    readonly property string readAs: "button"
    property string shortcut
    property bool isChecked: false
    /// Whether the row is an on-off command.
    property bool isCheckable: false
    /// What a screen reader says after the title: the shortcut, and the command's refusal once there
    /// is one.
    property string refusal
    readonly property string accessibleDescription: [shortcut, refusal].filter(part => part.length > 0).join(". ")

    implicitWidth: 344
    implicitHeight: Math.max(28, title.implicitHeight + 12)
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    hoverEnabled: true
    Accessible.name: text
    Accessible.description: accessibleDescription

    background: GlassSurface {
        visible: row.hovered && row.enabled
        cornerRadius: 14
        tint: Qt.rgba(theme.accent.r, theme.accent.g, theme.accent.b, 0.35)
        isInteractive: true
    }
    FocusRing { cornerRadius: 14 }
    contentItem: Item {
        PlainText {
            id: title
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            color: row.enabled ? theme.ink : theme.tertiary
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.shortcut.length > 0
                text: row.shortcut
                // Under the pointer the row's tint lies under it: in the ink, which reads there.
                color: row.enabled ? (row.hovered ? theme.ink : theme.secondary) : theme.tertiary
                Accessible.ignored: true
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isChecked
                width: textSizes.caption
                height: textSizes.caption
                name: "checkmark"
                color: row.hovered ? theme.ink : theme.secondary
            }
        }
    }
}
