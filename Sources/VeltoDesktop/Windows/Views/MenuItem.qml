import QtQuick
import QtQuick.Templates as T

// One command row of the menu: the title, the shortcut's text and a checkmark at the trailing end,
// a hover highlight in the accent colour; disabled, its texts in the tertiary ink.
T.AbstractButton {
    id: row
    property string shortcut
    property bool isChecked: false
    /// Whether the row is an on-off command (a screen reader says which it is).
    property bool isCheckable: false

    implicitWidth: 344
    implicitHeight: Math.max(28, title.implicitHeight + 12)
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    hoverEnabled: true
    Accessible.name: text
    // The shortcut, or why nothing happens.
    Accessible.description: enabled ? shortcut : userTexts.unavailable
    Accessible.checkable: isCheckable
    Accessible.checked: isChecked
    // Qt gives the template's own (never checked) state when a screen reader starts: ours stands.
    Accessible.onCheckableChanged: if (Accessible.checkable !== isCheckable)
                                       Accessible.checkable = Qt.binding(() => row.isCheckable)
    Accessible.onCheckedChanged: if (Accessible.checked !== isChecked)
                                     Accessible.checked = Qt.binding(() => row.isChecked)
    // A screen reader's press takes the keys' path; a disabled row takes none.
    Accessible.onPressAction: if (enabled) clicked()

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
