import QtQuick

// Text the user can select and copy; always plain text. A screen reader reads it as static text
// that can be selected (Qt would call it an editable field when a screen reader starts). One that is
// `reachable` (an address to open by hand) is on Tab's way too, where the keys select it (Shift and
// the arrows, Ctrl+A) and Ctrl+C copies it.
TextEdit {
    id: selectable
    property bool reachable: false
    readOnly: true
    selectByMouse: true
    selectByKeyboard: reachable
    activeFocusOnTab: reachable
    textFormat: TextEdit.PlainText
    color: theme.ink
    selectionColor: theme.accentFill
    selectedTextColor: theme.accentInk
    font.pixelSize: textSizes.body
    renderType: Text.QtRendering
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.selectableText: true
    Accessible.onRoleChanged: if (Accessible.role !== Accessible.StaticText) Accessible.role = Accessible.StaticText
    Accessible.focusable: reachable

    FocusRing {
        anchors.margins: -2
        cornerRadius: 4
        visible: selectable.reachable && selectable.activeFocus && selectable.focusReason !== Qt.MouseFocusReason
    }
}
